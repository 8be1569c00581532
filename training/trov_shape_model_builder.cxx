/*
 * Builds statistical shape models, owning clones of a vector-model builder, an aligner, and an
 * optional variant maker and weighted fitter. Copying, setting and binary reading make every new
 * object before deleting an old one, so a failure part-way leaves the builder as it was. build()
 * may first add variants made around the mean, then build_from_shapes estimates the mean with
 * mean_shape, whose passes of aligned_mean average the shapes after aligning each to the aligner's
 * current reference. The aligner is shared state: mean_shape leaves its reference at the
 * normalised mean, and that same aligner then goes to the aligned data and to the new model.
 * build_from_examples first collects and filters the examples' point sets with
 * trov_read_example_shapes.
 */
#include "trov_shape_model_builder.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

#include <kesp_vector_model.h>
#include <kesp_vector_model_builder.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_data_wrapper.h>
#include <ozb_data_wrapper_mixer.h>
#include <ozb_out_of_memory.h>
#include <ozb_threads.h>
#include <trov_aligner.h>
#include <trov_points.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>
#include <trov_shape_wt_fit.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include "trov_aligned_shape_data.h"
#include "trov_marked_images.h"
#include "trov_shape_variant_maker.h"
#include "trov_sm_data_wrapper.h"

namespace
{
//: Passes of the mean-shape estimation at most, and the change per element below which it stops.
const int max_mean_passes = 40;
const double mean_tolerance = 1e-8;

// Null stays null, so a copy of a builder with no variant maker or weighted fitter has none
// either.
template <class T>
T* clone_or_null(const T* p)
{
  return p != nullptr ? p->clone() : nullptr;
}

//: Reports that data holds no shape, so that no model is built.
bool no_shapes(const char* who)
{
  // The result is always false, so callers can return it directly; the caller's model is not
  // touched.
  std::cerr << who << " No shapes supplied; no model built." << std::endl;
  return false;
}
} // namespace

trov_shape_model_builder::trov_shape_model_builder() = default;

trov_shape_model_builder::trov_shape_model_builder(const kesp_vector_model_builder& vm_builder,
                                                   const trov_aligner& aligner)
{
  set(vm_builder, aligner);
}

// The members start null from their default initialisers, so the release() inside operator=
// deletes nothing here.
trov_shape_model_builder::trov_shape_model_builder(const trov_shape_model_builder& b) { *this = b; }

trov_shape_model_builder& trov_shape_model_builder::operator=(const trov_shape_model_builder& b)
{
  // Self-assignment would also come out right through the clones, but returning early spares four
  // clones.
  if (this == &b)
    return *this;
  // All are cloned before any is taken: a copy that runs out of memory leaves this builder as it
  // was and leaks nothing (the copy constructor, which comes here, would run no destructor).
  std::unique_ptr<kesp_vector_model_builder> vm_builder(clone_or_null(b.vm_builder_));
  std::unique_ptr<trov_aligner> aligner(clone_or_null(b.aligner_));
  std::unique_ptr<trov_shape_variant_maker> variant_maker(clone_or_null(b.variant_maker_));
  std::unique_ptr<trov_shape_wt_fit> wt_fit(clone_or_null(b.wt_fit_));
  // Reached only once all four clones exist; a clone that throws above leaves the old members in
  // place.
  release();
  vm_builder_ = vm_builder.release();
  aligner_ = aligner.release();
  variant_maker_ = variant_maker.release();
  wt_fit_ = wt_fit.release();
  return *this;
}

trov_shape_model_builder::~trov_shape_model_builder() { release(); }

// Each pointer is set to null after its delete, so a second release(), or the destructor after
// one, deletes nothing twice.
void trov_shape_model_builder::release()
{
  delete vm_builder_;
  vm_builder_ = nullptr;
  delete aligner_;
  aligner_ = nullptr;
  delete variant_maker_;
  variant_maker_ = nullptr;
  delete wt_fit_;
  wt_fit_ = nullptr;
}

void trov_shape_model_builder::set(const kesp_vector_model_builder& vm_builder, const trov_aligner& aligner)
{
  // Both are cloned before either is taken (the constructor from the two comes here too).
  std::unique_ptr<kesp_vector_model_builder> new_vm_builder(vm_builder.clone());
  std::unique_ptr<trov_aligner> new_aligner(aligner.clone());
  // The old objects are deleted only after both clones exist, so set(vmBuilder(), aligner())
  // works: an argument may be one of the objects deleted here.
  delete vm_builder_;
  delete aligner_;
  vm_builder_ = new_vm_builder.release();
  aligner_ = new_aligner.release();
}

