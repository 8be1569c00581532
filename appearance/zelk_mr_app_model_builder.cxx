#include "zelk_mr_app_model_builder.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <utility>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

#include <fenk_image_2d_of.h>
#include <fenk_image_pyramid.h>
#include <fenk_image_pyramid_builder.h>
#include <trov_ami_level_changer.h>
#include <trov_marked_images.h>
#include <trov_mr_shape_model.h>
#include <trov_points.h>
#include <trov_points_1d.h>
#include <trov_points_pyramid.h>
#include <trov_points_pyramid_builder.h>
#include <trov_read_version.h>
#include <trov_same_points_pyramid_builder.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>
#include <trov_sm_data_wrapper.h>
#include <ozb_console_capture.h>
#include <ozb_out_of_memory.h>
#include <ozb_threads.h>

#include "trov_exception.h"
#include "zelk_app_model_instance.h"
#include "zelk_app_model_level_changer.h"
#include "zelk_mr_app_model.h"
#include "zelk_process_examples.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"
#include "zelk_texture_model.h"

namespace
{
const char* const build_name = "zelk_mr_app_model_builder::build()";

// Fewest bytes a stored level builder takes: its version; the texture builder's name, version,
// shape builder (version and four "VSL_NULL_PTR" names), two "VSL_NULL_PTR" names and two doubles;
// three "VSL_NULL_PTR" names and a double.
const std::size_t min_level_builder_bytes = 1 + (1 + 26) + 1 + (1 + 4 * 13) + 2 * 13 + 2 * 8 + 3 * 13 + 8;

template <class T>
std::unique_ptr<T> clone_or_null(const std::unique_ptr<T>& p)
{
  return std::unique_ptr<T>(p ? p->clone() : nullptr);
}

//: Why the example cannot be used: the first reason a level's sampler (samplers, one per level)
// gives, or "".
std::string unusable_for_levels(const trov_points& points, const fenk_image_2d_of<vxl_byte>& image,
                                int n_points, const std::vector<const zelk_region_sampler*>& samplers)
{
  std::string why;
  for (std::size_t L = 0; L < samplers.size() && why.empty(); ++L)
    why = zelk_unusable_example(points, image, n_points, *samplers[L]);
  return why;
}

//: What became of one example of a walk over the examples.
struct example_outcome
{
  enum kind_t { other_points, used, left_out } kind = other_points;
  std::string name;
  std::string why;
  std::exception_ptr error;
};

//: The pyramid builders, the image pyramid and the points pyramid of a thread walking examples
// (an image-pyramid builder keeps work images of its own).
struct pyramids
{
  std::unique_ptr<fenk_image_pyramid_builder> image_builder;
  std::unique_ptr<trov_points_pyramid_builder> points_builder;
  std::unique_ptr<fenk_image_pyramid> image;
  trov_points_pyramid points;

