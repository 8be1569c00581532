#ifndef trov_shape_model_data_h_
#define trov_shape_model_data_h_
//:
// \file
// \brief The training-set description: the model-building choices and the list of annotated
// examples (pairs of points file and image file), read from and written to ".tsf" text files and
// written to and read from binary streams.
//
// Directories are joined with file names without a separator, so a directory that is not empty
// ends with "/". Directories that begin with $(TSFPATH) are expanded from the environment variable
// TSFPATH when read or set, and written back in that form while the variable's value prefixes them.
// The directory "//" (a backslash pair as read) is written as the backslash pair, since the word
// "//" after a key would read back as a comment.
//
// A word-valued key with nothing (or only a comment opened by the word "//") after it on its line,
// followed by another key or the end of the file, has the empty value, so that descriptions with
// empty names read back as they were written. Everywhere else a value is the next word, as it
// always was.

#include <iosfwd>
#include <string>
#include <vector>
#include <kesp_n_modes.h>

class vsl_b_ostream;
class vsl_b_istream;

class trov_shape_model_data
{
 public:
  //: Names, directories and file lists empty; every choice at its default.
  trov_shape_model_data();

  //: Every choice at its default; names, directories and file lists are not touched.
  void set_defaults();

  //: Reads a TSF file (".tsf" is added unless the name is longer than four characters and ends in
  //  ".tsf" or ".TSF"). The defaults are applied first. False, with a message on the error stream,
  //  when the file cannot be opened or holds an unknown label, a faulty list after
  //  "shape_variant_maker:", a value that cannot be read or a malformed training_set block (no
  //  "{", a points name without its ":" word, or the end of the file inside the block; the file
  //  lists then keep what they held).
  //  Memory that runs out while the file is opened or read is no fault of the file and no reason
  //  for a shorter description: std::bad_alloc comes out of load, and the description stays as it was
  //  before the call, so that the caller can report the file as not loaded and say why; so does a
  //  read of the file that the system refuses for want of memory (ENOMEM). A file that cannot be
  //  read to its end (another read error) gives "Couldn't read " and its name, and false.
  bool load(const std::string& name);
  //: Writes the text form to the file (suffix rule as for load); false when it cannot be opened
  //  or written. Written under a temporary name beside the file that takes its place once whole
  //  (ozb_write_file_whole): a failure leaves the file that was there. Memory that runs out, also
  //  where the file is opened (ENOMEM), is std::bad_alloc, with the file as it was.
  bool save(const std::string& name) const;
  //: Writes the text form. Memory that runs out while it is made is std::bad_alloc (the stream is
  //  then bad), never a text cut short; a stream that fails otherwise is left bad (see ozb_writing).
  void write(std::ostream& os) const;

  //: The name load and save open for the given name.
  static std::string tsf_file_name(const std::string& name);

  //: Replaces both file lists; lists of different lengths abort.
  void files(const std::vector<std::string>& points_files, const std::vector<std::string>& image_files);
  void clear_files();
  //: Appends the pair; with check set, nothing is appended when the pair is already listed
  //  (the first occurrences of both names stand at the same index).
  void add_example(const std::string& image_name, const std::string& points_name, bool check = false);
  //: Number of examples (length of the points-file list).
  unsigned n_examples() const { return static_cast<unsigned>(points_files_.size()); }
  const std::string& points_file(unsigned i) const { return points_files_[i]; }
  const std::string& image_file(unsigned i) const { return image_files_[i]; }
  const std::vector<std::string>& points_files() const { return points_files_; }
  const std::vector<std::string>& image_files() const { return image_files_; }
  //: Indices of the examples from i onwards that list the same image file as example i
  //  (i itself first); empty when i is not an example.
  std::vector<unsigned> examples_with_same_image(unsigned i) const;

  //: True when every listed points file (points_dir + name) exists; else false with the index of
  //  the first that does not in first_missing (-1 when all exist).
  bool all_points_files_exist(int& first_missing) const;
  //: As all_points_files_exist, for image_dir and the image files.
  bool all_image_files_exist(int& first_missing) const;
  //: The test applied to each file: path exists and is not a directory (a URL is asked through
  //  HTTP), or an image-resource plug-in can load it.
  static bool file_exists(const std::string& path);

