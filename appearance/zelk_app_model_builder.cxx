/*
 * Collects training examples for one pyramid level and builds from them an appearance model that
 * joins a shape model's parameters with texture parameters. Each example is fitted to the
 * referenced shape model: its parameters go to the shape collector, and the texture sampled at the
 * fitted points goes to the texture builder. build() then makes the texture model, the shape
 * weights and a combined linear model from the two collections, read in step. The shape model must
 * be set, and the owned parts given by set() or b_read(), before examples are added. Assignment
 * and reading first make a complete replacement and then swap it in.
 */
#include "zelk_app_model_builder.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vnl/io/vnl_io_vector.h>
#include <vnl/vnl_matrix.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

#include <kesp_eigen_model_builder.h>
#include <kesp_vector_model.h>
#include <kesp_vector_model_builder.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_data_collector.h>
#include <ozb_memory_data_collector.h>
#include <ozb_out_of_memory.h>
#include <ozb_threads.h>
#include <trov_aligner.h>
#include <trov_points.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>

#include "zelk_app_model.h"
#include "zelk_app_model_data_wrapper.h"
#include "zelk_calc_shape_weights.h"
#include "zelk_linear_texture_fit.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"

namespace
{
// Clones p, or gives null for a null p, so optional owned parts can be copied without a test at
// each call.
template <class T>
T* clone_or_null(const T* p)
{
  return p != nullptr ? p->clone() : nullptr;
}
} // namespace

zelk_app_model_builder::zelk_app_model_builder() = default;

zelk_app_model_builder::zelk_app_model_builder(const zelk_app_model_builder& other)
  : shape_model_(other.shape_model_)
  , texture_builder_(other.texture_builder_)
  , var_prop_(other.var_prop_)
  , point_weights_(other.point_weights_)
  , points_to_weight_(other.points_to_weight_)
{
  // The owned parts are cloned last and taken only once all are made: no destructor runs when a
  // constructor throws, so a clone that cannot have its memory must find nothing to leak.
  std::unique_ptr<kesp_vector_model_builder> combined(clone_or_null(other.combined_builder_));
  std::unique_ptr<zelk_calc_shape_weights> weights(clone_or_null(other.weights_));
  std::unique_ptr<ozb_data_collector> shape_collector(clone_or_null(other.shape_collector_));
  // Releasing cannot throw, so from here on the members own the three clones.
  combined_builder_ = combined.release();
  weights_ = weights.release();
  shape_collector_ = shape_collector.release();
}

zelk_app_model_builder& zelk_app_model_builder::operator=(const zelk_app_model_builder& other)
{
  if (this != &other)
  {
    // If copying other throws, this builder is untouched; its old owned parts are freed by copy's
    // destructor after the swap.
    zelk_app_model_builder copy(other);
    swap(copy);
  }
  return *this;
}

zelk_app_model_builder::~zelk_app_model_builder()
{
  delete combined_builder_;
  delete weights_;
  delete shape_collector_;
}

void zelk_app_model_builder::swap(zelk_app_model_builder& other)
{
  // Pointers are exchanged, not cloned, so ownership of the parts moves with them. The work
  // vectors shape_params_ and texture_ are not swapped.
  std::swap(shape_model_, other.shape_model_);
  std::swap(texture_builder_, other.texture_builder_);
  std::swap(combined_builder_, other.combined_builder_);
  std::swap(weights_, other.weights_);
  std::swap(var_prop_, other.var_prop_);
  std::swap(shape_collector_, other.shape_collector_);
  point_weights_.swap(other.point_weights_);
  points_to_weight_.swap(other.points_to_weight_);
}

