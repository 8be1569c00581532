/*
 * Holds a training-set description, made up of names, directories, mode choices, component names,
 * profile settings and paired lists of points and image files, and keeps it in a keyed text form
 * and a versioned binary record. load() reads the whole file into memory and parses it on a copy
 * with read_text, whose read_word_value looks ahead and seeks back to tell an empty value from the
 * next key. write() produces text that read_text reads back: numbers at their shortest exact
 * precision, and directories with a leading $(TSFPATH) in place of the environment value. The
 * binary form contracts directories when written and expands them when read, gives fields newer
 * than a record's version their defaults, and is committed only when both file lists have the same
 * length. The two lists stay of one length: files() aborts otherwise and add_example appends to
 * both.
 */
#include "trov_shape_model_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <utility>

#include <ozb_file_replacement.h>
#include <ozb_parse_block.h>
#include <ozb_stream_alloc.h>
#include <vil/vil_image_resource_plugin.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>
#include <vul/vul_file.h>
#include <vul/vul_url.h>

#include "trov_text_input.h"

namespace
{
// The environment variable whose value a leading path_token in a directory stands for.
const char* const path_variable = "TSFPATH";
const char* const path_token = "$(TSFPATH)";

// The default limiter, used after set_defaults, by default_params_limiter() and for binary records
// older than version 8.
const char* const default_limiter_text = "kesp_box_limits\n{\n  sd_limits: 3\n}";

void to_forward_slashes(std::string& s) { std::replace(s.begin(), s.end(), '\\', '/'); }

// False when s is shorter than the prefix.
bool starts_with(const std::string& s, const char* prefix)
{
  const std::string p(prefix);
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

//: Drops the rest of the current line (nothing when the input has ended or failed).
void skip_line(std::istream& is)
{
  if (is.good())
    is.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

//: The next white-space-delimited word, or "" when none can be read. Here, as in every read of the
// text form, memory that runs out comes out as std::bad_alloc instead of ending the input early.
std::string next_word(std::istream& is)
{
  std::string w;
  // An input that is no longer good is marked failed, so a key left without a value at the end of
  // the file is caught by read_text's final fail() check.
  if (is.good())
    ozb_extract(is, w);
  else
    is.setstate(std::ios::failbit);
  return w;
}

//: Text read from the file, cut to at most trov_max_word_length characters for a message.
std::string echo(const std::string& text)
{
  // A text one character over the limit shows as its first trov_max_word_length characters
  // followed by "...".
  return text.size() > trov_max_word_length ? text.substr(0, trov_max_word_length) + "..." : text;
}

//: Every key of the text form, obsolete keys included.
bool is_key(const std::string& w)
{
  // Used only to decide whether the first word after a key with nothing else on its line is the
  // next key; a key missing here would be taken as the previous key's value.
  static const char* const keys[] = {
    "model_name:", "model_dir:", "parts_file:", "tri_file:", "image_dir:", "points_dir:",
    "shape_variant_maker:", "shape_modes:", "tex_modes:", "combined_modes:", "params_limiter:",
    "n_pixels:", "colour:", "shape_aligner:", "tex_sampler:", "tex_aligner:", "tex_model:",
    "point_finder:", "restrict_points_to_parts:", "max_im_pyr_levels:", "shape_wts:", "training_set:",
    "min_modes:", "max_modes:", "amount_des:", "align_control:", "max_approx_error:",
    "approx_dist_type:", "measured_parts_file:", "g_in_len:", "g_out_len:", "g_width:",
    "sample_int:", "max_level:", "min_level:", "min_layer:", "max_layer:", "pyr_builder:",
    "points_pyr_builder:", "use_grad:", "norm_grey:", "image_format:", "key_point_list:", "id_code:"};
  for (const char* k : keys)
    if (w == k)
      return true;
  return false;
}

//: The value of a word-valued key. It is the next word, except that when nothing but blanks, or
// blanks and a comment opened by the word "//", follow the key on its line and the next word after that (comment lines skipped) is
// a key or does not exist, the value is empty and the input is left just after the key.
std::string read_word_value(std::istream& is)
{
  if (is.fail() || is.eof())
    return std::string();  // failed input (reported by the caller), or nothing follows the key
  // A stream that cannot report its position cannot be sent back, so there is no look-ahead and
  // the next word is the value.
  const std::streampos start = is.tellg();
  if (start == std::streampos(-1))
    return next_word(is);

  bool rest_of_line_empty = false;
  // Skips the blanks after the key; a line break or the end of input first means the key's line
  // holds nothing more.
  for (;;) {
    const int c = is.peek();
    if (c == std::char_traits<char>::eof() || c == '\n') {
      rest_of_line_empty = true;
      break;
    }
    if (!std::isspace(c))
      break;
    is.get();
  }
  if (!rest_of_line_empty && is.peek() == '/') {
    // The word "//" alone starts a comment; "//server/..." is a value.
    is.get();
    if (is.peek() == '/') {
      is.get();
      const int c = is.peek();
      // A "//" at the very end of the input counts as a comment too.
      rest_of_line_empty = c == std::char_traits<char>::eof() || std::isspace(c);
    }
  }

  bool empty_value = false;
  if (rest_of_line_empty) {
    // Clears whatever state the look-ahead left, so the seek back to start takes effect.
    is.clear();
    is.seekg(start);
    skip_line(is);  // the blanks or comment after the key
    // Comment lines are skipped; for "parts_file:" on a line of its own followed by "model_dir:
    // x", the word met is a key, so parts_file is empty and model_dir is read next.
    for (;;) {
      trov_skip_ws(is);
      if (!is.good()) {
        empty_value = true;  // nothing follows
        break;
      }
      const std::string w = next_word(is);
      if (starts_with(w, "//")) {
        skip_line(is);
        continue;
      }
      empty_value = is_key(w);
      break;
    }
  }

  // The look-ahead consumes nothing: with an empty value the input is left just after the key, so
  // the next label read is the following key.
  is.clear();
  is.seekg(start);
  if (empty_value)
    return std::string();
  return next_word(is);
}

//: The brace block that may follow a value ("{}" when none follows); the end of the input is not
// a failure here.
std::string read_optional_block(std::istream& is)
{
  trov_skip_ws(is);
  if (!is.good())
    return "{}";
  return ozb_parse_block(is, false, "//");
}

//: Reads a number into field; the field keeps its value when none can be read.
template <class T>
void read_number(std::istream& is, T& field)
{
  // Read into a local first, so a failed read keeps the earlier value, such as the default.
  T v;
  if (is.good() && ozb_extract(is, v))
    field = v;
  else
    is.setstate(std::ios::failbit);
}

//: Reads an integer flag: true when greater than 0, false when it cannot be read.
bool read_flag(std::istream& is)
{
  int v = 0;
  // "2" gives true; "0" and "-1" give false.
  if (is.good() && ozb_extract(is, v))
    return v > 0;
  is.setstate(std::ios::failbit);
  return false;
}

//: The shortest text (general format, at least the default six digits) that reads back as d.
//  Memory that runs out meanwhile is std::bad_alloc, never a text cut short or a longer one.
std::string double_text(double d)
{
  std::string text;
  // From 6 digits up to 17, which is enough for any IEEE double to read back exactly: 0.1 stops at
  // 6 digits as "0.1", while a value such as 1.0/3 goes on to more digits.
  for (int p = 6; p <= 17; ++p) {
    std::ostringstream s;
    s.precision(p);
    ozb_writing(s, [&] { s << d; });
    text = s.str();
    std::istringstream back(text);
    double r = 0.0;
    if (ozb_extract(back, r) && r == d)
      break;
  }
  return text;
}

//: The text form of a mode choice, with the proportion written so that it reads back exactly.
//  Memory that runs out meanwhile is std::bad_alloc, never a text cut short.
std::string modes_text(const kesp_n_modes& m)
{
  std::ostringstream s;
  const std::string prop = double_text(m.prop);
  // The proportion alone goes through double_text; the minimum and maximum are integers written as
  // they are.
  ozb_writing(s, [&] { s << " { min: " << m.min << " max: " << m.max << " prop: " << prop << " } "; });
  return s.str();
}

//: A directory as the text form writes it: contracted, and the directory "//", which would read
// back as a comment, written as the backslash pair that the reader turns into "//" again.
std::string directory_text(const std::string& dir)
{
  const std::string text = trov_shape_model_data::contract_path_variable(dir);
  return text == "//" ? std::string("\\\\") : text;
}

void deprecation_notice(bool& warned, const char* name)
{
  // Each accessor passes its own static flag, so each warns once per run.
  if (warned)
    return;
  warned = true;
  std::cerr << "Function " << name << " is deprecated." << std::endl;
}

// An entry equal to the one before it is not tested again; only repeats next to each other are
// skipped. first_missing is the index of the first missing file in the list, for ["x", "x", "y"]
// with y missing it is 2, and -1 when all exist.
bool all_files_exist(const std::string& dir, const std::vector<std::string>& names, int& first_missing)
{
  first_missing = -1;
  std::string last_tested;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == last_tested)
      continue;
    last_tested = names[i];
    if (!trov_shape_model_data::file_exists(dir + names[i])) {
      first_missing = static_cast<int>(i);
      return false;
    }
  }
  return true;
}
} // namespace

