#include "zelk_process_examples.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <ozb_console_capture.h>
#include <ozb_file_replacement.h>
#include <kesp_box_limits.h>
#include <kesp_compressed_vector_model.h>
#include <kesp_eigen_model.h>
#include <kesp_ellipsoid_limits.h>
#include <kesp_prob_limits.h>
#include <kesp_vector_model.h>
#include <vnl/vnl_matrix.h>
#include <xulp_pdf_base.h>
#include <trov_aligner.h>
#include <trov_marked_images.h>
#include <trov_points.h>
#include <trov_shape_model.h>
#include <trov_sm_data_wrapper.h>

#include "trov_exception.h"
#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"
#include "zelk_mr_app_model.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"

namespace
{
//: Writes text to path, opened for writing, created or truncated, with the further flags. A
// regular_only path that is not a regular file is refused. 0 when the text is all written and the
// file closed; otherwise the error of the call that failed (errno, cleared just before it, so that
// ENOMEM means that the system had no memory for it), or EIO when it gave none.
int write_text(const std::string& path, int flags, bool regular_only, const std::string& text)
{
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | flags, 0666);
  if (fd < 0)
    return errno != 0 ? errno : EIO;
  int error = 0;
  if (regular_only)
  {
    struct stat st;
    errno = 0;
    if (::fstat(fd, &st) != 0)
      error = errno != 0 ? errno : EIO;
    else if (!S_ISREG(st.st_mode))
      error = EINVAL;
  }
  const char* p = text.data();
  std::size_t left = text.size();
  while (error == 0 && left > 0)
  {
    errno = 0;
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      error = (n < 0 && errno != 0) ? errno : EIO;
    else
    {
      p += n;
      left -= std::size_t(n);
    }
  }
  errno = 0;
  if (::close(fd) != 0 && error == 0)
    error = errno != 0 ? errno : EIO;
  return error;
}

//: True when path names a regular file (not following a symbolic link).
bool is_regular_file(const std::string& path)
{
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

//: Removes the regular file path, if there is one (a link, a directory or a device stays).
void remove_regular_file(const std::string& path)
{
  if (is_regular_file(path))
    std::remove(path.c_str());
}

//: How a save went.
enum class save_outcome
{
  saved,
  no_memory, // the system or the program had no memory for it
  failed
};

save_outcome outcome_of(int error)
{
  return error == 0 ? save_outcome::saved : error == ENOMEM ? save_outcome::no_memory : save_outcome::failed;
}

//: Writes text to path as save_vector says. The name of the temporary may not be had:
// std::bad_alloc, with nothing written.
save_outcome save_text(const std::string& path, const std::string& text)
{
  ozb_file_replacement file(path);
  if (file.in_place() && !file.replaces_existing_file())
  {
    // Not a file of ours to replace (a device such as /dev/full, a link, a directory): written in
    // place, as it is, or refused.
    return outcome_of(write_text(path, 0, false, text));
  }

  // Written under a name of this process beside the file, then renamed into place: whatever stops
  // the process, a file under the output's name is complete. The temporary name ends in ".tmp", so
  // a temporary left by a process that was killed is never taken for an output; one that SIGINT or
  // SIGTERM stops removes it (ozb_remove_temporaries_on_signals). The file of an earlier run is
  // removed just before the rename: renaming over it would make ext4 (auto_da_alloc) start writing
  // the new file to the disk first, which costs four times the whole write. A regular file in a
  // folder where no file may be created cannot be replaced so: the save fails.
  int error = EACCES;
  if (!file.in_place())
  {
    error = write_text(file.path(), O_NOFOLLOW | O_NONBLOCK, true, text);
    if (error == 0)
    {
      if (file.replaces_existing_file())
        ::unlink(path.c_str());
      errno = 0;
      if (file.commit())
        return save_outcome::saved;
      error = errno != 0 ? errno : EIO;
    }
  }
  file.discard();
  // The file of an earlier run is not left to pass for this example's parameters.
  remove_regular_file(path);
  return outcome_of(error);
}
} // namespace