void zelk_app_model_builder::set(const zelk_texture_model_builder& texture_builder,
                                 const ozb_data_collector& shape_collector,
                                 const kesp_vector_model_builder& combined_builder,
                                 const zelk_calc_shape_weights& weights)
{
  // Copies first: the arguments may be this builder's own.
  zelk_texture_model_builder new_texture_builder(texture_builder);
  std::unique_ptr<ozb_data_collector> new_collector(shape_collector.clone());
  std::unique_ptr<kesp_vector_model_builder> new_combined(combined_builder.clone());
  std::unique_ptr<zelk_calc_shape_weights> new_weights(weights.clone());
  // The shape model is dropped too, so one must be set again before examples are added or a build
  // runs; shapeModel() aborts otherwise.
  shape_model_ = nullptr;
  // The old parts are freed only after all three clones exist, so a clone that fails above leaves
  // this builder whole.
  delete combined_builder_;
  delete weights_;
  delete shape_collector_;
  std::swap(texture_builder_, new_texture_builder);
  shape_collector_ = new_collector.release();
  combined_builder_ = new_combined.release();
  weights_ = new_weights.release();
  // Point weights and points to weight are cleared, while var_prop_ is left as it was.
  point_weights_.clear();
  points_to_weight_.clear();
}

void zelk_app_model_builder::set_var_prop(double var_prop)
{
  // Only the upper end is capped: 1.7 is stored as 1.0. A negative value passes through and later
  // means the combined builder keeps its own mode choice (see build).
  var_prop_ = var_prop > 1.0 ? 1.0 : var_prop;
}

kesp_vector_model_builder& zelk_app_model_builder::builder()
{
  if (combined_builder_ == nullptr)
  {
    std::cerr << "zelk_app_model_builder::builder() No builder defined." << std::endl;
    std::abort();
  }
  return *combined_builder_;
}

const trov_shape_model& zelk_app_model_builder::shapeModel() const
{
  if (shape_model_ == nullptr)
  {
    std::cerr << "zelk_app_model_builder::shapeModel() No model defined." << std::endl;
    std::abort();
  }
  return *shape_model_;
}

ozb_data_collector& zelk_app_model_builder::shapeCollector()
{
  if (shape_collector_ == nullptr)
  {
    std::cerr << "zelk_app_model_builder::shapeCollector() No collector defined." << std::endl;
    std::abort();
  }
  return *shape_collector_;
}

bool zelk_app_model_builder::can_build(int n_points, std::string& why) const
{
  // The checks run in a fixed order and only the first failure is reported. why stays empty on
  // success, so its emptiness is the result.
  why.clear();
  if (!texture_builder_.has_region())
    why = "its texture builder has no region";
  else if (texture_builder_.region().sampler() == nullptr)
    why = "its texture region has no sampler";
  else if (!texture_builder_.has_collector())
    why = "its texture builder has no collector";
  else if (shape_collector_ == nullptr)
    why = "it has no shape collector";
  else if (combined_builder_ == nullptr)
    why = "it has no combined-model builder";
  else if (weights_ == nullptr)
    why = "it has no weight calculator";
  else if (n_points >= 0)
  {
    // Any index beyond the shapes fails at once: with n_points 68, a point 70 to weight gives
    // "point 70 is to be weighted, the shapes have 68 points".
    for (const unsigned i : points_to_weight_)
      if (i >= unsigned(n_points))
      {
        why = "point " + std::to_string(i) + " is to be weighted, the shapes have " + std::to_string(n_points) +
              " points";
        return false;
      }
    // Explicit point weights are checked only when no points to weight are set, since
    // update_point_weights otherwise remakes them for the shapes. For example, 10 weights for
    // 68-point shapes are refused.
    if (points_to_weight_.empty() && !point_weights_.empty() && point_weights_.size() != unsigned(n_points))
      why = std::to_string(point_weights_.size()) + " point weights, the shapes have " + std::to_string(n_points) +
            " points";
  }
  return why.empty();
}

void zelk_app_model_builder::clear()
{
  // Only the samples are dropped; the parts, shape model and weights stay, so collecting can start
  // again at once. shapeCollector() aborts when there is no collector.
  texture_builder_.clear();
  shapeCollector().clear();
}

void zelk_app_model_builder::set_n_samples(int n)
{
  texture_builder_.set_n_samples(n);
}

void zelk_app_model_builder::update_point_weights(unsigned n_points)
{
  // Made from the points to weight for the shapes at hand, never passed on with another length.
  if (points_to_weight_.empty() || point_weights_.size() == n_points)
    return;
  // With no points to weight, explicit weights are used as given. Otherwise, with points {3, 7}
  // and n_points 10, the vector becomes 1 at indices 3 and 7 and 0 elsewhere. Weights already
  // sized for n_points are kept as they are.
  point_weights_.set_size(n_points);
  point_weights_.fill(0.0);
  for (const unsigned i : points_to_weight_)
  {
    // An index outside the shapes has no weight slot; the builder aborts instead of fitting.
    if (i >= n_points)
    {
      std::cerr << "zelk_app_model_builder::add_example() Point " << i << " is to be weighted, the shapes have "
                << n_points << " points." << std::endl;
      std::abort();
    }
    point_weights_[i] = 1.0;
  }
}