// set_defaults leaves the names, directories, tri_file and the file lists untouched, so a load
// keeps their earlier values unless the file sets them.
trov_shape_model_data::trov_shape_model_data() { set_defaults(); }

std::string trov_shape_model_data::default_params_limiter() { return default_limiter_text; }

void trov_shape_model_data::set_defaults()
{
  shape_modes_.set_defaults();
  tex_modes_.set_defaults();
  combined_modes_.set_defaults();
  params_limiter_ = default_limiter_text;
  tex_model_ = "pca";
  image_format_.clear();
  colour_ = "Grey";
  n_pixels_ = 3000;
  shape_aligner_ = "AlignEuclid2D";
  tex_sampler_ = "zelk_triangle_sampler<vxl_byte>";
  tex_aligner_ = "AlignLinear1D";
  shape_wts_ = "EqualVar";
  pyr_builder_ = "GaussByte";
  points_pyr_builder_ = "Same";
  max_im_pyr_levels_ = 5;
  point_finder_ = "local_models";
  shape_variant_maker_ = "-";
  shape_variant_args_.clear();
  g_in_len_ = 3;
  g_out_len_ = 3;
  g_width_ = 1;
  min_level_ = 0;
  max_level_ = 4;
  sample_int_ = 1.0;
  use_grad_ = true;
  norm_grey_ = true;
  id_code_.clear();
  restrict_points_to_parts_ = false;
  key_point_list_.clear();
}