bool save_vector(const std::string& path, const vnl_vector<double>& v)
{
  save_outcome outcome = save_outcome::no_memory;
  try
  {
    std::ostringstream text;
    for (std::size_t i = 0; i < v.size(); ++i)
      text << v[i] << '\n';
    // A stream that could not take all the values had no memory for them.
    if (text)
      outcome = save_text(path, text.str());
  }
  catch (const std::bad_alloc&)
  {
    outcome = save_outcome::no_memory;
  }
  if (outcome == save_outcome::saved)
    return true;
  if (outcome == save_outcome::no_memory)
  {
    // Nothing is written, and the file of an earlier run is not left to pass for this one.
    remove_regular_file(path);
    throw std::bad_alloc();
  }
  return false;
}

std::string zelk_example_base_name(const std::string& points_file_name)
{
  if (points_file_name.size() < 4)
    return points_file_name;
  return points_file_name.substr(0, points_file_name.size() - 4);
}

namespace
{
//: Why the linear model m (called what) cannot turn vectors into parameters and back, or "".
std::string unusable_vector_model(const kesp_vector_model& m, const std::string& what)
{
  const std::string why = m.use_problem();
  return why.empty() ? why : what + " (" + m.is_a() + ") " + why;
}

bool all_finite(const vnl_vector<double>& v)
{
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]))
      return false;
  return true;
}

bool all_finite(const vnl_matrix<double>& m)
{
  const double* p = m.data_block();
  const std::size_t n = std::size_t(m.rows()) * std::size_t(m.cols());
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(p[i]))
      return false;
  return true;
}

//: "limits that are not all finite" when a number of the parameter limiter l is not finite, or "".
std::string non_finite_limits(const kesp_params_limiter& l)
{
  bool finite = true;
  if (const auto* box = dynamic_cast<const kesp_box_limits*>(&l))
    finite = all_finite(box->b_min()) && all_finite(box->b_max()) && std::isfinite(box->n_sds());
  else if (const auto* prob = dynamic_cast<const kesp_prob_limits*>(&l))
    finite = std::isfinite(prob->log_p_min()) && std::isfinite(prob->acceptance());
  else if (const auto* ellipsoid = dynamic_cast<const kesp_ellipsoid_limits*>(&l))
  {
    finite = std::isfinite(ellipsoid->acceptance());
    for (double t : ellipsoid->chi2_thresh())
      finite = finite && std::isfinite(t);
  }
  return finite ? std::string() : std::string("limits that are not all finite");
}

//: Why the numbers of the linear model m (called what) are not all finite, or "": its mean, its
// modes, its variances, those of its parameter density and its limits. A compressed model is
// checked with the model of its compressed vectors.
std::string non_finite_vector_model(const kesp_vector_model& m, const std::string& what)
{
  std::string numbers;
  const auto* eigen = dynamic_cast<const kesp_eigen_model*>(&m);
  if (!all_finite(m.mean()))
    numbers = "a mean that is not finite";
  else if (eigen && !all_finite(eigen->evecs()))
    numbers = "modes that are not all finite";
  else if (eigen && !all_finite(eigen->projected_mean()))
    numbers = "a mean whose projection on the modes is not finite";
  else if (!all_finite(m.total_var()) || !all_finite(m.res_var()) || !std::isfinite(m.total_variance()) ||
           !std::isfinite(m.residual_variance()))
    numbers = "variances that are not all finite";
  else if (m.pdf() && !all_finite(m.pdf()->mean()))
    numbers = "a parameter density whose mean is not finite";
  else if (m.pdf() && !all_finite(m.pdf()->variance()))
    numbers = "a parameter density whose variances are not all finite";
  else if (m.params_limiter())
    numbers = non_finite_limits(*m.params_limiter());
  if (!numbers.empty())
    return what + " (" + m.is_a() + ") has " + numbers;
  const auto* compressed = dynamic_cast<const kesp_compressed_vector_model*>(&m);
  if (compressed && compressed->top_model())
    return non_finite_vector_model(*compressed->top_model(), "the top model of " + what);
  return numbers;
}