  pyramids(const fenk_image_pyramid_builder& pyr_builder, const trov_points_pyramid_builder& points_pyr_builder)
    : image_builder(pyr_builder.clone())
    , points_builder(points_pyr_builder.clone())
    , image(pyr_builder.new_image_pyramid())
  {
  }
};

//: The current example of it: when it has n_points points and an image that every level's sampler
// can sample, its pyramids are built and work(slot, worker, image pyramid, points pyramid, points)
// runs; a sampling exception leaves it out.
template <class Slot, class Work>
void walk_one(trov_marked_images& it, int n_points, const std::vector<const zelk_region_sampler*>& samplers,
              const char* who, pyramids& pyr, Slot& slot, unsigned worker, Work& work, example_outcome& outcome)
{
  const trov_points& points = it.points();
  outcome.kind = example_outcome::other_points;
  outcome.why.clear();
  if (points.n_points() != n_points || trov_points_coincide(points))
    return;
  const fenk_image_2d_of<vxl_byte>& image = it.image();
  std::string why = unusable_for_levels(points, image, n_points, samplers);
  if (why.empty())
  {
    try
    {
      pyr.image_builder->build(*pyr.image, image);
      pyr.points_builder->build(pyr.points, points);
      if (pyr.points.n_levels() < int(samplers.size()))
      {
        std::cerr << who << " The points-pyramid builder made " << pyr.points.n_levels() << " levels, "
                  << samplers.size() << " are needed." << std::endl;
        std::abort();
      }
      work(slot, worker, *pyr.image, pyr.points, points);
    }
    catch (const trov_exception& e)
    {
      why = e.what();
    }
  }
  if (why.empty())
    outcome.kind = example_outcome::used;
  else
  {
    outcome.kind = example_outcome::left_out;
    outcome.name = it.points_file_name();
    outcome.why = why;
  }
}

//: A copy of the iterator for a worker thread, or null when its examples must be walked in order
// on one thread (under the policy that waits for a missing file, a worker waiting would hold back
// the warning that says so). The examples taken before the workers start made the check of all the
// files under the policy that checks them first; a file missing after it is waited for.
std::unique_ptr<trov_marked_images> worker_copy(const trov_marked_images& it)
{
  std::unique_ptr<trov_marked_images> copy(it.clone());
  auto* w = dynamic_cast<trov_sm_data_wrapper*>(copy.get());
  if (!w)
    return copy;
  if (w->missing_file_policy() == trov_sm_data_wrapper::wait_on_missing)
    return nullptr;
  if (w->missing_file_policy() == trov_sm_data_wrapper::check_all_first)
    w->set_missing_file_policy(trov_sm_data_wrapper::wait_on_missing);
  return copy;
}

//: The turns of the examples of a window whose work must run one example at a time, in their
// order (numbered from 0 in the window): the work of example k waits until every example before it
// is done; once one of them has raised an exception, no later example's work runs.
class example_turns
{
 public:
  //: Back to example 0, with no exception raised.
  void restart()
  {
    next_ = 0;
    stopped_ = false;
  }
  //: Waits until the examples before example k are done; false when one of them raised an
  // exception.
  bool wait(int k)
  {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_.wait(lock, [&] { return next_ == k; });
    return !stopped_;
  }
  //: Example k is done (raised an exception when failed): after the examples before it, the next
  // example's turn comes.
  void done(int k, bool failed)
  {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      turn_.wait(lock, [&] { return next_ == k; });
      next_ = k + 1;
      stopped_ = stopped_ || failed;
    }
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  int next_ = 0;
  bool stopped_ = false;
};

//: Walks the examples of data. Each with n_points points and an image that every level's sampler
// can sample (samplers: each level's sampler, which zelk_unusable_example asks, on any thread; it
// only reads what sampling leaves alone) has its image pyramid and its points pyramid (of at least
// one level per entry of samplers) built, then work(slot, worker, image pyramid, points pyramid,
// points) runs, which keeps what it computes in slot (a Slot of its own for each example
// in progress; worker, below n_threads, names the thread, 0 on the calling thread); when that
// throws a sampling exception, or the example is unusable, it is named (after who) and skipped,
// else commit(slot) runs. Examples of another number of points, or with all their points at one
// place, are skipped silently: the shape builder has named them. A missing-file policy that stops
// the run throws through. Prints j+1 after every tenth example and a line end at the end. Returns
// the number of examples committed.
//
// On n_threads > 1 threads the examples after the first whose image is asked for are taken in
// windows: worker threads, each with a copy of the iterator, run work on the examples of a window,
// then the calling thread writes out what each example's work printed (held meanwhile), commits
// them, names the ones left out and raises what an example raised (a stopping missing-file
// policy's exception among them), in the order of the examples, as the loop on one thread does;
// what the examples after that one printed is dropped. work must then change nothing but its
// slot, unless in_order is set: then the examples are still read and their pyramids built on the
// worker threads, but work runs for one example at a time, in the order of the examples, always as
// worker 0 (so through the calling thread's objects), and not for the examples after one that
// raised an exception, as on one thread.
template <class Slot, class Work, class Commit>
int walk_examples(trov_marked_images& data, int n_points, const std::vector<const zelk_region_sampler*>& samplers,
                  const fenk_image_pyramid_builder& pyr_builder, const trov_points_pyramid_builder& points_pyr_builder,
                  const char* who, unsigned n_threads, bool in_order, Work work, Commit commit)
{
  int n_used = 0;
  const int n = data.size();
  example_outcome outcome;
  auto conclude = [&](int j, Slot& slot) {
    if (outcome.kind == example_outcome::used)
    {
      commit(slot);
      ++n_used;
    }
    else if (outcome.kind == example_outcome::left_out)
      std::cerr << who << " Example " << outcome.name << " left out: " << outcome.why << std::endl;
    if (j % 10 == 9)
      std::cout << j + 1 << ' ' << std::flush;
  };

  pyramids pyr(pyr_builder, points_pyr_builder);
  std::vector<Slot> slots(1);
  data.reset();
  // The calling thread takes the examples up to the first whose image it asks for, so that what
  // the iterator does on the first request for an image (the check of all the image files under
  // the policy that checks them first) is done before any copy is made.
  int j = 0;
  for (bool image_asked = false; j < n && !image_asked; ++j)
  {
    if (j > 0)
      data.next();
    walk_one(data, n_points, samplers, who, pyr, slots[0], 0, work, outcome);
    image_asked = outcome.kind != example_outcome::other_points;
    conclude(j, slots[0]);
  }

  // The workers, when the examples can be walked on several threads.
  struct worker
  {
    std::unique_ptr<trov_marked_images> it;
    std::unique_ptr<pyramids> pyr;
  };
  std::vector<worker> workers;
  if (n_threads > 1 && n - j > 1)
  {
    const unsigned n_workers = std::min(n_threads, unsigned(n - j));
    for (unsigned w = 0; w < n_workers; ++w)
    {
      worker wk;
      wk.it = worker_copy(data);
      if (!wk.it)
      {
        workers.clear();
        break;
      }
      wk.pyr.reset(new pyramids(pyr_builder, points_pyr_builder));
      workers.push_back(std::move(wk));
    }
  }

  if (workers.empty())
  {
    for (; j < n; ++j)
    {
      data.next();
      walk_one(data, n_points, samplers, who, pyr, slots[0], 0, work, outcome);
      conclude(j, slots[0]);
    }
  }
  else
  {
    const int window = int(8 * workers.size());
    slots.resize(std::size_t(window));
    std::vector<example_outcome> outcomes(static_cast<std::size_t>(window));
    // What the examples of a window print (the iterator's warnings, the readers' messages), held
    // until the examples before them are concluded.
    std::vector<ozb_console_text> texts(static_cast<std::size_t>(window));
    ozb_console_capture console;
    example_turns turns;
    for (; j < n; j += window)
    {
      const int count = std::min(window, n - j);
      for (ozb_console_text& text : texts)
        text.clear();
      turns.restart();
      ozb_parallel_for(unsigned(workers.size()), std::size_t(count), [&](std::size_t k, unsigned w) {
        example_outcome& o = outcomes[k];
        o.error = nullptr;
        {
          const ozb_console_hold hold(&texts[k]);
          try
          {
            worker& wk = workers[w];
            wk.it->set_index(j + int(k));
            if (in_order)
            {
              auto in_turn = [&](Slot& slot, unsigned, const fenk_image_pyramid& pyramid,
                                 const trov_points_pyramid& points_pyramid, const trov_points& points) {
                // After an example that raised an exception, the walk on one thread goes no further.
                if (turns.wait(int(k)))
                  work(slot, 0u, pyramid, points_pyramid, points);
              };
              walk_one(*wk.it, n_points, samplers, who, *wk.pyr, slots[k], w, in_turn, o);
            }
            else
              walk_one(*wk.it, n_points, samplers, who, *wk.pyr, slots[k], w, work, o);
          }
          catch (...)
          {
            o.error = std::current_exception();
          }
        }
        if (in_order)
          turns.done(int(k), o.error != nullptr);
      });
      for (int k = 0; k < count; ++k)
      {
        console.write(texts[std::size_t(k)]);
        if (outcomes[std::size_t(k)].error)
          std::rethrow_exception(outcomes[std::size_t(k)].error);
        outcome = std::move(outcomes[std::size_t(k)]);
        conclude(j + k, slots[std::size_t(k)]);
      }
    }
    // The caller's iterator ends where the loop on one thread leaves it.
    data.set_index(n - 1);
  }
  std::cout << std::endl;
  return n_used;
}

//: The image-frame points of the mean shape of model under its default pose.
std::unique_ptr<trov_points> mean_points(const trov_shape_model& model)
{
  trov_shape_model_instance inst(model);
  inst.reset();
  return std::unique_ptr<trov_points>(inst.points().clone());
}
} // namespace