std::string trov_shape_model_data::tsf_file_name(const std::string& name)
{
  // Only a name longer than four characters can keep its own extension: "a.TSF" stays as it is,
  // while "a.Tsf" becomes "a.Tsf.tsf".
  if (name.size() > 4) {
    const std::string ext = name.substr(name.size() - 4);
    if (ext == ".tsf" || ext == ".TSF")
      return name;
  }
  return name + ".tsf";
}

// ---------------------------------------------------------------------------------------------
// Text form

// Committing a description read aside cannot fail.
static_assert(std::is_nothrow_move_assignable<trov_shape_model_data>::value,
              "a description read aside must be taken over without allocating");

bool trov_shape_model_data::load(const std::string& name)
{
  // Read aside: memory that runs out leaves this description as it was (std::bad_alloc comes
  // out); a file that cannot be read leaves what the reading reached, as it always did.
  trov_shape_model_data d(*this);
  const bool ok = d.load_text(name);
  *this = std::move(d);
  return ok;
}

bool trov_shape_model_data::load_text(const std::string& name)
{
  set_defaults();
  const std::string file_name = tsf_file_name(name);
  // Only a regular file is opened: a directory holds no description, a device would never end and
  // a FIFO would keep the reader waiting.
  if (vul_file::exists(file_name) && !vul_file::is_regular_file(file_name)) {
    std::cerr << "Couldn't read " << file_name << " : not a regular file" << std::endl;
    return false;
  }
  std::ifstream file;
  if (!ozb_open_input(file, file_name)) {
    std::cerr << "Couldn't open " << file_name << std::endl;
    return false;
  }
  // The description is small; reading it from memory lets the reader look ahead and come back.
  // It is read whole: a read that fails part-way is no shorter description (and the memory for
  // the text, when it cannot be had, is no fault of the file: std::bad_alloc comes out, as it does
  // for a read of the file that the system refuses for want of memory).
  std::string content;
  char buffer[4096];
  ozb_reading(file, [&] {
    // The last read is short and sets failbit, but its gcount() bytes are still appended; a
    // 5000-byte file is read as 4096 bytes, then 904.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0)
      content.append(buffer, static_cast<std::size_t>(file.gcount()));
  });
  // Reaching the end of the file sets failbit in the normal way, so only badbit counts as a read
  // error.
  if (file.bad()) {
    std::cerr << "Couldn't read " << file_name << std::endl;
    return false;
  }
  file.close();
  // A string stream can seek, which read_word_value needs to look ahead and come back.
  std::istringstream is(content);
  return read_text(is, file_name);
}

