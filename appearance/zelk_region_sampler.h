#ifndef zelk_region_sampler_h_
#define zelk_region_sampler_h_
//:
// \file
// \brief Abstract base of the texture samplers: turn an image (with its world-to-image transform)
// and a set of points into a texture vector over a region, and write a texture back into an image.
//
// The base holds the settings shared by every sampler (the region it samples, the interpolation
// used while sampling and while reconstructing, the number of image planes), their binary record
// and their property-block keys, and the non-virtual entry points that size or check the vectors
// before calling the virtual work functions.
//
// Property keys read by read_base_props (a key whose value is empty changes nothing):
//   sample_interp:    int (atoi); its meaning belongs to the concrete sampler
//   warp_interp:      int (atoi); interpolation used by reconstruction
//   n_default_planes: unsigned; a value whose leading integer (atoi) lies outside
//                     0..max_default_planes is refused

#include <climits>
#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include <ozb_read_props.h>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image;
class trov_points;
class zelk_region_to_sample;

class zelk_region_sampler
{
 public:
  //: Largest number of image planes a sampler accepts from a property block or a record.
  static const unsigned max_default_planes = 1024;
  //: What image_planes() gives for a sampler that no image suits.
  static constexpr unsigned no_image_planes = UINT_MAX;
  //: What image_planes() gives for a sampler whose texture does not depend on the image, which
  //  samples images of any number of planes (zelk_random_sampler).
  static constexpr unsigned any_image_planes = UINT_MAX - 1;

  //: No region; sample and warp interpolation 1; one default plane.
  zelk_region_sampler();
  zelk_region_sampler(const zelk_region_sampler&) = default;
  zelk_region_sampler& operator=(const zelk_region_sampler&) = default;
  virtual ~zelk_region_sampler();

  //: Binds the sampler to a region (not owned); the region that owns the sampler calls it.
  virtual void set_region(zelk_region_to_sample* region);

  //: Length of the texture vector: region().n_pixels() x values_per_pixel() x n_default_planes().
  //  Aborts when no region is set.
  virtual unsigned vector_size() const;

  //: The length of the texture vector in a type that holds whatever the sizes that make it give
  //  (vector_size() tells it only up to UINT_MAX): region().n_pixels() x values_per_pixel() x
  //  n_default_planes(). Aborts when no region is set. Readers compare it with the lengths a
  //  model file gives.
  virtual unsigned long long long_vector_size() const;

  //: Values produced per sample position and plane.
  virtual unsigned values_per_pixel() const = 0;

  //: Prepares the sampler's default image (the reference frame of its region) in image.
  virtual void clearDefault(fenk_image& image) = 0;

  //: Fills v (vector_size() values) with the texture of image at points.
  virtual void sample1(double* v, const fenk_image& image, const trov_points& points) = 0;

  //: The number of planes of the images the sampler samples (sample1 is given images of this
  //  many planes): n_default_planes() for the base; any_image_planes for a sampler that samples
  //  images of any number of planes. A sampler made of other samplers gives the number its members
  //  sample, or no_image_planes when they sample images of different numbers of planes, so that no
  //  image suits them all (zelk_merged_sampler).
  virtual unsigned image_planes() const;

  //: Why sample1 with an image like image (its class and its number of planes count, not its
  //  size or pixels) and as many points as the region has control points would be misuse that
  //  stops the program, or "" when it would not: no region, a region of a kind the sampler does
  //  not sample or without control points, an image of another pixel type or number of planes
  //  than the sampler samples, or a part of the sampler that is missing. The text follows the
  //  sampler's name ("samples 3-plane images, not 1-plane images"). A model read from a file is
  //  checked with it before it is fitted (zelk_model_can_fit), and the builders check every
  //  example with it (zelk_unusable_example). The base checks the region and the planes of a
  //  fenk_image_2d against n_default_planes(). An image that suits gives "" without taking memory
  //  (every example is checked).
  virtual std::string sampling_problem(const fenk_image& image) const;

  //: True when what sample1 gives depends on the calls made before it (a random sampler's draws
  //  continue from its last call), so that the textures of a set of examples are the ones a walk
  //  over them in their order gives only when they are sampled through this one sampler, one
  //  after the other, in that order. False for the base.
  virtual bool depends_on_earlier_samples() const;

