#include "zelk_process_examples.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <kesp_vector_model.h>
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

bool save_vector(const std::string& path, const vnl_vector<double>& v)
{
  std::ofstream ofs(path.c_str(), std::ios::out | std::ios::trunc);
  if (!ofs)
    return false;
  for (std::size_t i = 0; i < v.size(); ++i)
    ofs << v[i] << '\n';
  ofs.close();
  if (!ofs.fail())
    return true;
  // A write that failed (a full disk, a file size limit) leaves no partial file behind. Only a
  // regular file is removed: a path such as /dev/full names something that is not ours to delete.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    std::remove(path.c_str());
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

//: Why sampler (of the level called name) cannot sample the byte images of its planes that the
//  examples give into texture vectors of at least one value, or "".
std::string unusable_sampler(const zelk_region_sampler& sampler, const std::string& name)
{
  const std::string what = "the sampler of " + name;
  const fenk_image_2d_of<vxl_byte> example(1, 1, sampler.n_default_planes());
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
  }
  return why.empty();
}

std::string zelk_unusable_example(const trov_points& points, const fenk_image_2d_of<vxl_byte>& image,
                                  int model_points, unsigned model_planes)
{
  std::ostringstream why;
  if (points.n_points() == 0)
    why << "no points";
  else if (points.n_points() != model_points)
    why << points.n_points() << " points, the model's shapes have " << model_points;
  else if (image.image().ni() == 0 || image.image().nj() == 0)
    why << "no image";
  else if (image.image().nplanes() != model_planes)
    why << "a " << image.image().nplanes() << "-plane image, the model samples " << model_planes
        << "-plane images";
  return why.str();
}

namespace
{
//: What the loop knows of the model of the examples.
struct model_shape
{
  int n_points;
  unsigned n_planes;
};

//: The work of the current example up to its parameters: the line "<points file> : <base name>"
// on std::cout, the instance reset, the points and then the image taken, the instance fitted.
// False, after "Unable to process example ..." on std::cerr, when the example cannot be fitted.
bool fit_example(trov_marked_images& examples, trov_marked_images& marked_images, zelk_app_model_instance& instance,
                 const model_shape& shape, std::string& base_name)
{
  const std::string points_name = examples.points_file_name();
  base_name = zelk_example_base_name(points_name);
  std::cout << points_name << " : " << base_name << std::endl;

  instance.reset();
  const trov_points& points = marked_images.points();
  const fenk_image_2d_of<vxl_byte>& image = marked_images.image();

  std::string why = zelk_unusable_example(points, image, shape.n_points, shape.n_planes);
  if (why.empty())
  {
    try
    {
      instance.fit(image, points);
    }
    catch (const trov_exception& e)
    {
      why = e.what();
    }
  }
  if (!why.empty())
  {
    std::cerr << "Unable to process example " << points_name << " : " << why << std::endl;
    return false;
  }
  return true;
}

//: Writes the shape, texture and appearance parameters of an example to prefix + base_name +
// ".b_shape", ".b_tex" and ".b_app"; false when a file could not be written (each reported).
bool save_example(const std::string& prefix, const std::string& base_name, const vnl_vector<double>& b_shape,
                  const vnl_vector<double>& b_tex, const vnl_vector<double>& b_app)
{
  const std::pair<const char*, const vnl_vector<double>*> outputs[] = {
      {".b_shape", &b_shape}, {".b_tex", &b_tex}, {".b_app", &b_app}};
  bool saved = true;
  for (const auto& out : outputs)
  {
    const std::string path = prefix + base_name + out.first;
    if (!save_vector(path, *out.second))
    {
      std::cerr << "Failed to save to " << path << std::endl;
      saved = false;
    }
  }
  return saved;
}

//: Fits and saves the current example on the calling thread; false when it failed.
bool process_example(trov_marked_images& examples, trov_marked_images& marked_images,
                     zelk_app_model_instance& instance, const model_shape& shape, const std::string& prefix)
{
  std::string base_name;
  if (!fit_example(examples, marked_images, instance, shape, base_name))
    return false;
  return save_example(prefix, base_name, instance.shape_instance().params(), instance.texture_instance().params(),
                      instance.params());
}

// ---------------------------------------------------------------------------------------------
// Fitting on several threads

//: Text written to std::cout (stream 0) and std::cerr (stream 1), in the order written.
struct console_text
{
  std::vector<std::pair<int, std::string>> pieces;

  void append(int stream, const char* s, std::streamsize n)
  {
    if (pieces.empty() || pieces.back().first != stream)
      pieces.emplace_back(stream, std::string());
    pieces.back().second.append(s, static_cast<std::size_t>(n));
  }
};

//: The console text of the example the calling thread is working on; null on the calling thread
// of process_examples, whose text goes straight to the console.
thread_local console_text* thread_text = nullptr;

//: Put in place of the buffer of std::cout or std::cerr while workers run: what a worker writes
// is kept in its thread_text, what other threads write goes to the buffer replaced. Unbuffered, so
// that threads share no buffer.
class console_router : public std::streambuf
{
 public:
  console_router(std::ostream& os, int stream, std::mutex& mutex)
    : os_(os), stream_(stream), mutex_(mutex), original_(os.rdbuf(this))
  {
  }
  ~console_router() override { os_.rdbuf(original_); }
  console_router(const console_router&) = delete;
  console_router& operator=(const console_router&) = delete;

  //: Writes text to the replaced buffer and flushes it.
  void write_through(const std::string& text)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    original_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    original_->pubsync();
  }