//: Why the shape-style model m (of points of n_dims dimensions) cannot be used, or "".
std::string unusable_shape_model(const trov_shape_model& m, int n_dims, const std::string& what)
{
  if (!m.has_model())
    return what + " has no vector model";
  if (!m.has_aligner())
    return what + " has no aligner";
  const trov_points& ref = m.reference_points();
  if (ref.n_dims() != n_dims)
    return what + " models " + std::to_string(ref.n_dims()) + "-d points, not " + std::to_string(n_dims) + "-d";
  if (m.model().mean().size() != ref.vector().size())
    return what + " has vectors of " + std::to_string(m.model().mean().size()) + " elements, its aligner's of " +
           std::to_string(ref.vector().size());
  const std::string aligner = m.aligner().points_problem(ref.n_points());
  if (!aligner.empty())
    return "the aligner of " + what + " (" + m.aligner().is_a() + ") " + aligner;
  return unusable_vector_model(m.model(), "the vector model of " + what);
}

//: Why sampler (of the level called name) cannot sample the byte images of its planes
//  (image_planes) that the examples give into texture vectors of at least one value, or "".
std::string unusable_sampler(const zelk_region_sampler& sampler, const std::string& name)
{
  const std::string what = "the sampler of " + name;
  // A sampler that no image suits says why whatever the image; one that suits any is tried on a
  // grey image.
  const unsigned planes = sampler.image_planes();
  const bool counted = planes != zelk_region_sampler::no_image_planes && planes != zelk_region_sampler::any_image_planes;
  const fenk_image_2d_of<vxl_byte> example(1, 1, counted ? planes : 1);
  const std::string why = sampler.sampling_problem(example);
  if (!why.empty())
    return what + " (" + sampler.is_a() + ") " + why;
  if (sampler.long_vector_size() == 0)
    return what + " gives texture vectors of no values";
  return why;
}
} // namespace

bool zelk_model_can_fit(const zelk_mr_app_model& model, std::string& why)
{
  if (model.max_level() < model.min_level())
  {
    why = "the model has no levels";
    return false;
  }
  const zelk_app_model& level = model.level(model.min_level());
  const std::string name = "level " + std::to_string(model.min_level());
  if (!level.shape_model_ptr())
    why = name + " has no shape model";
  else if (!level.has_model())
    why = name + " has no combined model";
  else if (!level.texture_model().has_region())
    why = "the texture model of " + name + " has no sampling region";
  else if (!level.texture_model().region().sampler())
    why = "the sampling region of " + name + " has no sampler";
  else if (!level.texture_model().region().has_control_points())
    why = "the sampling region of " + name + " has no control points";
  else
  {
    why = unusable_shape_model(level.shapeModel(), 2, "the shape model of " + name);
    if (why.empty())
      why = unusable_shape_model(level.texture_model().shape_model(), 1, "the texture model of " + name);
    if (why.empty())
    {
      const int n_shape = level.shapeModel().n_points();
      const int n_control = level.texture_model().region().controlPts().n_points();
      if (n_shape != n_control)
        why = "the shapes of " + name + " have " + std::to_string(n_shape) + " points, its sampling region " +
              std::to_string(n_control);
    }
    if (why.empty())
      why = unusable_vector_model(level.model(), "the combined model of " + name);
    if (why.empty())
      why = unusable_sampler(*level.texture_model().region().sampler(), name);
    if (why.empty())
    {
      const std::string sizes = level.size_problem();
      if (!sizes.empty())
        why = name + ": " + sizes;
    }
    // Numbers that are not finite would make every fitted parameter not a number.
    if (why.empty())
      why = non_finite_vector_model(level.shapeModel().model(), "the vector model of the shape model of " + name);
    if (why.empty())
      why = non_finite_vector_model(level.texture_model().shape_model().model(),
                                    "the vector model of the texture model of " + name);
    if (why.empty())
      why = non_finite_vector_model(level.model(), "the combined model of " + name);
    if (why.empty() && !all_finite(level.shape_weights()))
      why = "the shape weights of " + name + " are not all finite";
    if (why.empty() && !all_finite(level.texture_res_var()))
      why = "the texture residual variances of " + name + " are not all finite";
  }
  return why.empty();
}