  //: Samples only the listed sample positions: v receives indices.size() x values_per_pixel()
  //  values per plane, plane after plane.
  virtual void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                          const trov_points& points) = 0;

  //: Writes the texture v (vector_size() values) into image, in the sampler's default frame.
  virtual void reconstructDefault1(fenk_image& image, const double* v) = 0;

  //: Writes the texture v (vector_size() values) into image at points.
  virtual void reconstruct1(fenk_image& image, const double* v, const trov_points& points) = 0;

  //: Class name, written into binary files. "zelk_region_sampler" for the base.
  virtual std::string is_a() const = 0;

  virtual zelk_region_sampler* clone() const = 0;

  //: The base's part (the three settings, one per line, after a line end) is printed by
  //  zelk_region_sampler::print_summary; most samplers print only their own settings.
  virtual void print_summary(std::ostream& os) const = 0;

  //: The base record: short 2, int sample interpolation, int warp interpolation, unsigned number
  //  of default planes. Concrete samplers write their own version first, then call this.
  virtual void b_write(vsl_b_ostream& bfs) const = 0;

  //: Reads the base record (versions 1 and 2; version 1 has no plane count and sets 1 plane).
  //  Leaves the region reference alone. An unknown version prints
  //  "zelk_region_sampler::b_read() Unexpected version number N" and puts the stream into its bad
  //  state; a plane count above max_default_planes or a truncated record puts the stream into its
  //  bad state with an "I/O ERROR: " message and leaves the sampler as it was.
  virtual void b_read(vsl_b_istream& bfs) = 0;

  //: Configuration from a property block read from is; props (the caller's extra properties)
  //  are merged in and win over the block's values. Unknown labels are listed on std::cerr and
  //  give false; a refused value gives false at once.
  virtual bool init_from_stream(std::istream& is, const ozb_read_props_type& props);

  // ---- non-virtual ----

  //: The region; "zelk_region_sampler::region() No object defined." and abort when none.
  zelk_region_to_sample& region();
  const zelk_region_to_sample& region() const;
  //: The region, or null.
  zelk_region_to_sample* region_ptr() const { return region_; }

  int sample_interp() const { return sample_interp_; }
  void set_sample_interp(int i) { sample_interp_ = i; }
  int warp_interp() const { return warp_interp_; }
  void set_warp_interp(int i) { warp_interp_ = i; }
  unsigned n_default_planes() const { return n_default_planes_; }
  void set_n_default_planes(unsigned n) { n_default_planes_ = n; }

  //: Resizes v to vector_size() when its length differs, then sample1.
  void sample(vnl_vector<double>& v, const fenk_image& image, const trov_points& points);

  //: Resizes v to indices.size() x values_per_pixel() x n_default_planes() when its length
  //  differs, then subSample1.
  void subSample(vnl_vector<double>& v, const std::vector<int>& indices, const fenk_image& image,
                 const trov_points& points);

  //: reconstructDefault1 after checking that v has vector_size() elements (message and abort
  //  otherwise).
  void reconstructDefault(fenk_image& image, const vnl_vector<double>& v);

  //: reconstruct1 after the same check.
  void reconstruct(fenk_image& image, const vnl_vector<double>& v, const trov_points& points);

  //: Reads and removes "sample_interp", "warp_interp" and "n_default_planes" (see the file
  //  comment). False, with a message on std::cerr, for a refused plane count; the keys before
  //  it stay applied.
  bool read_base_props(ozb_read_props_type& props);

  short version_no() const { return 2; }

 protected:
  //: For an operation a sampler does not provide: writes the line
  //  "<class name>::<operation>() Not implemented. Sorry." to std::cerr; nothing else happens.
  //  The member form names the class by is_a().
  static void not_implemented(const std::string& class_name, const std::string& operation);
  void not_implemented(const std::string& operation) const;

  //: Cuts one brace-balanced block ("//" comments) from is, reads its properties and merges
  //  extra into them, extra's value winning for a label in both.
  static ozb_read_props_type read_props_block(std::istream& is, const ozb_read_props_type& extra);

  //: The three settings, kept aside by the reader of a record that holds the base record before
  //  fields of its own, so that they can be put back when those fields fail to read.
  struct settings_type
  {
    int sample_interp;
    int warp_interp;
    unsigned n_default_planes;
  };
  settings_type settings() const { return {sample_interp_, warp_interp_, n_default_planes_}; }
  void set_settings(const settings_type& s)
  {
    sample_interp_ = s.sample_interp;
    warp_interp_ = s.warp_interp;
    n_default_planes_ = s.n_default_planes;
  }

  //: Removes from props every label that extra holds.
  static void remove_props(ozb_read_props_type& props, const ozb_read_props_type& extra);

  //: Prints the unknown labels left in props ("ERROR: " + who + " :" and the list) and
  //  returns false; true when props is empty.
  static bool check_no_unknown_props(const ozb_read_props_type& props, const std::string& who,
                                     const std::string& labels_line);

 private:
  zelk_region_to_sample* region_ = nullptr;
  int sample_interp_ = 1;
  int warp_interp_ = 1;
  unsigned n_default_planes_ = 1;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<zelk_region_sampler>.
void vsl_add_to_binary_loader(const zelk_region_sampler& b);
//: The class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_sampler* b);
//: Through vsl_binary_loader<zelk_region_sampler>; the object b held is deleted (unless the
//  stream has already failed).
void vsl_b_read(vsl_b_istream& bfs, zelk_region_sampler*& b);
void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_sampler& b);
void vsl_b_read(vsl_b_istream& bfs, zelk_region_sampler& b);
//: Class name, ": " and the summary (indentation one step deeper).
std::ostream& operator<<(std::ostream& os, const zelk_region_sampler& b);
//: As above, or "No zelk_region_sampler defined." for null.
std::ostream& operator<<(std::ostream& os, const zelk_region_sampler* b);
void vsl_print_summary(std::ostream& os, const zelk_region_sampler* b);

#endif // zelk_region_sampler_h_