zelk_mr_app_model_builder::zelk_mr_app_model_builder() = default;

zelk_mr_app_model_builder::zelk_mr_app_model_builder(const zelk_mr_app_model_builder& other)
  : trov_mram_builder_base(other)
  , shape_builder_(other.shape_builder_)
  , level_builders_(other.level_builders_)
  , image_pyr_builder_(clone_or_null(other.image_pyr_builder_))
  , level_changer_(clone_or_null(other.level_changer_))
  , scale_step_(other.scale_step_)
  , n_pixels_(other.n_pixels_)
  , defined_control_points_(clone_or_null(other.defined_control_points_))
  , compute_residuals_(other.compute_residuals_)
{
}

zelk_mr_app_model_builder& zelk_mr_app_model_builder::operator=(const zelk_mr_app_model_builder& other)
{
  if (this != &other)
  {
    zelk_mr_app_model_builder copy(other);
    swap(copy);
  }
  return *this;
}

zelk_mr_app_model_builder::~zelk_mr_app_model_builder() = default;

void zelk_mr_app_model_builder::swap(zelk_mr_app_model_builder& other)
{
  std::swap(shape_builder_, other.shape_builder_);
  level_builders_.swap(other.level_builders_);
  image_pyr_builder_.swap(other.image_pyr_builder_);
  level_changer_.swap(other.level_changer_);
  std::swap(scale_step_, other.scale_step_);
  std::swap(n_pixels_, other.n_pixels_);
  defined_control_points_.swap(other.defined_control_points_);
  std::swap(compute_residuals_, other.compute_residuals_);
}