std::string zelk_unusable_example(const trov_points& points, const fenk_image_2d_of<vxl_byte>& image,
                                  int model_points, const zelk_region_sampler& sampler)
{
  // Nothing here takes memory for an example that can be used.
  if (points.n_points() == 0)
    return "no points";
  if (points.n_points() != model_points)
    return std::to_string(points.n_points()) + " points, the model's shapes have " + std::to_string(model_points);
  if (image.image().ni() == 0 || image.image().nj() == 0)
    return "no image";
  const unsigned planes = sampler.image_planes();
  if (planes != zelk_region_sampler::no_image_planes && planes != zelk_region_sampler::any_image_planes &&
      image.image().nplanes() != planes)
    return "a " + std::to_string(image.image().nplanes()) + "-plane image, the model samples " +
           std::to_string(planes) + "-plane images";
  std::string why = sampler.sampling_problem(image);
  if (!why.empty())
    why = "the model's sampler (" + sampler.is_a() + ") " + why;
  return why;
}

namespace
{
//: What the loop knows of the model of the examples.
struct model_shape
{
  int n_points;
};

//: True when the three parameter vectors of instance are all finite.
bool params_finite(const zelk_app_model_instance& instance)
{
  return all_finite(instance.shape_instance().params()) && all_finite(instance.texture_instance().params()) &&
         all_finite(instance.params());
}

//: The instance that fits the examples of one thread, bound to a level of the model. A fit that
// ran out of memory may have left the instance part-way through a change: it is dropped, and made
// again from the model for the next example.
class example_fitter
{
 public:
  explicit example_fitter(const zelk_app_model& level) : level_(level) {}
  //: A copy of other's instance (none when other has none). Throws std::bad_alloc.
  example_fitter(const example_fitter& other)
    : level_(other.level_), instance_(other.instance_ ? new zelk_app_model_instance(*other.instance_) : nullptr)
  {
  }
  example_fitter& operator=(const example_fitter&) = delete;

  //: The instance, made when there is none. Throws std::bad_alloc when it cannot be made.
  zelk_app_model_instance& instance()
  {
    if (!instance_)
    {
      std::unique_ptr<zelk_app_model_instance> fresh(new zelk_app_model_instance);
      fresh->set_model(level_);
      instance_ = std::move(fresh);
    }
    return *instance_;
  }
  //: Drops the instance.
  void drop() { instance_.reset(); }