 protected:
  int_type overflow(int_type c) override
  {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override
  {
    if (thread_text)
    {
      thread_text->append(stream_, s, n);
      return n;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return original_->sputn(s, n);
  }
  int sync() override
  {
    if (thread_text)
      return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return original_->pubsync();
  }

 private:
  std::ostream& os_;
  const int stream_;
  std::mutex& mutex_;
  std::streambuf* const original_;
};

//: The outcome of one example fitted by a worker, handed to the calling thread, which writes
// its console text and its files in the order of the examples.
struct worker_result
{
  bool done = false;
  console_text text;
  bool fitted = false;
  std::string base_name;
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

//: Fits examples 1 to n-1 on n_threads workers, each with copies of the iterators and of
// instance, and writes the console text and the files of each in the order of the examples, as
// the loop on one thread would. False when the iterators cannot be walked by several threads
// (nothing done then). n_failed counts the examples that failed.
bool process_in_parallel(trov_marked_images& examples, trov_marked_images& marked_images,
                         const zelk_app_model_instance& instance, const model_shape& shape,
                         const std::string& prefix, unsigned n_threads, int& n_failed)
{
  const int n = marked_images.size();
  const bool same_iterator = &examples == &marked_images;
  struct worker
  {
    std::unique_ptr<trov_marked_images> marked_images;
    std::unique_ptr<trov_marked_images> examples;
    zelk_app_model_instance instance;
  };
  std::vector<std::unique_ptr<worker>> workers;
  for (unsigned w = 0; w < n_threads; ++w)
  {
    std::unique_ptr<worker> wk(new worker{worker_copy(marked_images), nullptr, instance});
    if (!wk->marked_images)
      return false;
    if (!same_iterator)
      wk->examples.reset(examples.clone());
    workers.push_back(std::move(wk));
  }

  std::vector<worker_result> results(static_cast<std::size_t>(n));
  std::mutex result_mutex;
  std::condition_variable result_ready;
  std::atomic<int> next(1);
  std::atomic<bool> stop(false);

  std::mutex console_mutex;
  console_router out(std::cout, 0, console_mutex);
  console_router err(std::cerr, 1, console_mutex);

  auto work = [&](worker& wk) {
    for (int k = next++; k < n && !stop; k = next++)
    {
      worker_result r;
      thread_text = &r.text;
      try
      {
        wk.marked_images->set_index(k);
        trov_marked_images& names = same_iterator ? *wk.marked_images : *wk.examples;
        r.fitted = fit_example(names, *wk.marked_images, wk.instance, shape, r.base_name);
        if (r.fitted)
        {
          r.b_shape = wk.instance.shape_instance().params();
          r.b_tex = wk.instance.texture_instance().params();
          r.b_app = wk.instance.params();
        }
      }
      catch (...)
      {
        r.error = std::current_exception();
      }
      thread_text = nullptr;
      r.done = true;
      {
        std::lock_guard<std::mutex> lock(result_mutex);
        results[static_cast<std::size_t>(k)] = std::move(r);
      }
      result_ready.notify_all();
    }
  };

  //: Joins the workers however the calling thread leaves (an error of an example is raised there).
  struct joiner
  {
    std::vector<std::thread>& threads;
    std::atomic<bool>& stop;
    ~joiner()
    {
      stop = true;
      for (std::thread& t : threads)
        t.join();
    }
  };
  std::vector<std::thread> threads;
  joiner join_all{threads, stop};
  for (std::unique_ptr<worker>& wk : workers)
    threads.emplace_back(work, std::ref(*wk));

  for (int k = 1; k < n; ++k)
  {
    worker_result r;
    {
      std::unique_lock<std::mutex> lock(result_mutex);
      worker_result& slot = results[static_cast<std::size_t>(k)];
      result_ready.wait(lock, [&] { return slot.done; });
      r = std::move(slot);
    }
    for (const auto& piece : r.text.pieces)
      (piece.first == 0 ? out : err).write_through(piece.second);
    if (r.error)
      std::rethrow_exception(r.error);
    if (!r.fitted || !save_example(prefix, r.base_name, r.b_shape, r.b_tex, r.b_app))
      ++n_failed;
  }
  return true;
}
} // namespace

int process_examples(trov_marked_images& examples, trov_marked_images& marked_images,
                     const zelk_mr_app_model& model, const std::string& prefix, unsigned n_threads)
{
  const int n = marked_images.size();
  if (n <= 0)
    return 0;
  std::string model_problem;
  if (!zelk_model_can_fit(model, model_problem))
  {
    std::cerr << "process_examples: " << model_problem << "; no example is processed.\n";
    return n;
  }

  zelk_app_model_instance instance;
  instance.set_model(model.level(model.min_level()));
  const model_shape shape{instance.model().shapeModel().n_points(),
                          instance.texture_instance().sampler().n_default_planes()};

  // The first example on the calling thread: its files are checked, its missing-file policy
  // applied, and what the instance keeps of the model is made, before any worker starts; the
  // workers' instances are copies of this one.
  int n_failed = 0;
  marked_images.reset();
  if (!process_example(examples, marked_images, instance, shape, prefix))
    ++n_failed;
  if (n > 1 && n_threads > 1 &&
      process_in_parallel(examples, marked_images, instance, shape, prefix,
                          std::min(n_threads, static_cast<unsigned>(n - 1)), n_failed))
  {
    while (marked_images.next())
    {
    }
    return n_failed;
  }
  while (marked_images.next())
    if (!process_example(examples, marked_images, instance, shape, prefix))
      ++n_failed;
  return n_failed;
}