void zelk_mr_app_model_builder::set(const trov_shape_model_builder& shape_builder,
                                    const zelk_app_model_builder& level_builder, double scale_step, int n_pixels,
                                    const trov_points_pyramid_builder& points_pyr_builder,
                                    const fenk_image_pyramid_builder& image_pyr_builder, bool allow_mean_changes)
{
  // Copies first: the arguments may be this builder's own.
  const zelk_app_model_builder level_copy(level_builder);
  std::unique_ptr<fenk_image_pyramid_builder> image_pyr(image_pyr_builder.clone());
  std::unique_ptr<trov_ami_level_changer> changer(new zelk_app_model_level_changer);
  changer->set_allow_mean_changes(allow_mean_changes);
  shape_builder_.set(shape_builder, points_pyr_builder, image_pyr_builder, allow_mean_changes);
  scale_step_ = scale_step;
  n_pixels_ = n_pixels;
  level_builders_.assign(std::size_t(shape_builder_.max_level() + 1), level_copy);
  image_pyr_builder_ = std::move(image_pyr);
  level_changer_ = std::move(changer);
}

void zelk_mr_app_model_builder::set_with_n_levels(const trov_shape_model_builder& shape_builder,
                                                  const zelk_app_model_builder& level_builder, int n_levels,
                                                  double scale_step, int n_pixels,
                                                  const fenk_image_pyramid_builder& image_pyr_builder,
                                                  bool allow_mean_changes)
{
  // The shape builder's set_with_n_levels is its set with such a points-pyramid builder.
  trov_same_points_pyramid_builder points_pyr_builder;
  points_pyr_builder.set_n_levels(n_levels);
  set(shape_builder, level_builder, scale_step, n_pixels, points_pyr_builder, image_pyr_builder, allow_mean_changes);
}

void zelk_mr_app_model_builder::set_defined_control_points(const trov_points& points)
{
  defined_control_points_.reset(points.clone());
}

trov_mr_app_model_base* zelk_mr_app_model_builder::new_model() const
{
  return new zelk_mr_app_model;
}