namespace
{
//: Fits inst to points with 5 iterations, weighted when there are weights.
void fit_shape(trov_shape_model_instance& inst, const trov_points& points, const vnl_vector<double>& weights)
{
  // An empty weight vector means neither points to weight nor explicit weights, so a plain fit is
  // done.
  if (weights.empty())
    inst.fitToPoints(points, 5);
  else
    inst.fitToPointsLikely(points, weights, 5);
}
} // namespace

namespace
{
//: The texture parameters of every recorded texture, fitted by the texture model of model as
// zelk_app_model_data_wrapper fits them (3 iterations from the mean), in blocks on several threads;
// false when the textures are not held in memory or the fit in blocks does not serve the model.
bool fit_recorded_textures(std::vector<vnl_vector<double>>& params, const ozb_data_collector& textures,
                           const zelk_app_model& model)
{
  // Only a collector that holds its samples in memory can be fitted in blocks. For any other
  // collector type this gives false, and build falls back to the wrapper that fits on the fly.
  const ozb_memory_data_collector* held = dynamic_cast<const ozb_memory_data_collector*>(&textures);
  return held != nullptr && zelk_linear_texture_fit::fit_all(params, held->samples(),
                                                             model.texture_model().shape_model(), 3,
                                                             ozb_thread_count("building"));
}
} // namespace

void zelk_app_model_builder::sample_example(vnl_vector<double>& shape_params, vnl_vector<double>& texture,
                                            const fenk_image_pyramid& pyramid, const trov_points& points)
{
  // A fresh instance is made on each call, so the fit of an earlier example does not carry over.
  trov_shape_model_instance inst(shapeModel());
  // The point weights are brought to this example's length before the fit uses them.
  update_point_weights(unsigned(points.n_points()));
  fit_shape(inst, points, point_weights_);
  shape_params = inst.params();
  // The texture is sampled at the fitted model points, not at the points given.
  texture_builder_.sample(texture, pyramid, inst.points());
}

void zelk_app_model_builder::record_example(const vnl_vector<double>& shape_params, const vnl_vector<double>& texture)
{
  ozb_data_collector& shapes = shapeCollector();
  texture_builder_.collector();
  // Shape and texture are recorded as a pair, keeping both collections the same length and in the
  // same order; build compares their sizes and pairs them by position.
  shapes.record(shape_params);
  texture_builder_.record(texture);
}

void zelk_app_model_builder::add_example(const fenk_image_pyramid& pyramid, const trov_points& points)
{
  // The member work vectors are reused, so each example does not make new vectors.
  sample_example(shape_params_, texture_, pyramid, points);
  record_example(shape_params_, texture_);
}

void zelk_app_model_builder::add_example(const fenk_image& image, const trov_points& points)
{
  // The same steps as sample_example, but the texture is sampled on a single image.
  trov_shape_model_instance inst(shapeModel());
  update_point_weights(unsigned(points.n_points()));
  fit_shape(inst, points, point_weights_);
  shape_params_ = inst.params();
  texture_builder_.sample(texture_, image, inst.points());
  record_example(shape_params_, texture_);
}