bool trov_shape_model_data::read_text(std::istream& is, const std::string& file_name)
{
  trov_skip_ws(is);
  while (!is.eof()) {
    const std::string label = next_word(is);

    // Any word that starts with "//", such as "//note", opens a comment that runs to the end of
    // the line.
    if (starts_with(label, "//"))
      skip_line(is);
    else if (label == "model_name:")
      model_name_ = read_word_value(is);
    else if (label == "model_dir:")
      model_dir_ = expand_path_variable(read_word_value(is));
    else if (label == "parts_file:")
      parts_file_ = read_word_value(is);
    else if (label == "tri_file:")
      tri_file_ = read_word_value(is);
    else if (label == "image_dir:")
      image_dir_ = expand_path_variable(read_word_value(is));
    else if (label == "points_dir:")
      points_dir_ = expand_path_variable(read_word_value(is));
    else if (label == "shape_variant_maker:") {
      shape_variant_maker_ = read_word_value(is);
      // "-" or an empty name takes no argument list; any other name must be followed by a brace
      // list, and a list that cannot be read ends the load with false.
      if (shape_variant_maker_ == "-" || shape_variant_maker_.empty())
        shape_variant_args_.clear();
      else if (!read_string_list(is, shape_variant_args_))
        return false;
    }
    else if (label == "shape_modes:")
      ozb_reading(is, [&] { shape_modes_.read(is); });
    else if (label == "tex_modes:")
      ozb_reading(is, [&] { tex_modes_.read(is); });
    else if (label == "combined_modes:")
      ozb_reading(is, [&] { combined_modes_.read(is); });
    else if (label == "params_limiter:") {
      // The limiter text becomes its name, a line break and the block that follows, the same shape
      // as the default text.
      params_limiter_ = read_word_value(is);
      const std::string block = read_optional_block(is);
      if (block != "{}")
        params_limiter_ += "\n" + block;
    }
    else if (label == "n_pixels:")
      read_number(is, n_pixels_);
    else if (label == "colour:")
      colour_ = read_word_value(is);
    else if (label == "shape_aligner:")
      shape_aligner_ = read_word_value(is);
    else if (label == "tex_sampler:") {
      // The sampler's block is joined to its name by a space.
      tex_sampler_ = read_word_value(is);
      const std::string block = read_optional_block(is);
      if (block != "{}")
        tex_sampler_ += " " + block;
    }
    else if (label == "tex_aligner:")
      tex_aligner_ = read_word_value(is);
    else if (label == "tex_model:")
      tex_model_ = read_word_value(is);
    else if (label == "point_finder:")
      point_finder_ = read_word_value(is);
    else if (label == "restrict_points_to_parts:")
      restrict_points_to_parts_ = read_flag(is);
    else if (label == "max_im_pyr_levels:") {
      read_number(is, max_im_pyr_levels_);
      // Raised to at least 1: a value of 0 is stored as 1.
      if (max_im_pyr_levels_ < 1)
        max_im_pyr_levels_ = 1;
    }
    else if (label == "shape_wts:")
      shape_wts_ = read_word_value(is);
    else if (label == "training_set:") {
      std::string word = next_word(is);
      if (word.empty() || word[0] != '{') {
        std::cerr << "trov_shape_model_data::load : Parse error in " << file_name << '\n'
                  << "Expect { after training_set: "
                  << "(Character was :`" << (word.empty() ? std::string() : word.substr(0, 1)) << "'"
                  << std::endl;
        return false;
      }
      std::vector<std::string> points_names, image_names;
      // Each entry is a points name, a separate ":" word and an image name, as in "a.pts : a.jpg".
      // Input that ends before the closing brace gives empty words and fails at the colon check.
      for (;;) {
        word = next_word(is);
        if (!word.empty() && word[0] == '}')
          break;
        // Only the exact word "//" starts a comment inside the list.
        if (word == "//") {
          skip_line(is);
          continue;
        }
        const std::string colon = next_word(is);
        if (colon.empty() || colon[0] != ':') {
          std::cerr << "trov_shape_model_data::load : Parse error in " << file_name << '\n'
                    << " expect ':' after point file name " << echo(word) << " obtained '" << echo(colon)
                    << "'" << std::endl;
          return false;
        }
        points_names.push_back(word);
        image_names.push_back(next_word(is));
      }
      // Both lists are replaced together and are of one length by construction, so files() never
      // aborts here.
      files(points_names, image_names);
    }
    else if (label == "min_modes:" || label == "max_modes:" || label == "amount_des:") {
      // Obsolete keys are reported, their values consumed, and loading goes on.
      std::cerr << file_name << " : " << label.substr(0, label.size() - 1) << " no longer used.\n"
                << "Use shape_modes: option instead." << std::endl;
      next_word(is);
    }
    else if (label == "align_control:") {
      std::cerr << file_name << " : align_control no longer used." << std::endl;
      // Skips everything up to and including the next closing brace.
      if (is.good())
        is.ignore(std::numeric_limits<std::streamsize>::max(), '}');
    }
    else if (label == "max_approx_error:") {
      std::cerr << file_name << " : max_approx_error no longer used." << std::endl;
      next_word(is);
    }
    else if (label == "approx_dist_type:") {
      std::cerr << file_name << " : approx_dist_type no longer used." << std::endl;
      // This obsolete key takes three words.
      for (int k = 0; k < 3; ++k)
        next_word(is);
    }
    else if (label == "measured_parts_file:") {
      std::cerr << file_name << " : measured_parts_file no longer used" << std::endl;
      next_word(is);
    }
    else if (label == "g_in_len:")
      read_number(is, g_in_len_);
    else if (label == "g_out_len:")
      read_number(is, g_out_len_);
    else if (label == "g_width:")
      read_number(is, g_width_);
    else if (label == "sample_int:")
      read_number(is, sample_int_);
    else if (label == "max_level:" || label == "max_layer:")
      read_number(is, max_level_);
    else if (label == "min_level:" || label == "min_layer:")
      read_number(is, min_level_);
    else if (label == "pyr_builder:")
      pyr_builder_ = read_word_value(is);
    else if (label == "points_pyr_builder:")
      points_pyr_builder_ = read_word_value(is);
    else if (label == "use_grad:")
      use_grad_ = read_flag(is);
    else if (label == "norm_grey:")
      norm_grey_ = read_flag(is);
    else if (label == "image_format:")
      image_format_ = read_word_value(is);
    else if (label == "key_point_list:") {
      key_point_list_ = read_word_value(is);
      // "-" stands for no list.
      if (key_point_list_ == "-")
        key_point_list_.clear();
    }
    else if (label == "id_code:")
      id_code_ = read_word_value(is);
    else {
      // An unknown label ends the load with false, after the rest of its line is shown.
      std::cerr << "trov_shape_model_data::load :\n"
                << "Unknown label `" << echo(label) << "' in file " << file_name << '\n';
      std::string rest;
      if (is.good())
        ozb_getline(is, rest);
      std::cerr << "Rest of line is : " << echo(rest) << std::endl;
      return false;
    }
    trov_skip_ws(is);
  }
  // For instance "n_pixels:" as the last word of the file: the number cannot be read, n_pixels
  // keeps its value, and the load returns false.
  if (is.fail()) {
    // The last value of the file is missing or could not be read.
    std::cerr << "trov_shape_model_data::load : Value missing or unreadable at the end of file "
              << file_name << std::endl;
    return false;
  }
  return true;
}