std::string zelk_mr_app_model_builder::configuration_problem() const
{
  if (!image_pyr_builder_)
    return "No image-pyramid builder: call set() or set_with_n_levels() first";
  if (!level_changer_)
    return "No level changer: call set() or set_with_n_levels() first";
  if (!(n_pixels_ > 0))
    return "The pixel count is " + std::to_string(n_pixels_) + ", not above 0";
  if (!(scale_step_ > 0.0))
    return "The scale step is " + std::to_string(scale_step_) + ", not above 0";
  if (shape_builder_.level_builders().empty() || !shape_builder_.pointsPyrBuilder() ||
      !shape_builder_.imagePyrBuilder() || !shape_builder_.levelChanger())
    return "The shape builder is not configured";
  if (shape_builder_.min_level() != 0)
    return "The shape builder starts at level " + std::to_string(shape_builder_.min_level()) + ", not 0";
  for (const trov_shape_model_builder& b : shape_builder_.level_builders())
    if (!b.has_vm_builder() || !b.has_aligner())
      return "A level of the shape builder has no vector-model builder or no aligner";
  if (level_builders_.size() != std::size_t(shape_builder_.max_level() + 1))
    return std::to_string(level_builders_.size()) + " level builders for the shape builder's levels 0.." +
           std::to_string(shape_builder_.max_level());
  std::string why;
  for (std::size_t L = 0; L < level_builders_.size(); ++L)
  {
    const zelk_app_model_builder& b = level_builders_[L];
    if (!b.can_build(-1, why))
      return "The builder of level " + std::to_string(L) + ": " + why;
    const trov_shape_model_builder& t = b.texture_builder().shape_builder();
    if (!t.has_vm_builder() || !t.has_aligner())
      return "The texture builder of level " + std::to_string(L) + " has no vector-model builder or no aligner";
  }
  return "";
}

bool zelk_mr_app_model_builder::build(trov_mr_app_model_base& model, trov_marked_images& data)
{
  zelk_mr_app_model* target = dynamic_cast<zelk_mr_app_model*>(&model);
  if (target == nullptr)
  {
    std::cerr << build_name << " The model is a " << model.is_a() << ", not a zelk_mr_app_model." << std::endl;
    std::abort();
  }
  auto fail = [](const std::string& why) {
    std::cerr << build_name << ' ' << why << "; no model built." << std::endl;
    return false;
  };
  return ozb_build_within_memory(build_name, [&] {
    const std::string problem = configuration_problem();
    if (!problem.empty())
      return fail(problem);

    // Built aside, so that a build that fails leaves the caller's model as it was.
    zelk_mr_app_model built;
    built.set_name(target->name());
    built.setImagePyrBuilder(*image_pyr_builder_);
    built.setLevelChanger(*level_changer_);
    if (!shape_builder_.build(built.shape_model(), data))
      return fail("No shape model");
    const trov_mr_shape_model& shapes = built.shape_model();

    const int n_points = shapes.shapeModel(0).n_points();
    std::string why;
    for (std::size_t L = 0; L < level_builders_.size(); ++L)
      if (!level_builders_[L].can_build(n_points, why))
        return fail("The builder of level " + std::to_string(L) + ": " + why);
    // From here on the level builders refer to the shape models of the model built aside; however
    // a build that is not kept ends (a failure, an exception), they refer to none after it.
    struct unlink_levels
    {
      std::vector<zelk_app_model_builder>& builders;
      bool kept = false;
      ~unlink_levels()
      {
        if (!kept)
          for (zelk_app_model_builder& b : builders)
            b.clear_shape_model();
      }
    } unlink{level_builders_};
    if (!set_level_regions(shapes, n_pixels_, scale_step_))
      return fail("The sampling regions cannot be sized");
    for (std::size_t L = 0; L < level_builders_.size(); ++L)
      if (level_builders_[L].texture_builder().region().n_pixels() == 0)
        return fail("The region of level " + std::to_string(L) + " has no sample positions");

    int n_used = 0;
    try
    {
      n_used = add_examples(shapes, data);
    }
    catch (const trov_sm_data_wrapper::missing_file& e)
    {
      std::cout << std::endl;
      return fail(std::string("The missing-file policy stopped the build at the ") + e.what());
    }
    if (n_used < 1)
      return fail("0 usable examples; at least 1 is needed");

    const int n_levels = int(level_builders_.size());
    built.levels().resize(std::size_t(n_levels));
    std::cout << "Building " << n_levels << " model levels" << std::endl;
    for (int L = 0; L < n_levels; ++L)
    {
      if (!level_builders_[std::size_t(L)].build(built.level(L)))
        return fail("Level " + std::to_string(L) + " cannot be built");
      std::cout << L + 1 << ' ' << std::flush;
    }
    std::cout << std::endl;
    if (!shapes.single_model())
      built.link_level_changers();

    if (compute_residuals_)
    {
      try
      {
        compute_residuals(built, data);
      }
      catch (const trov_sm_data_wrapper::missing_file& e)
      {
        std::cout << std::endl;
        return fail(std::string("The missing-file policy stopped the build at the ") + e.what());
      }
    }

    // Taken over whole: the caller's model changes only here, and allocates nothing to do so.
    target->swap(built);
    unlink.kept = true;
    for (int L = 0; L < n_levels; ++L)
      level_builders_[std::size_t(L)].set_shape_model(target->shape_model().shapeModel(L));
    return true;
  });
}