  //: Directory with backslashes turned into "/" and a leading $(TSFPATH) replaced by the value of
  //  the environment variable TSFPATH.
  static std::string expand_path_variable(const std::string& dir);
  //: Directory with the value of TSFPATH at its start replaced by $(TSFPATH), when it is there.
  static std::string contract_path_variable(const std::string& dir);

  //: Reads words "{" w1 w2 ... "}" into list; false with a message when the list does not open
  //  with "{" or is not closed. Memory that runs out gives std::bad_alloc, the list unchanged.
  static bool read_string_list(std::istream& is, std::vector<std::string>& list);

  // Getters and setters.
  const std::string& model_name() const { return model_name_; }
  void set_model_name(const std::string& s) { model_name_ = s; }
  const std::string& model_dir() const { return model_dir_; }
  void set_model_dir(const std::string& s) { model_dir_ = expand_path_variable(s); }
  const std::string& parts_file() const { return parts_file_; }
  void set_parts_file(const std::string& s) { parts_file_ = s; }
  const std::string& tri_file() const { return tri_file_; }
  void set_tri_file(const std::string& s) { tri_file_ = s; }
  const std::string& image_dir() const { return image_dir_; }
  void set_image_dir(const std::string& s) { image_dir_ = expand_path_variable(s); }
  const std::string& points_dir() const { return points_dir_; }
  void set_points_dir(const std::string& s) { points_dir_ = expand_path_variable(s); }
  const kesp_n_modes& shape_modes() const { return shape_modes_; }
  void set_shape_modes(const kesp_n_modes& m) { shape_modes_ = m; }
  const kesp_n_modes& tex_modes() const { return tex_modes_; }
  void set_tex_modes(const kesp_n_modes& m) { tex_modes_ = m; }
  const kesp_n_modes& combined_modes() const { return combined_modes_; }
  void set_combined_modes(const kesp_n_modes& m) { combined_modes_ = m; }
  const std::string& params_limiter() const { return params_limiter_; }
  void set_params_limiter(const std::string& s) { params_limiter_ = s; }
  const std::string& tex_model() const { return tex_model_; }
  void set_tex_model(const std::string& s) { tex_model_ = s; }
  const std::string& image_format() const { return image_format_; }
  void set_image_format(const std::string& s) { image_format_ = s; }
  const std::string& colour() const { return colour_; }
  void set_colour(const std::string& s) { colour_ = s; }
  int n_pixels() const { return n_pixels_; }
  void set_n_pixels(int n) { n_pixels_ = n; }
  const std::string& shape_aligner() const { return shape_aligner_; }
  void set_shape_aligner(const std::string& s) { shape_aligner_ = s; }
  const std::string& tex_sampler() const { return tex_sampler_; }
  void set_tex_sampler(const std::string& s) { tex_sampler_ = s; }
  const std::string& tex_aligner() const { return tex_aligner_; }
  void set_tex_aligner(const std::string& s) { tex_aligner_ = s; }
  const std::string& shape_wts() const { return shape_wts_; }
  void set_shape_wts(const std::string& s) { shape_wts_ = s; }
  const std::string& pyr_builder() const { return pyr_builder_; }
  void set_pyr_builder(const std::string& s) { pyr_builder_ = s; }
  const std::string& points_pyr_builder() const { return points_pyr_builder_; }
  void set_points_pyr_builder(const std::string& s) { points_pyr_builder_ = s; }
  int max_im_pyr_levels() const { return max_im_pyr_levels_; }
  void set_max_im_pyr_levels(int n) { max_im_pyr_levels_ = n; }
  const std::string& point_finder() const { return point_finder_; }
  void set_point_finder(const std::string& s) { point_finder_ = s; }
  const std::string& shape_variant_maker() const { return shape_variant_maker_; }
  void set_shape_variant_maker(const std::string& s) { shape_variant_maker_ = s; }
  const std::vector<std::string>& shape_variant_args() const { return shape_variant_args_; }
  void set_shape_variant_args(const std::vector<std::string>& a) { shape_variant_args_ = a; }
  int g_in_len() const { return g_in_len_; }
  void set_g_in_len(int n) { g_in_len_ = n; }
  int g_out_len() const { return g_out_len_; }
  void set_g_out_len(int n) { g_out_len_ = n; }
  int g_width() const { return g_width_; }
  void set_g_width(int n) { g_width_ = n; }
  int min_level() const { return min_level_; }
  void set_min_level(int n) { min_level_ = n; }
  int max_level() const { return max_level_; }
  void set_max_level(int n) { max_level_ = n; }
  double sample_int() const { return sample_int_; }
  void set_sample_int(double d) { sample_int_ = d; }
  bool use_grad() const { return use_grad_; }
  void set_use_grad(bool b) { use_grad_ = b; }
  bool norm_grey() const { return norm_grey_; }
  void set_norm_grey(bool b) { norm_grey_ = b; }
  const std::string& id_code() const { return id_code_; }
  void set_id_code(const std::string& s) { id_code_ = s; }
  bool restrict_points_to_parts() const { return restrict_points_to_parts_; }
  void set_restrict_points_to_parts(bool b) { restrict_points_to_parts_ = b; }
  const std::string& key_point_list() const { return key_point_list_; }
  void set_key_point_list(const std::string& s) { key_point_list_ = s; }