 private:
  const zelk_app_model& level_;
  std::unique_ptr<zelk_app_model_instance> instance_;
};

//: What became of one example up to its parameters: its names, and why it was not fitted. All its
// console text is written from it without taking memory.
struct example_outcome
{
  int index = 0;              //!< its place in the set, from 0
  bool points_named = false;  //!< points_name could be had
  bool named = false;         //!< base_name could be had too
  std::string points_name;
  std::string base_name;
  bool fitted = false;
  //: Why it was not fitted: fixed_reason when set, else reason; when memory could not be had
  // ("not enough memory"), the image is named after it when its name could be had.
  const char* fixed_reason = nullptr;
  std::string reason;
  bool no_memory = false;
  bool image_named = false;
  std::string image_name;
};

//: Marks o as an example for which memory could not be had.
void note_no_memory(example_outcome& o)
{
  o.fitted = false;
  o.no_memory = true;
  o.fixed_reason = "not enough memory";
}

//: Marks o as an example for which memory could not be had, naming its image (marked_images is at
// the example) if its name can be had.
void note_no_memory(example_outcome& o, const trov_marked_images& marked_images)
{
  note_no_memory(o);
  try
  {
    o.image_name = marked_images.image_file_name();
    o.image_named = true;
  }
  catch (const std::bad_alloc&)
  {
  }
}

//: The line "<points file> : <base name>" on std::cout, when the names could be had.
void write_console_line(const example_outcome& o)
{
  if (o.named)
    std::cout << o.points_name << " : " << o.base_name << std::endl;
}

//: "Unable to process example <points file> : <reason>" on std::cerr; an example whose name could
// not be had is named by its number ("example number 3"), from 1.
void write_report(const example_outcome& o)
{
  std::cerr << "Unable to process example ";
  if (o.points_named)
    std::cerr << o.points_name;
  else
    std::cerr << "number " << o.index + 1;
  std::cerr << " : " << (o.fixed_reason ? o.fixed_reason : o.reason.c_str());
  if (o.no_memory && o.image_named)
    std::cerr << " for the example with image " << o.image_name;
  std::cerr << std::endl;
}

//: The work of the current example up to its parameters: its names, the instance reset, the points
// and then the image taken, the instance fitted; o says what became of it. With print_line the
// line "<points file> : <base name>" is written as soon as the names are had (on one thread; a
// worker leaves it to the thread that writes its results). The example is not fitted when its
// points or image cannot be used, its fit throws a sampling exception, memory for any of this
// (its names too) cannot be had, or its parameters are not all finite.
void fit_example(trov_marked_images& examples, trov_marked_images& marked_images, example_fitter& fitter,
                 const model_shape& shape, example_outcome& o, bool print_line)
{
  o.index = marked_images.index();
  try
  {
    o.points_name = examples.points_file_name();
    o.points_named = true;
    o.base_name = zelk_example_base_name(o.points_name);
    o.named = true;
  }
  catch (const std::bad_alloc&)
  {
    note_no_memory(o, marked_images);
    return;
  }
  if (print_line)
    write_console_line(o);

  try
  {
    zelk_app_model_instance& instance = fitter.instance();
    instance.reset();
    const trov_points& points = marked_images.points();
    const fenk_image_2d_of<vxl_byte>& image = marked_images.image();

    o.reason = zelk_unusable_example(points, image, shape.n_points, instance.texture_instance().sampler());
    if (o.reason.empty())
    {
      try
      {
        instance.fit(image, points);
      }
      catch (const trov_exception& e)
      {
        o.reason = e.what();
      }
    }
    if (o.reason.empty() && !params_finite(instance))
      o.fixed_reason = "its fitted parameters are not all finite";
    o.fitted = o.reason.empty() && !o.fixed_reason;
  }
  catch (const std::bad_alloc&)
  {
    // An image too large to decode, or a fit that cannot have its memory: this example only.
    fitter.drop();
    note_no_memory(o, marked_images);
  }
}

//: The suffixes of the three parameter files of an example.
const char* const output_suffixes[3] = {".b_shape", ".b_tex", ".b_app"};

//: Removes the regular file prefix + base_name + suffix, if there is one (a link, a directory or a
// device is left alone). The name is put together without taking memory; one longer than a path
// can be names no file.
void remove_output(const std::string& prefix, const std::string& base_name, const char* suffix)
{
  char path[PATH_MAX];
  const std::size_t n_suffix = std::strlen(suffix);
  if (prefix.size() + base_name.size() + n_suffix >= sizeof path)
    return;
  char* end = std::copy(prefix.begin(), prefix.end(), path);
  end = std::copy(base_name.begin(), base_name.end(), end);
  end = std::copy(suffix, suffix + n_suffix, end);
  *end = '\0';
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISREG(st.st_mode))
    ::unlink(path);
}