bool zelk_app_model_builder::build(zelk_app_model& target)
{
  const char* who = "zelk_app_model_builder::build()";
  // These three abort when missing; only a missing weight calculator is reported with false.
  const trov_shape_model& shape_model = shapeModel();
  kesp_vector_model_builder& combined = builder();
  ozb_data_collector& shapes = shapeCollector();
  if (weights_ == nullptr)
  {
    std::cerr << who << " No weight calculator defined." << std::endl;
    return false;
  }

  // Built aside, so that a build that fails leaves the caller's model as it was.
  auto build_model = [&](zelk_app_model& model) -> bool {
    // w receives one weight per shape parameter from the weight calculator.
    const int ns = shape_model.n_params();
    vnl_vector<double> w(static_cast<unsigned>(ns));

    // The texture model comes first because the region, the weights and the texture parameter
    // count below all come from it.
    if (!texture_builder_.build(model.texture_model()))
      return false;
    zelk_region_to_sample& region = model.texture_model().region();

    // The scale of the region's frame: that of the pose that fits the shape model to its points.
    trov_shape_model_instance inst(shape_model);
    inst.fitToPoints(region.controlPts(), 5);
    region.set_scale(inst.aligner().scale(inst.pose()));

    if (!weights_->calcWeights(w, shape_model, model.texture_model()))
    {
      std::cerr << who << " No shape weights; no model built." << std::endl;
      return false;
    }
    // model.set is given the shape model, the weights and a fresh empty combined model from the
    // builder; combined.build below fills model.model().
    const std::unique_ptr<kesp_vector_model> empty(combined.new_model());
    model.set(shape_model, *empty, w);

    ozb_data_wrapper<vnl_vector<double>>& textures = texture_builder_.collector().data_wrapper();
    const int n = int(textures.size());
    // With n examples there are at most n-1 independent directions, and half the region's pixel
    // count also caps the modes. For example, 30 examples and 200 pixels give min(29, 100) = 29,
    // lowered further when the builder's own maximum is smaller.
    int max_modes = std::min(n - 1, int(region.n_pixels()) / 2);
    if (combined.max_modes() < max_modes)
      max_modes = combined.max_modes();
    // A negative var_prop_ leaves the builder's own mode choice untouched.
    if (var_prop_ >= 0.0)
      combined.set_mode_choice(0, max_modes, var_prop_);

    // The combined vectors: made once, here, when the textures can be fitted in blocks; else made on
    // the fly, each time the builder walks them.
    std::vector<vnl_vector<double>> texture_params;
    std::vector<vnl_vector<double>> combined_vectors;
    std::unique_ptr<ozb_data_wrapper<vnl_vector<double>>> joined;
    ozb_data_wrapper<vnl_vector<double>>& shape_data = shapes.data_wrapper();
    // Sizes that differ skip the block fit and reach the wrapper, whose constructor aborts on the
    // mismatch.
    if (shape_data.size() == textures.size() &&
        fit_recorded_textures(texture_params, texture_builder_.collector(), model))
    {
      combined_vectors.resize(texture_params.size());
      // The shape wrapper is reset to its first vector and then advanced before each later one, so
      // index i pairs the i-th shape with the i-th texture fit.
      shape_data.reset();
      for (std::size_t i = 0; i < texture_params.size(); ++i)
      {
        if (i > 0)
          shape_data.next();
        model.combined_vector(combined_vectors[i], shape_data.current(), texture_params[i]);
      }
      // Swapping with an empty vector frees the texture parameters once they have been joined into
      // the combined vectors.
      std::vector<vnl_vector<double>>().swap(texture_params);
      joined.reset(new ozb_data_array_wrapper<vnl_vector<double>>(combined_vectors));
    }
    else
      joined.reset(new zelk_app_model_data_wrapper(shape_data, textures, model));
    // D is the combined vector length: shape parameters first, then texture parameters, the order
    // in which S is filled below.
    const unsigned D = unsigned(ns + model.texture_model().n_params());
    kesp_eigen_model_builder* eigen = dynamic_cast<kesp_eigen_model_builder*>(&combined);
    // Enough examples, or any builder other than the eigen one, take the ordinary build. Only an
    // eigen builder with n <= ns takes the path with an extra covariance.
    if (n > ns || combined.is_a() != "kesp_eigen_model_builder")
    {
      // An extra covariance an earlier build with fewer examples left belongs to that build's data.
      if (eigen != nullptr)
        eigen->setExtraCovar(vnl_matrix<double>());
      // The builder's own maximum is restored after the build, also when the build throws, so this
      // data's limit does not carry over.
      const int saved = combined.max_modes();
      combined.set_max_modes(max_modes);
      try
      {
        combined.build(model.model(), *joined);
      }
      catch (...)
      {
        combined.set_max_modes(saved);
        throw;
      }
      combined.set_max_modes(saved);
      return true;
    }

    // No more examples than shape parameters: an extra covariance, in proportion to the examples
    // missing, stands in for the variation they would have shown.
    const double f = double(ns - n) / double(ns);
    vnl_matrix<double> S(D, D, 0.0);
    const vnl_vector<double>& v = shape_model.mode_variances();
    for (unsigned i = 0; i < unsigned(ns); ++i)
      S(i, i) = w[i] * w[i] * v[i] * f;
    const vnl_vector<double>& t = model.texture_model().param_variances();
    // Texture entries follow the shape entries on the diagonal, scaled by f but without weights.
    for (unsigned j = 0; j + unsigned(ns) < D; ++j)
      S(ns + j, ns + j) = f * t[j];
    // Unlike the other path, the covariance and the lowered maximum stay on the builder; a later
    // build with more examples clears the covariance at the reset above.
    eigen->setExtraCovar(S);
    if (var_prop_ >= 0.0)
      eigen->set_mode_choice(0, max_modes, var_prop_);
    eigen->set_max_modes(max_modes);
    eigen->build(model.model(), *joined);
    return true;
  };
  return ozb_build_within_memory(who, [&] {
    zelk_app_model built;
    if (!build_model(built))
      return false;
    // target is assigned only after build_model succeeds, by moving in the model built aside.
    target = std::move(built);
    return true;
  });
}