void trov_shape_model_builder::set_variant_maker(const trov_shape_variant_maker& m)
{
  // Cloned before the delete, so m may be this builder's own variant maker.
  trov_shape_variant_maker* c = m.clone();
  delete variant_maker_;
  variant_maker_ = c;
}

void trov_shape_model_builder::set_wt_fit(const trov_shape_wt_fit& f)
{
  // Cloned before the delete, so f may be this builder's own weighted fitter.
  trov_shape_wt_fit* c = f.clone();
  delete wt_fit_;
  wt_fit_ = c;
}

kesp_vector_model_builder& trov_shape_model_builder::vmBuilder()
{
  // Forwards to the const accessor, so that the null check and abort live in one place; the cast
  // only restores the constness that *this already lacks.
  const trov_shape_model_builder& self = *this;
  return const_cast<kesp_vector_model_builder&>(self.vmBuilder());
}

const kesp_vector_model_builder& trov_shape_model_builder::vmBuilder() const
{
  if (vm_builder_ == nullptr)
  {
    std::cerr << "trov_shape_model_builder::vmBuilder() no model defined." << std::endl;
    std::abort();
  }
  return *vm_builder_;
}

trov_aligner& trov_shape_model_builder::aligner()
{
  const trov_shape_model_builder& self = *this;
  return const_cast<trov_aligner&>(self.aligner());
}

const trov_aligner& trov_shape_model_builder::aligner() const
{
  if (aligner_ == nullptr)
  {
    std::cerr << "trov_shape_model_builder::aligner() no aligner defined." << std::endl;
    std::abort();
  }
  return *aligner_;
}

trov_shape_variant_maker& trov_shape_model_builder::variant_maker()
{
  const trov_shape_model_builder& self = *this;
  return const_cast<trov_shape_variant_maker&>(self.variant_maker());
}

const trov_shape_variant_maker& trov_shape_model_builder::variant_maker() const
{
  if (variant_maker_ == nullptr)
  {
    std::cerr << "trov_shape_model_builder::variant_maker() no variant maker defined." << std::endl;
    std::abort();
  }
  return *variant_maker_;
}

// ---------------------------------------------------------------------------------------------
// Building

void trov_shape_model_builder::aligned_mean(trov_points& mean, const trov_points& ref,
                                            ozb_data_wrapper<vnl_vector<double>>& data)
{
  // The sum takes its length from ref; every shape of data must have that length for the additions
  // below.
  vnl_vector<double> sum(ref.vector().size(), 0.0);
  vnl_vector<double> pose;
  const unsigned n = data.size();
  // Shapes held in an array are aligned on several threads, a window at a time, each thread with
  // an aligner and a work set of its own; the aligned shapes are added up in their order, as the
  // loop on one thread adds them.
  const auto* array = dynamic_cast<const ozb_data_array_wrapper<vnl_vector<double>>*>(&data);
  // Only array-backed data with more than two shapes is split across threads; other wrappers are
  // read in order through reset(), current() and next().
  const unsigned n_threads = array != nullptr && n > 2 ? ozb_thread_count("building") : 1;
  if (n_threads > 1)
  {
    struct worker
    {
      std::unique_ptr<trov_aligner> aligner;
      std::unique_ptr<trov_points> shape;
      vnl_vector<double> pose;
    };
    // At most one worker per shape, each with its own aligner clone and work set, so the alignment
    // calls on different workers share no object.
    std::vector<worker> workers(std::min(n_threads, n));
    for (worker& w : workers)
    {
      w.aligner.reset(aligner_->clone());
      w.shape.reset(mean.clone());
    }
    // Eight shapes per worker in a window: with 4 workers, 32 shapes are aligned before they are
    // summed, so the buffer stays at one window whatever n is.
    const unsigned window = unsigned(8 * workers.size());
    std::vector<vnl_vector<double>> aligned(window);
    const vnl_vector<double>* shapes = array->data();
    for (unsigned first = 0; first < n; first += window)
    {
      // The last window may be short: n = 70 with a window of 32 gives windows of 32, 32 and 6
      // shapes.
      const unsigned count = std::min(window, n - first);
      // k runs over the shapes of the window and w picks the worker whose aligner and work set the
      // call uses.
      ozb_parallel_for(unsigned(workers.size()), count, [&](std::size_t k, unsigned w) {
        worker& wk = workers[w];
        wk.shape->set(shapes[first + k]);
        // An aligner may treat its own reference specially: a copy is given its own.
        const trov_points& wref = &ref == &aligner_->normal() ? wk.aligner->normal() : ref;
        wk.aligner->calcTrans(wk.pose, wref, *wk.shape);
        wk.aligner->applyInvTrans(*wk.shape, wk.pose);
        aligned[k] = wk.shape->vector();
      });
      for (unsigned k = 0; k < count; ++k)
        sum += aligned[k];
    }
  }
  else
  {
    // On one thread mean itself is the work set: each shape is loaded into it, aligned onto ref
    // and added, so its contents are replaced only after the loop.
    data.reset();
    for (unsigned i = 0; i < n; ++i)
    {
      mean.set(data.current());
      aligner_->calcTrans(pose, ref, mean);
      aligner_->applyInvTrans(mean, pose);
      sum += mean.vector();
      data.next();
    }
  }
  // n is never zero here: mean_shape aborts on empty data before calling this.
  sum /= double(n);
  mean.set(sum);
}