//: Writes the shape, texture and appearance parameters of an example to prefix + base_name +
// ".b_shape", ".b_tex" and ".b_app". Each file that cannot be written is reported ("Failed to save
// to <path>", and " : not enough memory" after it when memory for its name, its text or its
// writing could not be had) and removed; when any is, the others written here are removed too, so
// that the example has none of its files. False then.
bool save_example(const std::string& prefix, const std::string& base_name, const vnl_vector<double>& b_shape,
                  const vnl_vector<double>& b_tex, const vnl_vector<double>& b_app)
{
  const vnl_vector<double>* const values[3] = {&b_shape, &b_tex, &b_app};
  bool saved[3] = {false, false, false};
  bool all_saved = true;
  for (int i = 0; i < 3; ++i)
  {
    bool no_memory = false;
    try
    {
      saved[i] = save_vector(prefix + base_name + output_suffixes[i], *values[i]);
    }
    catch (const std::bad_alloc&)
    {
      // No memory for the file's name, its text or its writing: as for a file that cannot be
      // written, the file of an earlier run under it is not left to pass for this example's.
      remove_output(prefix, base_name, output_suffixes[i]);
      no_memory = true;
    }
    if (!saved[i])
    {
      // The path is written from its parts: its own memory may be what could not be had.
      std::cerr << "Failed to save to " << prefix << base_name << output_suffixes[i]
                << (no_memory ? " : not enough memory" : "") << std::endl;
      all_saved = false;
    }
  }
  if (!all_saved)
    for (int i = 0; i < 3; ++i)
      if (saved[i])
        remove_output(prefix, base_name, output_suffixes[i]);
  return all_saved;
}

//: Fits and saves the current example on the calling thread; false when it failed.
bool process_example(trov_marked_images& examples, trov_marked_images& marked_images, example_fitter& fitter,
                     const model_shape& shape, const std::string& prefix)
{
  example_outcome o;
  fit_example(examples, marked_images, fitter, shape, o, true);
  if (!o.fitted)
  {
    write_report(o);
    return false;
  }
  const zelk_app_model_instance& instance = fitter.instance();
  return save_example(prefix, o.base_name, instance.shape_instance().params(), instance.texture_instance().params(),
                      instance.params());
}

// ---------------------------------------------------------------------------------------------
// Fitting on several threads

//: The outcome of one example fitted by a worker, handed to the calling thread, which writes
// its console text and its files in the order of the examples.
struct worker_result
{
  bool done = false;
  ozb_console_text text;
  example_outcome outcome;
  vnl_vector<double> b_shape, b_tex, b_app;
  std::exception_ptr error;
};

//: A copy of an iterator for a worker thread, or null when its examples must be walked in order
// on one thread: under the missing-file policy that waits for a missing file (a worker waiting
// would hold back the warning that says so until its example is done).
std::unique_ptr<trov_marked_images> worker_copy(const trov_marked_images& it)
{
  std::unique_ptr<trov_marked_images> copy(it.clone());
  auto* w = dynamic_cast<trov_sm_data_wrapper*>(copy.get());
  if (!w)
    return copy;
  switch (w->missing_file_policy())
  {
    case trov_sm_data_wrapper::wait_on_missing:
      return nullptr;
    case trov_sm_data_wrapper::check_all_first:
      // The first example, fitted before the workers start, made the check of all the files; a file
      // that goes missing after it is waited for, as under the waiting policy.
      w->set_missing_file_policy(trov_sm_data_wrapper::wait_on_missing);
      return copy;
    default:
      // Skipping, and the policies that stop the run, whose exception is raised in the order of
      // the examples like any other.
      return copy;
  }
}

//: How many examples each worker may fit ahead of the example being written: enough that the
// workers do not wait for the writing, few enough that what is held does not grow with the number
// of examples.
const int look_ahead_per_thread = 4;

std::thread start_thread(std::function<void()> body) { return std::thread(std::move(body)); }

zelk_thread_starter thread_starter = start_thread;