int zelk_mr_app_model_builder::add_examples(const trov_mr_shape_model& shapes, trov_marked_images& data)
{
  const std::size_t n_levels = level_builders_.size();
  // Each level's sampler decides which images it can sample.
  std::vector<const zelk_region_sampler*> level_samplers;
  for (const zelk_app_model_builder& b : level_builders_)
    level_samplers.push_back(b.texture_builder().region().sampler());
  // What an example gives each level: its shape parameters and its texture.
  struct sampled
  {
    std::vector<vnl_vector<double>> shape_params;
    std::vector<vnl_vector<double>> textures;
  };

  const int n = data.size();
  for (zelk_app_model_builder& b : level_builders_)
  {
    b.clear();
    b.set_n_samples(n);
  }
  std::cout << "Adding " << n << " samples" << std::endl;
  const unsigned n_threads = std::min<unsigned>(ozb_thread_count("building"), unsigned(n > 0 ? n : 1));
  // The point weights are made before the walk (sampling makes them on first use), so that the
  // level builders hold them whichever thread samples.
  for (zelk_app_model_builder& b : level_builders_)
    b.update_point_weights(unsigned(shapes.shapeModel(0).n_points()));
  // A sampler whose samples continue from its earlier ones samples every example through the level
  // builders, in the order of the examples. Otherwise the calling thread samples through the level
  // builders, each other thread through copies of its own, made while the collectors are empty.
  bool in_order = false;
  for (const zelk_app_model_builder& b : level_builders_)
    in_order = in_order || b.texture_builder().region().sampler()->depends_on_earlier_samples();
  std::vector<std::vector<zelk_app_model_builder>> samplers;
  if (n_threads > 1 && !in_order)
    samplers.assign(n_threads, level_builders_);
  // Every level of an example is sampled before any is recorded, so that the levels' collectors
  // hold the same examples.
  return walk_examples<sampled>(
      data, shapes.shapeModel(0).n_points(), level_samplers, *image_pyr_builder_, *shape_builder_.pointsPyrBuilder(),
      build_name, n_threads, in_order,
      [&](sampled& slot, unsigned worker, const fenk_image_pyramid& pyramid, const trov_points_pyramid& points_pyramid,
          const trov_points&) {
        slot.shape_params.resize(n_levels);
        slot.textures.resize(n_levels);
        std::vector<zelk_app_model_builder>& builders = worker == 0 ? level_builders_ : samplers[worker];
        for (std::size_t L = 0; L < n_levels; ++L)
          builders[L].sample_example(slot.shape_params[L], slot.textures[L], pyramid, points_pyramid.points(int(L)));
      },
      [&](sampled& slot) {
        for (std::size_t L = 0; L < n_levels; ++L)
          level_builders_[L].record_example(slot.shape_params[L], slot.textures[L]);
      });
}