// The braces must be separate words: "{ a b }" gives ["a", "b"], while in "{ a b}" the word "b}"
// is taken as an item and reading goes on looking for "}".
bool trov_shape_model_data::read_string_list(std::istream& is, std::vector<std::string>& list)
{
  // The words are collected aside, so that memory that runs out leaves the list as it was; a list
  // that fails to read leaves the words read before the fault, as it always did.
  std::vector<std::string> read;
  std::string word = next_word(is);
  if (word != "{") {
    std::cerr << "trov_shape_model_data::read_string_list() Expecting {, got: " << word << std::endl;
    list.swap(read);
    return false;
  }
  for (;;) {
    word = next_word(is);
    // next_word failed, meaning the input ended before the closing brace.
    if (!is) {
      std::cerr << "trov_shape_model_data::read_string_list() Unable to find closing }" << std::endl;
      list.swap(read);
      return false;
    }
    if (word == "}") {
      list.swap(read);
      return true;
    }
    read.push_back(word);
  }
}

void trov_shape_model_data::write(std::ostream& os) const
{
  // Memory that runs out inside the stream is std::bad_alloc, not a stream that is only bad after
  // a text cut short.
  ozb_writing(os, [&] {
    // Every comment line written starts with "//", which read_text skips, so the output reads back
    // as the same description.
    os << "// Shape Model Data\n";
    os << "model_name: " << model_name_ << '\n';
    os << "model_dir: " << directory_text(model_dir_) << '\n';
    if (!parts_file_.empty())
      os << "parts_file: " << parts_file_ << '\n';
    if (!tri_file_.empty())
      os << "tri_file: " << tri_file_ << '\n';
    os << "image_dir: " << directory_text(image_dir_) << '\n';
    os << "points_dir: " << directory_text(points_dir_) << '\n';
    os << "// Alternatives: radial,quellar,sunras,bmp \n";
    if (!image_format_.empty())
      os << "image_format: " << image_format_ << '\n';
    os << "// shape_aligner can be None, AlignCoG2D, AlignEuclid2D, ...\n";
    os << "shape_aligner: " << shape_aligner_ << '\n';
    // An empty maker name is written with nothing after the key; on reading, the next word is the
    // key "shape_modes:", so the name reads back empty.
    os << "shape_variant_maker: " << shape_variant_maker_;
    if (shape_variant_maker_ != "-" && !shape_variant_maker_.empty()) {
      os << " { ";
      for (const std::string& a : shape_variant_args_)
        os << a << ' ';
      os << " }";
    }
    os << '\n';
    os << "shape_modes: " << modes_text(shape_modes_) << '\n';
    os << "tex_modes: " << modes_text(tex_modes_) << '\n';
    os << "combined_modes: " << modes_text(combined_modes_) << '\n';
    // The limiter text may hold line breaks; it reads back as its first word plus the brace block
    // that follows.
    os << "params_limiter: " << params_limiter_ << '\n';
    os << "n_pixels: " << n_pixels_ << '\n';
    // The trailing comment follows the value on the same line; read_text skips it as a "//" label.
    os << "colour: " << colour_ << " // Alternatives: Grey,RGB,...\n";
    os << "// Texture Sampler can be tri_raw, tri_edge...\n";
    os << "tex_sampler: " << tex_sampler_ << '\n';
    os << "// tex_aligner can be None, AlignLinear1D, ...\n";
    os << "tex_aligner: " << tex_aligner_ << '\n';
    os << "// shape_wts define how to compute relative scaling of shape & tex.\n";
    os << "// shape_wts can be `EqualVar', `EqualEffect',...\n";
    os << "shape_wts: " << shape_wts_ << '\n';
    os << "// point_finder defines point finder used for ASM search\n";
    os << "point_finder: " << point_finder_ << '\n';
    os << "// tex_model defines type of model to represent texture statistics, eg: pca, pca+haar1d\n";
    os << "tex_model: " << tex_model_ << '\n';
    os << "// Image Pyramid Builder can be gauss_byte, gauss_float, grad_float ...\n";
    os << "pyr_builder: " << pyr_builder_ << '\n';
    os << "points_pyr_builder: " << points_pyr_builder_ << '\n';
    os << "max_im_pyr_levels: " << max_im_pyr_levels_ << '\n';
    if (!key_point_list_.empty())
      os << "key_point_list: " << key_point_list_ << '\n';
    os << "\n// Levels of multi-res model to build :\n";
    os << "min_level: " << min_level_ << '\n';
    os << "max_level: " << max_level_ << '\n';
    os << "\n// For ASM profile models : \n";
    os << "g_in_len: " << g_in_len_ << '\n';
    os << "g_out_len: " << g_out_len_ << '\n';
    os << "g_width: " << g_width_ << '\n';
    os << "sample_int: " << double_text(sample_int_) << '\n';
    os << "use_grad: " << (use_grad_ ? 1 : 0) << '\n';
    os << "norm_grey: " << (norm_grey_ ? 1 : 0) << '\n';
    if (!id_code_.empty())
      os << "id_code: " << id_code_ << '\n';
    os << "restrict_points_to_parts: " << (restrict_points_to_parts_ ? 1 : 0) << '\n';
    os << "\n// Details of points : images\n";
    os << "training_set:\n{\n";
    // Indexing image_files_ by the points index relies on the two lists being of one length.
    for (std::size_t i = 0; i < points_files_.size(); ++i)
      os << "  " << points_files_[i] << " : " << image_files_[i] << '\n';
    os << "}\n";
  });
}