void trov_shape_model_builder::mean_shape(trov_points& mean, ozb_data_wrapper<vnl_vector<double>>& data)
{
  // Fetched first, so a missing aligner aborts before the emptiness check.
  trov_aligner& al = aligner();
  if (data.size() == 0)
  {
    std::cerr << "trov_shape_model_builder::mean_shape() No shapes supplied." << std::endl;
    std::abort();
  }
  data.reset();
  mean.set(data.current());
  // The first shape becomes the aligner's reference and the starting estimate of the mean.
  al.setNormal(mean);
  // The normalised first shape fixes position, scale and orientation of every estimate.
  const std::unique_ptr<trov_points> first(al.normal().clone());
  vnl_vector<double> pose;
  // Each pass averages the shapes aligned to the current reference, aligns that average onto the
  // normalised first shape so the estimate keeps its pose, and makes the result the new reference.
  for (int pass = 0; pass < max_mean_passes; ++pass)
  {
    const vnl_vector<double> previous = al.normal().vector();
    aligned_mean(mean, al.normal(), data);
    al.calcAndApplyTrans(pose, mean, *first);
    al.setNormal(mean);
    const vnl_vector<double> change = al.normal().vector() - previous;
    // The change is the two-norm divided by the element count: 100 elements with a norm of 5e-7
    // give 5e-9 and stop the loop. Written negated so that a NaN change also stops it instead of
    // running all 40 passes.
    if (!(change.two_norm() / double(change.size()) > mean_tolerance))
      break;
  }
  // The reference holds the latest normalised estimate whether the loop broke early or ran out of
  // passes; mean gets that same vector.
  mean.set(al.normal().vector());
}

bool trov_shape_model_builder::build_from_shapes(trov_shape_model& model, ozb_data_wrapper<vnl_vector<double>>& data)
{
  const char* who = "trov_shape_model_builder::build_from_shapes()";
  trov_aligner& al = aligner();
  // Both accessors run before the emptiness check, so a builder missing either aborts even on
  // empty data.
  kesp_vector_model_builder& vm_builder = vmBuilder();
  if (data.size() == 0)
    return no_shapes(who);

  return ozb_build_within_memory(who, [&] {
    // A clone of the aligner's reference gives a work set of the right point-set class; mean_shape
    // replaces its contents.
    const std::unique_ptr<trov_points> mean(al.normal().clone());
    mean_shape(*mean, data);
    // Made only after mean_shape, when the aligner's reference is already the normalised mean.
    trov_aligned_shape_data aligned(data, al, *mean);

    // Built aside, so that a build that runs out of memory leaves the caller's model as it was.
    trov_shape_model built;
    const std::unique_ptr<kesp_vector_model> empty(vm_builder.new_model());
    // The built model receives an empty vector model of the builder's kind and the aligner; the
    // vector-model builder then fills built.model() from the mean and the aligned shapes.
    built.set(*empty, al);
    vm_builder.build(built.model(), mean->vector(), aligned);

    // New instances start from the pose of the first training shape.
    aligned.reset();
    built.defaultPose(aligned.pose());
    if (wt_fit_ != nullptr)
      built.set_wt_fit(*wt_fit_);
    // The caller's model changes only here, after every step above has succeeded.
    model = std::move(built);
    return true;
  });
}