bool zelk_mr_app_model_builder::setControlPoints(const trov_shape_model& M, int n_pixels, double scale_step)
{
  const char* who = "zelk_mr_app_model_builder::setControlPoints()";
  const std::unique_ptr<trov_points> p = mean_points(M);
  zelk_region_to_sample& R0 = level_builders_.at(0).texture_builder().region();
  if (defined_control_points_)
  {
    if (defined_control_points_->n_points() != p->n_points())
    {
      std::cerr << who << " Wrong number of control points." << std::endl;
      return false;
    }
    std::cout << "Using defined control points, rather than mean shape" << std::endl;
    R0.setControlPts(*defined_control_points_);
  }
  else
    R0.setControlPts(*p);

  const std::unique_ptr<trov_points> q(R0.controlPts().clone());
  if (R0.n_pixels_follow_scale())
  {
    if (R0.n_pixels() == 0)
    {
      std::cerr << who << " The region of level 0 has no sample positions." << std::endl;
      return false;
    }
    q->scale_by(std::pow(double(n_pixels) / R0.n_pixels(), 1.0 / p->n_dims()));
  }
  for (zelk_app_model_builder& b : level_builders_)
  {
    b.set_shape_model(M);
    b.texture_builder().region().setControlPts(*q);
    q->scale_by(scale_step);
  }
  return true;
}

bool zelk_mr_app_model_builder::set_level_regions(const trov_mr_shape_model& shape_model, int n_pixels,
                                                  double scale_step)
{
  if (shape_model.single_model())
    return setControlPoints(shape_model.shapeModel(0), n_pixels, scale_step);

  double target = n_pixels;
  for (std::size_t L = 0; L < level_builders_.size(); ++L)
  {
    const trov_shape_model& M = shape_model.shapeModel(int(L));
    const std::unique_ptr<trov_points> p = mean_points(M);
    zelk_region_to_sample& R = level_builders_[L].texture_builder().region();
    R.setControlPts(*p);
    const unsigned m = R.n_pixels();
    if (m == 0)
    {
      std::cerr << "zelk_mr_app_model_builder::set_level_regions() The region of level " << L
                << " has no sample positions." << std::endl;
      return false;
    }
    const int d = p->n_dims();
    const std::unique_ptr<trov_points> scaled(p->clone());
    scaled->scale_by(std::pow(target / m, 1.0 / d));
    level_builders_[L].set_shape_model(M);
    R.setControlPts(*scaled);
    // The next level's target: times scale_step^d, rounded half away from zero.
    const double next = target * std::pow(scale_step, d);
    target = double(long(next >= 0.0 ? next + 0.5 : next - 0.5));
  }
  return true;
}

void zelk_mr_app_model_builder::compute_residuals(zelk_mr_app_model& model, trov_marked_images& data)
{
  const int n_levels = model.max_level() + 1;
  const std::size_t n_lev = std::size_t(n_levels > 0 ? n_levels : 0);
  std::vector<zelk_app_model_instance> instances(n_lev);
  // The samplers of these instances only judge the examples; the fits are made through copies.
  std::vector<const zelk_region_sampler*> level_samplers;
  for (std::size_t L = 0; L < n_lev; ++L)
  {
    instances[L].set_model(model.level(int(L)));
    level_samplers.push_back(&instances[L].texture_instance().sampler());
  }
  const std::unique_ptr<fenk_image_pyramid_builder> pyr_builder(model.imagePyrBuilder().clone());
  std::vector<vnl_vector<double>> sums(n_lev);
  // Each thread fits through instances of its own, unless a sampler's samples continue from its
  // earlier ones: then every example is fitted through the same instances, in the order of the
  // examples.
  const unsigned n_threads = std::min<unsigned>(ozb_thread_count("building"), unsigned(std::max(data.size(), 1)));
  bool in_order = false;
  for (zelk_app_model_instance& inst : instances)
    in_order = in_order || inst.texture_instance().sampler().depends_on_earlier_samples();
  struct fitter
  {
    std::vector<zelk_app_model_instance> instances;
    trov_points_1d texture;
  };
  std::vector<fitter> fitters(in_order ? 1 : n_threads);
  for (fitter& f : fitters)
    f.instances = instances;

  std::cout << "Computing Residuals for " << data.size() << " samples." << std::endl;
  const int n_used = walk_examples<std::vector<vnl_vector<double>>>(
      data, n_levels > 0 ? model.level(0).shapeModel().n_points() : 0, level_samplers, *pyr_builder,
      model.pointsPyrBuilder(), "zelk_mr_app_model_builder::compute_residuals()", n_threads, in_order,
      [&](std::vector<vnl_vector<double>>& residuals, unsigned worker, const fenk_image_pyramid& pyramid,
          const trov_points_pyramid& points_pyramid, const trov_points& points) {
        fitter& f = fitters[worker];
        residuals.resize(n_lev);
        for (std::size_t L = 0; L < n_lev; ++L)
        {
          zelk_app_model_instance& inst = f.instances[L];
          const fenk_image& image = pyramid(model.level(int(L)).texture_model().image_level(points, pyramid));
          inst.fit(image, points_pyramid.points(int(L)));
          inst.texture_instance().sample_normalised(f.texture, image, inst.points());
          residuals[L] = f.texture.vector() - inst.texture_model_frame();
        }
      },
      [&](std::vector<vnl_vector<double>>& residuals) {
        for (std::size_t L = 0; L < n_lev; ++L)
        {
          const vnl_vector<double>& r = residuals[L];
          vnl_vector<double>& sum = sums[L];
          if (sum.size() != r.size())
          {
            sum.set_size(r.size());
            sum.fill(0.0);
          }
          for (unsigned i = 0; i < r.size(); ++i)
            sum[i] += r[i] * r[i];
        }
      });

  for (std::size_t L = 0; L < n_lev; ++L)
  {
    vnl_vector<double>& v = sums[L];
    if (n_used > 1)
      v /= double(n_used - 1);
    else
      v.fill(1.0);
    model.level(int(L)).set_texture_res_var(v);
  }
}