  // Deprecated accessors: the first call of each prints a notice on the error stream.
  int gInLen() const;
  int gOutLen() const;
  int gWidth() const;
  double sampleInterval() const;
  void setSampleInterval(double d);
  bool useGrad() const;
  void setUseGrad(bool b);
  void setProfileLengths(int in_len, int out_len, int width);

  //: Equal names, directories, mode choices, file lists and choices (see the source for the list;
  //  sample_int within 1e-8). tri_file, id_code, restrict_points_to_parts, points_pyr_builder and
  //  shape_variant_args are not compared.
  bool operator==(const trov_shape_model_data& d) const;
  bool operator!=(const trov_shape_model_data& d) const { return !(*this == d); }

  short version_no() const { return 8; }
  //: Writes the version 8 record; false when the stream has failed.
  bool b_write(vsl_b_ostream& bfs) const;
  //: Reads a record of version 1 to 8 (another version prints "trov_shape_model_data::b_read()
  //  Unexpected version number: N" and puts the stream into its bad state). A truncated or damaged record
  //  leaves the description as it was and gives false. Memory that runs out gives std::bad_alloc,
  //  the description likewise unchanged.
  bool b_read(vsl_b_istream& bfs);

  //: The default limiter text.
  static std::string default_params_limiter();

 private:
  std::string model_name_;
  std::string model_dir_;
  std::string parts_file_;
  std::string tri_file_;
  std::string image_dir_;
  std::string points_dir_;
  kesp_n_modes shape_modes_;
  kesp_n_modes tex_modes_;
  kesp_n_modes combined_modes_;
  std::string params_limiter_;
  std::string tex_model_;
  std::vector<std::string> points_files_;
  std::vector<std::string> image_files_;
  std::string image_format_;
  std::string colour_;
  int n_pixels_ = 0;
  std::string shape_aligner_;
  std::string tex_sampler_;
  std::string tex_aligner_;
  std::string shape_wts_;
  std::string pyr_builder_;
  std::string points_pyr_builder_;
  int max_im_pyr_levels_ = 0;
  std::string point_finder_;
  std::string shape_variant_maker_;
  std::vector<std::string> shape_variant_args_;
  int g_in_len_ = 0;
  int g_out_len_ = 0;
  int g_width_ = 0;
  int min_level_ = 0;
  int max_level_ = 0;
  double sample_int_ = 0.0;
  bool use_grad_ = false;
  bool norm_grey_ = false;
  std::string id_code_;
  bool restrict_points_to_parts_ = false;
  std::string key_point_list_;

  //: The work of load, done on a copy of the description.
  bool load_text(const std::string& name);
  bool read_text(std::istream& is, const std::string& file_name);
};

//: The text form (as write).
std::ostream& operator<<(std::ostream& os, const trov_shape_model_data& d);

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_model_data& d);
void vsl_b_read(vsl_b_istream& bfs, trov_shape_model_data& d);

#endif // trov_shape_model_data_h_
