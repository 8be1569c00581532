#include "fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <set>
#include <vector>
#include <unistd.h>

#include <fenk_image_2d_of.h>
#include <kesp_vector_model.h>
#include <orvane_tool.h>
#include <trov_marked_images.h>
#include <trov_points_2d.h>
#include <trov_shape_model.h>
#include <vsl/vsl_binary_io.h>
#include <vxl_config.h>
#include <zelk_app_model.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>
#include <zelk_region_sampler.h>
#include <zelk_region_to_sample.h>

namespace orvane_fuzz
{
namespace
{
std::set<std::string>& scratch_files()
{
  static std::set<std::string> files;
  return files;
}

void remove_scratch_files()
{
  for (const std::string& path : scratch_files())
    std::remove(path.c_str());
}
} // namespace

std::string scratch_file(const std::string& suffix)
{
  // Memory-backed /dev/shm, when there is one, keeps the file writes out of the fuzzing's way.
  const char* env = std::getenv("TMPDIR");
  const std::string dir = env && *env ? env : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string path = dir + "/orvane_fuzz_" + std::to_string(getpid()) + suffix;
  if (scratch_files().empty())
    std::atexit(remove_scratch_files);
  scratch_files().insert(path);
  return path;
}

std::string input_file(const std::uint8_t* data, std::size_t size, const std::string& suffix)
{
  const std::string path = scratch_file(suffix);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
  {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

unseekable_buf::unseekable_buf(const std::uint8_t* data, std::size_t size)
  : next_(reinterpret_cast<const char*>(data)), end_(reinterpret_cast<const char*>(data) + size)
{
}

unseekable_buf::int_type unseekable_buf::underflow()
{
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  if (next_ == end_)
    return traits_type::eof();
  // Hand out at most 512 bytes at a time, as a pipe hands out what has been written so far.
  const char* start = next_;
  next_ += std::min<std::ptrdiff_t>(end_ - next_, 512);
  char* p = const_cast<char*>(start);
  setg(p, p, const_cast<char*>(next_));
  return traits_type::to_int_type(*gptr());
}

unseekable_buf::pos_type unseekable_buf::seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode)
{
  return pos_type(off_type(-1));
}

unseekable_buf::pos_type unseekable_buf::seekpos(pos_type, std::ios_base::openmode)
{
  return pos_type(off_type(-1));
}

void register_loaders_once()
{
  static const bool done = [] {
    register_loaders();
    return true;
  }();
  (void)done;
}

namespace
{
//: Size of the example image the models are fitted to.
const unsigned image_ni = 64, image_nj = 48;
//: Largest number of image planes, and of values (elements times parameters of one of the
//  models), of a model that is fitted; larger models would make a single input take too long.
const unsigned max_fit_planes = 16;
const double max_fit_values = 1e7;

//: The number of values the linear model m works with: the length of its vectors times its
//  number of parameters (at least one).
double model_values(const kesp_vector_model& m)
{
  return double(m.mean().size()) * double(std::max(1u, m.n_params()));
}

//: The number of planes of the images the sampler of level samples (a merged sampler's members'),
//  1 for a sampler that samples images of any number.
unsigned fit_planes(const zelk_app_model& level)
{
  const unsigned planes = level.texture_model().region().sampler()->image_planes();
  return planes == zelk_region_sampler::any_image_planes ? 1 : planes;
}

//: True when fitting the lowest level of a model that zelk_model_can_fit accepts stays within
//  the bounds above.
bool small_enough(const zelk_app_model& level)
{
  const unsigned planes = fit_planes(level);
  if (planes == 0 || planes > max_fit_planes)
    return false;
  const kesp_vector_model* models[] = {&level.shapeModel().model(), &level.texture_model().shape_model().model(),
                                       &level.model()};
  for (const kesp_vector_model* m : models)
    if (model_values(*m) > max_fit_values)
      return false;
  return double(level.shapeModel().n_points()) <= max_fit_values;
}

//: n points on the image: the model's mean shape scaled into its middle, or, when the mean has no
//  finite extent, points on a circle.
trov_points_2d example_points(const trov_shape_model& shape_model, int n)
{
  const vnl_vector<double>& mean = shape_model.model().mean();
  trov_points_2d points;
  vnl_vector<double> v(std::size_t(2) * std::size_t(n), 0.0);
  for (std::size_t k = 0; k < v.size() && k < mean.size(); ++k)
    v[k] = mean[k];
  points.set(v);
  trov_point lo, hi;
  points.bounds(lo, hi);
  const double w = hi.x - lo.x, h = hi.y - lo.y;
  const double s = std::min((image_ni - 16) / w, (image_nj - 16) / h);
  if (n > 0 && std::isfinite(s) && s > 0)
  {
    for (int i = 0; i < n; ++i)
    {
      v[std::size_t(i)] = 8 + (v[std::size_t(i)] - lo.x) * s;
      v[std::size_t(n + i)] = 8 + (v[std::size_t(n + i)] - lo.y) * s;
    }
  }
  else
    for (int i = 0; i < n; ++i)
    {
      const double a = 6.283185307179586 * i / n;
      v[std::size_t(i)] = image_ni / 2.0 + 16 * std::cos(a);
      v[std::size_t(n + i)] = image_nj / 2.0 + 16 * std::sin(a);
    }
  points.set(v);
  return points;
}

//: One example held in memory, as the training-set iterator gives it to the tool's loop.
class one_example : public trov_marked_images
{
 public:
  one_example(const trov_points_2d& points, const fenk_image_2d_of<vxl_byte>& image) : points_(points), image_(image) {}
  int size() const override { return 1; }
  const fenk_image_2d_of<vxl_byte>& image() override { return image_; }
  const trov_points& points() override { return points_; }
  const std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() override { return true; }
  void reset() override {}
  bool next() override { return false; }
  int index() const override { return 0; }
  void set_index(int) override {}
  std::string image_file_name() const override { return "example.png"; }
  std::string points_file_name() const override { return "example.pts"; }
  std::string is_a() const override { return "one_example"; }
  trov_marked_images* clone() const override { return new one_example(*this); }
  void print_summary(std::ostream&) const override {}

 private:
  trov_points_2d points_;
  fenk_image_2d_of<vxl_byte> image_;
  std::vector<bool> flags_;
};

//: Throws away what is written to it.
class null_buf : public std::streambuf
{
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

//: Aborts, naming the file, when a parameter file holds a value that is not a finite number (the
//  tool must never write one); removes the file.
void check_parameter_file(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f)
    return;
  char line[256];
  while (std::fgets(line, sizeof line, f))
  {
    char* end = nullptr;
    const double x = std::strtod(line, &end);
    if (end == line || !std::isfinite(x))
    {
      std::fprintf(stderr, "The tool wrote a value that is not a finite number to %s: %s\n", path.c_str(), line);
      std::abort();
    }
  }
  std::fclose(f);
  std::remove(path.c_str());
}

//: Fits the lowest level of model (which zelk_model_can_fit accepts) to one small example through
//  the tool's loop (process_examples), as the orvane program fits every example: an image of the
//  planes the model samples, with a smooth pattern, and the model's mean shape placed on it. The
//  parameter files it writes must hold finite numbers only.
void fit_model(const zelk_mr_app_model& model)
{
  const zelk_app_model& level = model.level(model.min_level());
  if (!small_enough(level))
    return;
  const unsigned planes = fit_planes(level);
  fenk_image_2d_of<vxl_byte> image(image_ni, image_nj, planes);
  for (unsigned p = 0; p < planes; ++p)
    for (unsigned j = 0; j < image_nj; ++j)
      for (unsigned i = 0; i < image_ni; ++i)
        image.image()(i, j, p) = vxl_byte((i * 7 + j * 13 + p * 50 + (i * j) / 5) % 256);
  const int n_points = level.shapeModel().n_points();
  one_example example(example_points(level.shapeModel(), n_points), image);

  static const std::string prefix = scratch_file("_");
  {
    // The loop's console lines would only slow the fuzzing.
    struct quiet
    {
      null_buf discard;
      std::streambuf* out = std::cout.rdbuf(&discard);
      std::streambuf* err = std::cerr.rdbuf(&discard);
      ~quiet()
      {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
      }
    } q;
    process_examples(example, example, model, prefix, 1);
  }
  for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
    check_parameter_file(prefix + "example" + suffix);
}
} // namespace

void read_model(vsl_b_istream& is)
{
  register_loaders_once();
  zelk_mr_app_model model;
  vsl_b_read(is, model);
  if (!is)
    return;
  std::string why;
  if (zelk_model_can_fit(model, why))
    fit_model(model);
}
} // namespace orvane_fuzz