bool trov_shape_model_data::save(const std::string& name) const
{
  // Written under a temporary name beside the file, which takes its place once whole.
  return ozb_write_file_whole(tsf_file_name(name), [this](const std::string& path) {
    std::ofstream file;
    if (!ozb_open_output(file, path))
      return false;
    write(file);
    file.close();
    // Checked after close(), so that a failed flush also makes the save fail.
    return !file.fail();
  });
}

std::ostream& operator<<(std::ostream& os, const trov_shape_model_data& d)
{
  d.write(os);
  return os;
}

// ---------------------------------------------------------------------------------------------
// File lists

void trov_shape_model_data::files(const std::vector<std::string>& points_files,
                                  const std::vector<std::string>& image_files)
{
  // Checked before anything is assigned, so neither list changes before the abort.
  if (points_files.size() != image_files.size()) {
    std::cerr << "trov_shape_model_data::files - Different number of image and point files specified."
              << std::endl;
    std::abort();
  }
  points_files_ = points_files;
  image_files_ = image_files;
}

void trov_shape_model_data::clear_files()
{
  points_files_.clear();
  image_files_.clear();
}

void trov_shape_model_data::add_example(const std::string& image_name, const std::string& points_name,
                                        bool check)
{
  // Only the first occurrence of each name is compared: with images [a, b] and points [p, q],
  // adding (b, p) finds them at indices 1 and 0 and appends the pair.
  if (check) {
    const auto im = std::find(image_files_.begin(), image_files_.end(), image_name);
    const auto pt = std::find(points_files_.begin(), points_files_.end(), points_name);
    if (im != image_files_.end() && pt != points_files_.end() &&
        (im - image_files_.begin()) == (pt - points_files_.begin()))
      return;
  }
  image_files_.push_back(image_name);
  points_files_.push_back(points_name);
}

std::vector<unsigned> trov_shape_model_data::examples_with_same_image(unsigned i) const
{
  std::vector<unsigned> result;
  // i must be a valid index; the result starts with i itself, followed by every later example that
  // has the same image.
  for (std::size_t j = i; j < image_files_.size(); ++j)
    if (image_files_[j] == image_files_[i])
      result.push_back(static_cast<unsigned>(j));
  return result;
}

bool trov_shape_model_data::file_exists(const std::string& path)
{
  // A URL counts when vul_url says it names a file, a local path when it exists and is not a
  // directory; either way the image loaders are then asked whether they can load the path.
  if (vul_url::is_url(path.c_str())) {
    if (vul_url::is_file(path.c_str()))
      return true;
  }
  else if (vul_file::exists(path) && !vul_file::is_directory(path))
    return true;
  vil_image_resource_plugin plugins;
  return plugins.can_be_loaded(path);
}

bool trov_shape_model_data::all_points_files_exist(int& first_missing) const
{
  return all_files_exist(points_dir_, points_files_, first_missing);
}

bool trov_shape_model_data::all_image_files_exist(int& first_missing) const
{
  return all_files_exist(image_dir_, image_files_, first_missing);
}

// ---------------------------------------------------------------------------------------------
// Path variable

std::string trov_shape_model_data::expand_path_variable(const std::string& dir)
{
  if (dir.empty())
    return dir;
  std::string copy = dir;
  to_forward_slashes(copy);
  // Only a leading token is replaced: with TSFPATH=/data/ and "$(TSFPATH)/models", the trailing
  // slash of the value is dropped, giving "/data/models".
  if (!starts_with(copy, path_token))
    return copy;
  const char* value = std::getenv(path_variable);
  // With the variable unset, the path comes back with the token still in it.
  if (value == nullptr) {
    std::cerr << "ERROR: No such environment variable " << path_variable << std::endl;
    return copy;
  }
  std::string v = value;
  if (!v.empty() && (v.back() == '/' || v.back() == '\\'))
    v.pop_back();
  to_forward_slashes(v);
  return v + copy.substr(std::string(path_token).size());
}