bool trov_shape_model_builder::build(trov_shape_model& model, ozb_data_wrapper<vnl_vector<double>>& data)
{
  const char* who = "trov_shape_model_builder::build()";
  // Checked before the variant maker is looked at, so empty data reports under build() and no
  // variants are made.
  if (data.size() == 0)
    return no_shapes(who);
  if (variant_maker_ == nullptr)
    return build_from_shapes(model, data);

  return ozb_build_within_memory(who, [&] {
    // The variants are made around the mean of the training shapes alone.
    const std::unique_ptr<trov_points> mean(aligner().normal().clone());
    mean_shape(*mean, data);
    // Sized to n_variants() before make_variants fills it.
    std::vector<vnl_vector<double>> variants(variant_maker_->n_variants());
    variant_maker_->make_variants(variants, *mean);
    ozb_data_array_wrapper<vnl_vector<double>> variant_data(variants);
    ozb_data_wrapper_mixer<vnl_vector<double>> mixed(data, variant_data);
    std::cout << "trov_shape_model_builder::build() Generated " << variant_data.size() << " variants on mean.\n"
              << "                                  Building from " << mixed.size() << " examples." << std::endl;
    return build_from_shapes(model, mixed);
  });
}

bool trov_shape_model_builder::build_from_vectors(trov_shape_model& model, const vnl_vector<double>* shapes,
                                                  unsigned n)
{
  // With n == 0 this ends in build()'s "No shapes supplied" message and false.
  ozb_data_array_wrapper<vnl_vector<double>> data(shapes, n);
  return build(model, data);
}

bool trov_shape_model_builder::build_from_examples(trov_shape_model& model, trov_marked_images& examples)
{
  const char* who = "trov_shape_model_builder::build_from_examples()";
  return ozb_build_within_memory(who, [&] {
    trov_example_shapes usable;
    // False only when the missing-file policy stopped the reading; the messages are already
    // printed.
    if (!trov_read_example_shapes(usable, examples, who))
      return false;
    if (usable.shapes.empty())
    {
      std::cerr << who << " 0 usable examples; at least 1 is needed. No model built." << std::endl;
      return false;
    }
    // usable lives until build_from_vectors returns, so the pointer to its shapes stays valid for
    // the whole build.
    return build_from_vectors(model, usable.shapes.data(), unsigned(usable.shapes.size()));
  });
}

bool trov_points_coincide(const trov_points& points)
{
  // Fewer than two points never counts as coinciding: a one-point shape is kept, and an empty one
  // is handled by its point count.
  if (points.n_points() < 2)
    return false;
  trov_point lo, hi;
  points.bounds(lo, hi);
  // Equal bounds in every coordinate mean every point is the same; the comparison is exact, so
  // points that differ only by rounding count as distinct.
  return lo.x == hi.x && lo.y == hi.y && lo.z == hi.z && lo.w == hi.w;
}