//: Fits examples 1 to n-1 on n_threads workers, each with copies of the iterators and of fitter,
// and writes the console text and the files of each in the order of the examples, as the loop on
// one thread would. False when the iterators cannot be walked by several threads, or no worker
// thread could be started, or memory for what the threads share cannot be had (nothing done
// then). n_failed counts the examples that failed.
//
// Nothing a worker does may leave its thread by an exception (that would end the process): the
// work of each example is done under a handler that keeps any exception in the example's result,
// which the calling thread raises in the order of the examples; handing a result over moves it
// and takes no memory.
bool process_in_parallel(trov_marked_images& examples, trov_marked_images& marked_images,
                         const example_fitter& fitter, const model_shape& shape, const std::string& prefix,
                         unsigned n_threads, int& n_failed)
{
  const int n = marked_images.size();
  const bool same_iterator = &examples == &marked_images;
  struct worker
  {
    std::unique_ptr<trov_marked_images> marked_images;
    std::unique_ptr<trov_marked_images> examples;
    example_fitter fitter;
  };
  //: A worker with copies of the iterators and of fitter, or null when the iterators cannot be
  // walked by several threads.
  auto new_worker = [&]() -> std::unique_ptr<worker> {
    std::unique_ptr<worker> wk(new worker{worker_copy(marked_images), nullptr, fitter});
    if (!wk->marked_images)
      return nullptr;
    if (!same_iterator)
      wk->examples.reset(examples.clone());
    return wk;
  };
  // The system may refuse a thread, or the memory of its copies (a limit on processes or on
  // memory): the examples are then fitted on the threads that started, or on this one when none
  // did.
  auto refused = [n_threads](std::size_t started, const char* why) {
    if (started == 0)
      std::cerr << "WARNING: no thread could be started (" << why << "); fitting on the main thread." << std::endl;
    else
      std::cerr << "WARNING: only " << started << " of " << n_threads << " threads could be started (" << why
                << "); fitting on " << started << (started == 1 ? " thread." : " threads.") << std::endl;
  };

  // Example k is fitted only once example k - window has been written, and its result is kept in
  // slot k % window until it is written.
  const int window = look_ahead_per_thread * static_cast<int>(n_threads);
  // What the threads share is made before anything starts; the first worker too, the others as
  // their threads start. Memory refused for any of it leaves the work to this thread.
  std::vector<std::unique_ptr<worker>> workers;
  std::vector<worker_result> results;
  std::vector<std::thread> threads;
  std::unique_ptr<ozb_console_capture> console;
  try
  {
    workers.reserve(n_threads);
    workers.push_back(new_worker());
    if (!workers.back())
      return false;
    results.resize(static_cast<std::size_t>(window));
    threads.reserve(n_threads);
    console.reset(new ozb_console_capture);
  }
  catch (const std::bad_alloc& e)
  {
    refused(0, e.what());
    return false;
  }

  std::mutex result_mutex;
  std::condition_variable result_ready;
  std::condition_variable room;
  int written = 1; // examples written (guarded by result_mutex)
  std::atomic<int> next(1);
  bool stop = false; // guarded by result_mutex

  auto work = [&](worker& wk) {
    for (int k = next++; k < n; k = next++)
    {
      {
        std::unique_lock<std::mutex> lock(result_mutex);
        room.wait(lock, [&] { return stop || k < written + window; });
        if (stop)
          return;
      }
      worker_result r;
      {
        ozb_console_hold hold(&r.text);
        try
        {
          wk.marked_images->set_index(k);
          trov_marked_images& names = same_iterator ? *wk.marked_images : *wk.examples;
          fit_example(names, *wk.marked_images, wk.fitter, shape, r.outcome, false);
          if (r.outcome.fitted)
          {
            try
            {
              const zelk_app_model_instance& instance = wk.fitter.instance();
              r.b_shape = instance.shape_instance().params();
              r.b_tex = instance.texture_instance().params();
              r.b_app = instance.params();
            }
            catch (const std::bad_alloc&)
            {
              note_no_memory(r.outcome, *wk.marked_images);
            }
          }
        }
        catch (...)
        {
          r.error = std::current_exception();
        }
      }
      r.done = true;
      {
        std::lock_guard<std::mutex> lock(result_mutex);
        results[static_cast<std::size_t>(k % window)] = std::move(r);
      }
      result_ready.notify_all();
    }
  };

  //: Stops and joins the workers however the calling thread leaves (an error of an example is
  // raised there).
  struct joiner
  {
    std::vector<std::thread>& threads;
    std::mutex& mutex;
    bool& stop;
    std::condition_variable& room;
    ~joiner()
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
      }
      room.notify_all();
      for (std::thread& t : threads)
        t.join();
    }
  };
  joiner join_all{threads, result_mutex, stop, room};
  // The workers start with SIGINT and SIGTERM blocked, so that those signals are taken by this
  // thread, which writes the files: none is then created after the handler removed the others.
  {
    const ozb_stop_signals_blocked blocked_while_starting;
    for (unsigned t = 0; t < n_threads; ++t)
    {
      try
      {
        if (t > 0)
          workers.push_back(new_worker());
        worker* w = workers[t].get();
        threads.push_back(thread_starter([&work, w] { work(*w); }));
      }
      catch (const std::system_error& e)
      {
        refused(threads.size(), e.what());
        break;
      }
      catch (const std::bad_alloc& e)
      {
        refused(threads.size(), e.what());
        break;
      }
    }
  }
  if (threads.empty())
    return false;

  for (int k = 1; k < n; ++k)
  {
    worker_result r;
    {
      std::unique_lock<std::mutex> lock(result_mutex);
      worker_result& slot = results[static_cast<std::size_t>(k % window)];
      result_ready.wait(lock, [&] { return slot.done; });
      r = std::move(slot);
      slot.done = false;
    }
    write_console_line(r.outcome);
    console->write(r.text);
    if (r.error)
    {
      try
      {
        std::rethrow_exception(r.error);
      }
      catch (const std::bad_alloc&)
      {
        // From an iterator that could not move to the example: this example only.
        note_no_memory(r.outcome);
      }
    }
    if (!r.outcome.fitted)
    {
      write_report(r.outcome);
      ++n_failed;
    }
    else if (!save_example(prefix, r.outcome.base_name, r.b_shape, r.b_tex, r.b_app))
      ++n_failed;
    {
      std::lock_guard<std::mutex> lock(result_mutex);
      written = k + 1;
    }
    room.notify_all();
  }
  return true;
}
} // namespace