std::string trov_shape_model_data::contract_path_variable(const std::string& dir)
{
  if (dir.empty())
    return dir;
  const char* value = std::getenv(path_variable);
  // An unset or empty variable leaves every path as it is.
  if (value == nullptr || *value == '\0')
    return dir;
  std::string v = value;
  if (v.back() != '/' && v.back() != '\\')
    v += '/';
  to_forward_slashes(v);
  std::string copy = dir;
  to_forward_slashes(copy);
  // With TSFPATH=/data, the value becomes "/data/"; "/data/models" matches and gives
  // "$(TSFPATH)/models", keeping the slash. "/data" alone does not match, and an unmatched path is
  // returned with its backslashes as they were.
  if (copy.compare(0, v.size(), v) == 0)
    return std::string(path_token) + copy.substr(v.size() - 1);
  return dir;
}

// ---------------------------------------------------------------------------------------------
// Deprecated accessors

int trov_shape_model_data::gInLen() const
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::gInLen()");
  return g_in_len_;
}

int trov_shape_model_data::gOutLen() const
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::gOutLen()");
  return g_out_len_;
}

int trov_shape_model_data::gWidth() const
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::gWidth()");
  return g_width_;
}

double trov_shape_model_data::sampleInterval() const
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::sampleInterval()");
  return sample_int_;
}

void trov_shape_model_data::setSampleInterval(double d)
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::setSampleInterval()");
  sample_int_ = d;
}

bool trov_shape_model_data::useGrad() const
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::useGrad()");
  return use_grad_;
}

void trov_shape_model_data::setUseGrad(bool b)
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::setUseGrad()");
  use_grad_ = b;
}

void trov_shape_model_data::setProfileLengths(int in_len, int out_len, int width)
{
  static bool warned = false;
  deprecation_notice(warned, "trov_shape_model_data::setProfileLengths()");
  g_in_len_ = in_len;
  g_out_len_ = out_len;
  g_width_ = width;
}

// ---------------------------------------------------------------------------------------------
// Comparison

bool trov_shape_model_data::operator==(const trov_shape_model_data& d) const
{
  // Exact comparison, except that sample_int may differ by less than 1e-8; id_code, tri_file,
  // restrict_points_to_parts, points_pyr_builder and the variant maker's arguments are not
  // compared.
  return model_name_ == d.model_name_ && model_dir_ == d.model_dir_ && parts_file_ == d.parts_file_ &&
         image_dir_ == d.image_dir_ && points_dir_ == d.points_dir_ && shape_modes_ == d.shape_modes_ &&
         tex_modes_ == d.tex_modes_ && combined_modes_ == d.combined_modes_ &&
         points_files_ == d.points_files_ && image_files_ == d.image_files_ &&
         image_format_ == d.image_format_ && n_pixels_ == d.n_pixels_ && colour_ == d.colour_ &&
         shape_aligner_ == d.shape_aligner_ && tex_sampler_ == d.tex_sampler_ &&
         tex_aligner_ == d.tex_aligner_ && shape_wts_ == d.shape_wts_ && pyr_builder_ == d.pyr_builder_ &&
         max_im_pyr_levels_ == d.max_im_pyr_levels_ && g_in_len_ == d.g_in_len_ &&
         g_out_len_ == d.g_out_len_ && g_width_ == d.g_width_ && min_level_ == d.min_level_ &&
         max_level_ == d.max_level_ && use_grad_ == d.use_grad_ && norm_grey_ == d.norm_grey_ &&
         point_finder_ == d.point_finder_ && tex_model_ == d.tex_model_ &&
         shape_variant_maker_ == d.shape_variant_maker_ && key_point_list_ == d.key_point_list_ &&
         params_limiter_ == d.params_limiter_ && std::fabs(sample_int_ - d.sample_int_) < 1e-8;
}

// ---------------------------------------------------------------------------------------------
// Binary form

bool trov_shape_model_data::b_write(vsl_b_ostream& bfs) const
{
  // Fields added in later versions are written last, in the order b_read reads them by version.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, model_name_);
  // Directories are written with $(TSFPATH) in place of the variable's value; b_read expands them
  // again.
  vsl_b_write(bfs, contract_path_variable(model_dir_));
  vsl_b_write(bfs, parts_file_);
  vsl_b_write(bfs, contract_path_variable(image_dir_));
  vsl_b_write(bfs, contract_path_variable(points_dir_));
  vsl_b_write(bfs, shape_modes_);
  vsl_b_write(bfs, tex_modes_);
  vsl_b_write(bfs, combined_modes_);
  vsl_b_write(bfs, points_files_);
  vsl_b_write(bfs, image_files_);
  vsl_b_write(bfs, image_format_);
  vsl_b_write(bfs, n_pixels_);
  vsl_b_write(bfs, colour_);
  vsl_b_write(bfs, shape_aligner_);
  vsl_b_write(bfs, tex_sampler_);
  vsl_b_write(bfs, tex_aligner_);
  vsl_b_write(bfs, shape_wts_);
  vsl_b_write(bfs, pyr_builder_);
  vsl_b_write(bfs, max_im_pyr_levels_);
  vsl_b_write(bfs, g_in_len_);
  vsl_b_write(bfs, g_out_len_);
  vsl_b_write(bfs, g_width_);
  vsl_b_write(bfs, min_level_);
  vsl_b_write(bfs, max_level_);
  vsl_b_write(bfs, sample_int_);
  vsl_b_write(bfs, use_grad_);
  vsl_b_write(bfs, norm_grey_);
  vsl_b_write(bfs, id_code_);
  vsl_b_write(bfs, point_finder_);
  vsl_b_write(bfs, tex_model_);
  vsl_b_write(bfs, shape_variant_maker_);
  vsl_b_write(bfs, shape_variant_args_);
  vsl_b_write(bfs, tri_file_);
  vsl_b_write(bfs, restrict_points_to_parts_);
  vsl_b_write(bfs, points_pyr_builder_);
  vsl_b_write(bfs, key_point_list_);
  vsl_b_write(bfs, params_limiter_);
  return !(!bfs);
}