std::string zelk_app_model_builder::is_a() const
{
  return "zelk_app_model_builder";
}

void zelk_app_model_builder::print_summary(std::ostream& os) const
{
  os << '\n'
     << vsl_indent() << "Var.Prop: " << var_prop_ << '\n'
     << vsl_indent() << "Texture Builder : " << texture_builder_ << '\n'
     << vsl_indent() << "Shape Collector : " << static_cast<const ozb_data_collector_base*>(shape_collector_) << '\n'
     << vsl_indent() << "Combined Builder: " << combined_builder_ << '\n'
     << vsl_indent() << "Weight Calculator: " << weights_ << '\n'
     << vsl_indent() << "Point Weights Defined " << point_weights_.size() << '\n'
     << vsl_indent() << "Points to weight: ";
  // With no points to weight "All equal" is printed, and the loop below prints nothing.
  if (points_to_weight_.empty())
    os << "All equal";
  for (const unsigned i : points_to_weight_)
    os << i << ' ';
}

void zelk_app_model_builder::b_write(vsl_b_ostream& bfs) const
{
  // This field order is the record order that b_read follows.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, texture_builder_);
  vsl_b_write(bfs, static_cast<const ozb_data_collector_base*>(shape_collector_));
  vsl_b_write(bfs, combined_builder_);
  vsl_b_write(bfs, weights_);
  vsl_b_write(bfs, var_prop_);
  vsl_b_write(bfs, point_weights_);
  vsl_b_write(bfs, points_to_weight_);
}

void zelk_app_model_builder::b_read(vsl_b_istream& bfs)
{
  // A version of 0 means the version was refused; returning here leaves this builder unchanged.
  const short version = trov_read_version(bfs, "zelk_app_model_builder::b_read() ", 2);
  if (version == 0)
    return;

  // Read into a builder of its own; this one changes only when the whole record is sound.
  zelk_app_model_builder read;
  read.texture_builder_.b_read(bfs);
  // The polymorphic reads create objects owned by read, which frees them if the record fails
  // before the swap.
  vsl_b_read(bfs, read.shape_collector_);
  vsl_b_read(bfs, read.combined_builder_);
  vsl_b_read(bfs, read.weights_);
  vsl_b_read(bfs, read.var_prop_);
  // Version 1 records end after var prop, so point weights and points to weight stay empty.
  if (version == 2)
  {
    vsl_b_read(bfs, read.point_weights_);
    vsl_b_read(bfs, read.points_to_weight_);
  }
  if (!bfs)
    return;
  // read has no shape model, so after the swap this builder refers to none.
  swap(read);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_app_model_builder& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_app_model_builder& b)
{
  b.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const zelk_app_model_builder& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_app_model_builder* b)
{
  if (b)
    return os << *b;
  return os << vsl_indent() << "No zelk_app_model_builder defined.";
}

void vsl_print_summary(std::ostream& os, const zelk_app_model_builder& b)
{
  os << b;
}