void zelk_set_thread_starter(zelk_thread_starter starter) { thread_starter = starter ? starter : start_thread; }

int process_examples(trov_marked_images& examples, trov_marked_images& marked_images,
                     const zelk_mr_app_model& model, const std::string& prefix, unsigned n_threads)
{
  const int n = marked_images.size();
  if (n <= 0)
    return 0;
  std::unique_ptr<example_fitter> fitter;
  model_shape shape{0};
  bool in_order = false;
  try
  {
    std::string model_problem;
    if (!zelk_model_can_fit(model, model_problem))
    {
      std::cerr << "process_examples: " << model_problem << "; no example is processed.\n";
      return n;
    }
    fitter.reset(new example_fitter(model.level(model.min_level())));
    zelk_app_model_instance& instance = fitter->instance();
    shape = model_shape{instance.model().shapeModel().n_points()};
    // A sampler whose samples continue from its earlier ones (a random sampler) gives the fits of
    // one instance walking the examples in their order only: they are fitted on this thread.
    in_order = instance.texture_instance().sampler().depends_on_earlier_samples();
  }
  catch (const std::bad_alloc&)
  {
    std::cerr << "process_examples: not enough memory; no example is processed.\n";
    return n;
  }

  // The first example on the calling thread: its files are checked, its missing-file policy
  // applied, and what the instance keeps of the model is made, before any worker starts; the
  // workers' instances are copies of this one.
  int n_failed = 0;
  marked_images.reset();
  if (!process_example(examples, marked_images, *fitter, shape, prefix))
    ++n_failed;
  if (n > 1 && n_threads > 1 && !in_order &&
      process_in_parallel(examples, marked_images, *fitter, shape, prefix,
                          std::min(n_threads, static_cast<unsigned>(n - 1)), n_failed))
  {
    while (marked_images.next())
    {
    }
    return n_failed;
  }
  while (marked_images.next())
    if (!process_example(examples, marked_images, *fitter, shape, prefix))
      ++n_failed;
  return n_failed;
}