bool trov_shape_model_data::b_read(vsl_b_istream& bfs)
{
  if (!bfs)
    return false;
  short version = 0;
  vsl_b_read(bfs, version);
  if (!bfs)
    return false;
  // Records of versions 1 to 8 are read; clear(badbit) sets the stream's state to bad, so the
  // caller sees the failure.
  if (version < 1 || version > 8) {
    std::cerr << "trov_shape_model_data::b_read() "
              << "Unexpected version number: " << version << std::endl;
    bfs.is().clear(std::ios::badbit);
    return false;
  }

  // Read into a copy, so that a damaged record leaves this description as it was.
  trov_shape_model_data d(*this);
  vsl_b_read(bfs, d.model_name_);
  vsl_b_read(bfs, d.model_dir_);
  vsl_b_read(bfs, d.parts_file_);
  vsl_b_read(bfs, d.image_dir_);
  vsl_b_read(bfs, d.points_dir_);
  vsl_b_read(bfs, d.shape_modes_);
  vsl_b_read(bfs, d.tex_modes_);
  vsl_b_read(bfs, d.combined_modes_);
  vsl_b_read(bfs, d.points_files_);
  vsl_b_read(bfs, d.image_files_);
  vsl_b_read(bfs, d.image_format_);
  vsl_b_read(bfs, d.n_pixels_);
  vsl_b_read(bfs, d.colour_);
  vsl_b_read(bfs, d.shape_aligner_);
  vsl_b_read(bfs, d.tex_sampler_);
  vsl_b_read(bfs, d.tex_aligner_);
  vsl_b_read(bfs, d.shape_wts_);
  vsl_b_read(bfs, d.pyr_builder_);
  vsl_b_read(bfs, d.max_im_pyr_levels_);
  vsl_b_read(bfs, d.g_in_len_);
  vsl_b_read(bfs, d.g_out_len_);
  vsl_b_read(bfs, d.g_width_);
  vsl_b_read(bfs, d.min_level_);
  vsl_b_read(bfs, d.max_level_);
  vsl_b_read(bfs, d.sample_int_);
  vsl_b_read(bfs, d.use_grad_);
  vsl_b_read(bfs, d.norm_grey_);

  // A version 5 record, for example, has id_code, point_finder, tex_model, the variant maker and
  // its arguments, tri_file and the restriction flag; points_pyr_builder then becomes "Same", the
  // key point list empty and the limiter the default.
  if (version >= 4)
    vsl_b_read(bfs, d.id_code_);
  else
    d.id_code_.clear();
  if (version >= 2) {
    vsl_b_read(bfs, d.point_finder_);
    vsl_b_read(bfs, d.tex_model_);
  }
  else {
    d.point_finder_.clear();
    d.tex_model_.clear();
  }
  if (version >= 3) {
    vsl_b_read(bfs, d.shape_variant_maker_);
    vsl_b_read(bfs, d.shape_variant_args_);
  }
  else {
    d.shape_variant_maker_ = "-";
    d.shape_variant_args_.clear();
  }
  if (version >= 5) {
    vsl_b_read(bfs, d.tri_file_);
    vsl_b_read(bfs, d.restrict_points_to_parts_);
  }
  else
    d.restrict_points_to_parts_ = false;  // tri_file stays as it was
  if (version >= 6)
    vsl_b_read(bfs, d.points_pyr_builder_);
  else
    d.points_pyr_builder_ = "Same";
  if (version >= 7)
    vsl_b_read(bfs, d.key_point_list_);
  else
    d.key_point_list_.clear();
  if (version >= 8)
    vsl_b_read(bfs, d.params_limiter_);
  else
    d.params_limiter_ = default_limiter_text;

  if (!bfs)
    return false;
  // A record whose lists differ in length is refused, which keeps the one-length rule that write()
  // and the file checks depend on.
  if (d.points_files_.size() != d.image_files_.size()) {
    std::cerr << "I/O ERROR: trov_shape_model_data::b_read(vsl_b_istream&)\n"
              << "           Different number of image and point files in the record." << std::endl;
    bfs.is().clear(std::ios::badbit);
    return false;
  }
  // Expanded here, after the record has passed its checks.
  d.model_dir_ = expand_path_variable(d.model_dir_);
  d.image_dir_ = expand_path_variable(d.image_dir_);
  d.points_dir_ = expand_path_variable(d.points_dir_);
  *this = std::move(d);  // cannot fail: memory that runs out before here leaves this description
  return true;
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_model_data& d) { d.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_model_data& d) { d.b_read(bfs); }