bool trov_read_example_shapes(trov_example_shapes& r, trov_marked_images& examples, const char* who)
{
  // Cleared first, so nothing from an earlier call survives in r.
  r = trov_example_shapes();
  const int n = examples.size();
  // No examples is no error: true with r empty, which build_from_examples reports as 0 usable
  // examples.
  if (n <= 0)
    return true;

  std::vector<vnl_vector<double>> shapes(n);
  // Counts and flags are kept per example so that the filtering can run after all of them are read
  // and the most common count is known.
  std::vector<int> n_points(n, 0);
  std::vector<bool> coincide(n, false);
  std::vector<std::string> names(n);
  std::map<int, int> frequency;
  try
  {
    examples.reset();
    for (int i = 0; i < n; ++i)
    {
      const trov_points& points = examples.points();
      names[i] = examples.points_file_name();
      n_points[i] = points.n_points();
      coincide[i] = trov_points_coincide(points);
      if (n_points[i] > 0 && !coincide[i])
      {
        shapes[i] = points.vector();
        ++frequency[n_points[i]];
        // The prototype is the first example with points that do not coincide, taken before the
        // wanted count is known, so it may have a count that is later left out.
        if (!r.prototype)
          r.prototype.reset(points.clone());
      }
      // next() only between examples, so the examples end at the last one, not past it.
      if (i + 1 < n)
        examples.next();
    }
  }
  catch (const trov_sm_data_wrapper::missing_file& e)
  {
    std::cerr << who << " The missing-file policy stopped the build at the " << e.what() << ". No model built."
              << std::endl;
    // A stop part-way drops the shapes read so far.
    r = trov_example_shapes();
    return false;
  }

  // The number of points most usable examples have; on a tie, the number met first.
  int wanted = 0;
  // On a tie the earlier count stays because the test is strictly greater: counts 10, 12, 10, 12
  // give both a frequency of 2, and wanted stays 10.
  for (int i = 0; i < n; ++i)
    if (n_points[i] > 0 && !coincide[i] && (wanted == 0 || frequency[n_points[i]] > frequency[wanted]))
      wanted = n_points[i];

  for (int i = 0; i < n; ++i)
  {
    // The checks run in this order, so each left-out example gets exactly one message.
    if (n_points[i] == 0)
      std::cerr << who << " Example " << names[i] << " has no points; left out." << std::endl;
    else if (coincide[i])
      std::cerr << who << " Example " << names[i] << " has all its points at one place; left out." << std::endl;
    else if (n_points[i] != wanted)
      std::cerr << who << " Example " << names[i] << " has " << n_points[i] << " points, not " << wanted
                << "; left out." << std::endl;
    else
    {
      r.indices.push_back(i);
      r.shapes.push_back(shapes[i]);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Name, summary, record

std::string trov_shape_model_builder::is_a() const { return "trov_shape_model_builder"; }

void trov_shape_model_builder::print_summary(std::ostream& os) const
{
  os << '\n';
  os << vsl_indent() << "V.M.Builder: " << vm_builder_ << '\n';
  os << vsl_indent() << "Aligner: " << aligner_ << '\n';
  os << vsl_indent() << "Variant Maker: " << variant_maker_;
}

void trov_shape_model_builder::b_write(vsl_b_ostream& bfs) const
{
  // The version, then the four pointers in the order b_read reads them.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, vm_builder_);
  vsl_b_write(bfs, aligner_);
  vsl_b_write(bfs, variant_maker_);
  vsl_b_write(bfs, wt_fit_);
}

void trov_shape_model_builder::b_read(vsl_b_istream& bfs)
{
  // A version that fails the check leaves the builder unchanged.
  if (!trov_read_version(bfs, "trov_shape_model_builder::b_read() "))
    return;

  // Read into temporaries; the builder changes only when the whole record is sound.
  kesp_vector_model_builder* vm_builder = nullptr;
  trov_aligner* aligner = nullptr;
  trov_shape_variant_maker* variant_maker = nullptr;
  trov_shape_wt_fit* wt_fit = nullptr;
  // Each pointer is handed to an owner straight after its read, so a bad stream further on deletes
  // whatever was read.
  vsl_b_read(bfs, vm_builder);
  std::unique_ptr<kesp_vector_model_builder> vm_builder_owner(vm_builder);
  vsl_b_read(bfs, aligner);
  std::unique_ptr<trov_aligner> aligner_owner(aligner);
  vsl_b_read(bfs, variant_maker);
  std::unique_ptr<trov_shape_variant_maker> variant_maker_owner(variant_maker);
  vsl_b_read(bfs, wt_fit);
  std::unique_ptr<trov_shape_wt_fit> wt_fit_owner(wt_fit);
  // Any failure in the record returns here; the owners delete what was read and the builder stays
  // as it was.
  if (!bfs)
    return;

  // The old objects are replaced only by a record read whole.
  release();
  vm_builder_ = vm_builder_owner.release();
  aligner_ = aligner_owner.release();
  variant_maker_ = variant_maker_owner.release();
  wt_fit_ = wt_fit_owner.release();
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_model_builder& b) { b.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_model_builder& b) { b.b_read(bfs); }

std::ostream& operator<<(std::ostream& os, const trov_shape_model_builder& b)
{
  // The summary is printed one indentation step deeper than the class name, and the step is taken
  // back afterwards.
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

void vsl_print_summary(std::ostream& os, const trov_shape_model_builder& b) { os << b; }