std::string zelk_mr_app_model_builder::is_a() const
{
  return "zelk_mr_app_model_builder";
}

trov_mram_builder_base* zelk_mr_app_model_builder::clone() const
{
  return new zelk_mr_app_model_builder(*this);
}

void zelk_mr_app_model_builder::print_summary(std::ostream& os) const
{
  os << '\n' << vsl_indent() << static_cast<const trov_mram_builder_base&>(shape_builder_) << '\n';
  vsl_print_summary(os, level_builders_);
  os << vsl_indent() << image_pyr_builder_.get() << '\n'
     << vsl_indent() << level_changer_.get() << '\n'
     << vsl_indent() << "Scale Step: " << scale_step_ << '\n'
     << vsl_indent() << "Approx N.Pixels: " << n_pixels_;
}

void zelk_mr_app_model_builder::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, image_pyr_builder_.get());
  vsl_b_write(bfs, level_changer_.get());
  vsl_b_write(bfs, static_cast<const trov_mram_builder_base&>(shape_builder_));
  vsl_b_write(bfs, level_builders_);
  vsl_b_write(bfs, scale_step_);
  vsl_b_write(bfs, n_pixels_);
  vsl_b_write(bfs, defined_control_points_.get());
  vsl_b_write(bfs, compute_residuals_);
}

void zelk_mr_app_model_builder::b_read(vsl_b_istream& bfs)
{
  const short version = trov_read_version(bfs, "zelk_mr_app_model_builder::b_read() ", 2);
  if (version == 0)
    return;

  // Read into a builder of its own; this one changes only when the whole record is sound.
  zelk_mr_app_model_builder read;
  fenk_image_pyramid_builder* image_pyr = nullptr;
  vsl_b_read(bfs, image_pyr);
  read.image_pyr_builder_.reset(image_pyr);
  trov_ami_level_changer* changer = nullptr;
  vsl_b_read(bfs, changer);
  read.level_changer_.reset(changer);
  vsl_b_read(bfs, static_cast<trov_mram_builder_base&>(read.shape_builder_));
  vsl_b_read_record_list(bfs, read.level_builders_, min_level_builder_bytes);
  vsl_b_read(bfs, read.scale_step_);
  vsl_b_read(bfs, read.n_pixels_);
  trov_points* points = nullptr;
  vsl_b_read(bfs, points);
  read.defined_control_points_.reset(points);
  if (version == 2)
    vsl_b_read(bfs, read.compute_residuals_);
  if (!bfs)
    return;
  if (read.level_builders_.size() != std::size_t(read.shape_builder_.max_level() + 1))
  {
    std::cerr << "I/O ERROR: zelk_mr_app_model_builder::b_read(vsl_b_istream&)\n"
              << "           " << read.level_builders_.size() << " level builders for the shape builder's levels "
              << read.shape_builder_.min_level() << ".." << read.shape_builder_.max_level() << '\n';
    vsl_detail::set_bad(bfs);
    return;
  }
  swap(read);
}
