/*
 * Ties a texture model to one fitted texture. It keeps the model's address, an instance of the
 * model's texture shape model, and an owned sampler made by the model's region. Sampling methods
 * turn an image into the texture buffer and then fit or align it. Reconstruct methods turn a
 * texture vector back into an image through the sampler. set_model must run before sampling or
 * reconstructing, and the bound model must outlive the instance.
 */
#include "zelk_texture_model_instance.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <trov_aligner.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>

#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"
#include "zelk_texture_model.h"
#include "zelk_vector_normaliser.h"

namespace
{

//: "(" then the elements separated by "," then ")".
void print_params(std::ostream& os, const vnl_vector<double>& v)
{
  os << '(';
  for (std::size_t i = 0; i < v.size(); ++i)
  {
    if (i > 0)
      os << ',';
    os << v[i];
  }
  os << ')';
}

//: texture := the instance's texture in the normaliser's frame (the model frame or the image
// frame), normalised by it.
void set_normalised(trov_points_1d& texture, const trov_shape_model_instance& inst,
                    const zelk_vector_normaliser& normaliser)
{
  // A model-frame normaliser gets the texture before the pose is applied; otherwise it gets the
  // posed texture.
  if (normaliser.in_model_frame())
    texture.set(inst.model_points().vector());
  else
    texture.set(inst.points().vector());
  normaliser.apply(texture.vector());
}

} // namespace

zelk_texture_model_instance::zelk_texture_model_instance() = default;

zelk_texture_model_instance::zelk_texture_model_instance(const zelk_texture_model& model)
{
  set_model(model);
}

// Delegates to operator=, which builds every part aside, so nothing leaks if a copy fails part
// way.
zelk_texture_model_instance::zelk_texture_model_instance(const zelk_texture_model_instance& other)
{
  *this = other;
}

zelk_texture_model_instance& zelk_texture_model_instance::operator=(const zelk_texture_model_instance& other)
{
  if (this == &other)
    return *this;
  // Everything is copied first and taken over only once all of it is made: an assignment that
  // runs out of memory leaves this instance as it was, and the copy constructor, which comes here
  // and would run no destructor, leaks nothing.
  std::unique_ptr<zelk_region_sampler> s(other.sampler_ ? other.sampler_->clone() : nullptr);
  trov_shape_model_instance si(other.shape_inst_);
  zelk_linear_texture_fit mode_fit(other.mode_fit_);
  shape_inst_.swap(si);
  std::swap(mode_fit_, mode_fit);
  // Only the model's address is copied: both instances then refer to the same model.
  model_ = other.model_;
  delete sampler_;
  sampler_ = s.release();
  return *this;
}

zelk_texture_model_instance::~zelk_texture_model_instance()
{
  delete sampler_;
}

// Exchanges pointers and members without allocating, so nothing here can fail part way.
void zelk_texture_model_instance::swap(zelk_texture_model_instance& other) noexcept
{
  std::swap(model_, other.model_);
  shape_inst_.swap(other.shape_inst_);
  std::swap(sampler_, other.sampler_);
  std::swap(mode_fit_, other.mode_fit_);
}

void zelk_texture_model_instance::set_model(const zelk_texture_model& model)
{
  // The new texture shape instance and sampler are made aside and taken over once both are made:
  // a binding that runs out of memory leaves the instance as it was.
  trov_shape_model_instance si;
  // A pose kept from a model whose aligner has another number of pose parameters would not fit
  // this one: start afresh, from the model's default pose and mean.
  const trov_shape_model& sm = model.shape_model();
  // The previous pose is kept unless the model has an aligner and a non-empty pose of the wrong
  // size. Example: a kept pose of 2 elements with an aligner of 4 pose parameters makes si start
  // from a default instance instead.
  if (!(sm.has_aligner() && !shape_inst_.pose().empty() &&
        static_cast<int>(shape_inst_.pose().size()) != sm.aligner().nTransParams()))
    si = shape_inst_;
  si.set_model(sm);
  // Parameters kept from another model would not fit this one: start from its mean instead.
  const int n = model.n_params();
  // Example: 5 kept parameters against a model with 3 give a zero vector of 3, the model's mean.
  if (static_cast<int>(si.params().size()) != n)
    si.set_params(vnl_vector<double>(n, 0.0));
  // region() aborts when the model has none; the sampler is made before anything is swapped in.
  std::unique_ptr<zelk_region_sampler> s(model.region().new_sampler());
  shape_inst_.swap(si);
  // The address of model is kept, not a copy.
  model_ = &model;
  delete sampler_;
  sampler_ = s.release();
}

const zelk_texture_model& zelk_texture_model_instance::model() const
{
  if (!model_)
  {
    std::cerr << "zelk_texture_model_instance::model() No model defined." << std::endl;
    std::abort();
  }
  return *model_;
}

// The model is checked before the sampler, so an unbound instance gets the "No model defined."
// message.
zelk_region_sampler& zelk_texture_model_instance::sampler()
{
  if (!model_)
  {
    std::cerr << "zelk_texture_model_instance::sampler() No model defined." << std::endl;
    std::abort();
  }
  if (!sampler_)
  {
    std::cerr << "zelk_texture_model_instance::sampler() No sampler defined." << std::endl;
    std::abort();
  }
  return *sampler_;
}

void zelk_texture_model_instance::sample_and_fit(const fenk_image& image, const trov_points& points)
{
  zelk_region_sampler& s = sampler();
  s.sample(texture_.vector(), image, points);
  // The instance is reset before each fit so that one fit does not start from the previous one.
  shape_inst_.reset();
  // The linear mode fit is used when it applies to the instance; otherwise the general fit to
  // points.
  if (zelk_linear_texture_fit::applies(shape_inst_))
    mode_fit_.fit(shape_inst_, texture_, 2);
  else
    shape_inst_.fitToPoints(texture_, 2);
}

void zelk_texture_model_instance::sample_normalised(trov_points_1d& out, const fenk_image& image,
                                                    const trov_points& points)
{
  sampler().sample(out.vector(), image, points);
  // The current pose is undone on the sample without refitting, giving a model-frame texture.
  shape_inst_.aligner().applyInvTrans(out, shape_inst_.pose());
}

void zelk_texture_model_instance::sample_residual(vnl_vector<double>& r, const fenk_image& image,
                                                  const trov_points& points)
{
  sampler().sample(texture_.vector(), image, points);
  shape_inst_.reset();
  shape_inst_.fitToPoints(texture_, 1);
  // The residual is the aligned target minus the model-frame texture, element by element.
  r = shape_inst_.aligned_target().vector();
  r -= shape_inst_.model_points().vector();
}

void zelk_texture_model_instance::residual(vnl_vector<double>& r, const vnl_vector<double>& texture)
{
  // The texture given overwrites the instance's texture buffer before the fit.
  texture_.set(texture);
  shape_inst_.reset();
  shape_inst_.fitToPoints(texture_, 1);
  r = shape_inst_.aligned_target().vector();
  r -= shape_inst_.model_points().vector();
}

void zelk_texture_model_instance::sample_and_align_to_normal(trov_points_1d& out, const fenk_image& image,
                                                             const trov_points& points)
{
  sampler().sample(out.vector(), image, points);
  const trov_aligner& aligner = shape_inst_.aligner();
  // The pose between the aligner's normal points and the sample is undone on out and becomes the
  // instance's pose; the parameters are not refitted.
  aligner.calcTrans(work_pose_, aligner.normal(), out);
  aligner.applyInvTrans(out, work_pose_);
  shape_inst_.pose(work_pose_);
}

void zelk_texture_model_instance::sample_and_align_to_model(trov_points_1d& out, const fenk_image& image,
                                                            const trov_points& points)
{
  sampler().sample(out.vector(), image, points);
  const trov_aligner& aligner = shape_inst_.aligner();
  // As the previous method, but against the instance's current posed texture instead of the
  // aligner's normal points.
  aligner.calcTrans(work_pose_, shape_inst_.points(), out);
  aligner.applyInvTrans(out, work_pose_);
  shape_inst_.pose(work_pose_);
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const trov_points& points)
{
  zelk_region_sampler& s = sampler();
  // Draws the current posed texture of the instance into image.
  s.reconstruct(image, shape_inst_.points().vector(), points);
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const vnl_vector<double>& b_t,
                                              const vnl_vector<double>& pose, const trov_points& points)
{
  zelk_region_sampler& s = sampler();
  // Parameters and pose are set first, so the instance's texture is rebuilt from them before
  // drawing.
  shape_inst_.set_params(b_t);
  shape_inst_.pose(pose);
  s.reconstruct(image, shape_inst_.points().vector(), points);
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const vnl_vector<double>& b_t,
                                              const vnl_vector<double>& pose)
{
  zelk_region_sampler& s = sampler();
  shape_inst_.set_params(b_t);
  shape_inst_.pose(pose);
  s.reconstructDefault(image, shape_inst_.points().vector());
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const zelk_vector_normaliser& normaliser,
                                              const trov_points& points)
{
  zelk_region_sampler& s = sampler();
  // Overwrites the instance's texture buffer with the normalised texture.
  set_normalised(texture_, shape_inst_, normaliser);
  s.reconstruct(image, texture_.vector(), points);
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const zelk_vector_normaliser& normaliser)
{
  zelk_region_sampler& s = sampler();
  set_normalised(texture_, shape_inst_, normaliser);
  s.reconstructDefault(image, texture_.vector());
}

// texture_ := model-frame texture + increment. A size mismatch aborts, and the message names
// reconstruct because only the reconstruct methods call this.
void zelk_texture_model_instance::build_incremented(const vnl_vector<double>& increment)
{
  const vnl_vector<double>& m = shape_inst_.model_points().vector();
  if (increment.size() != m.size())
  {
    std::cerr << "zelk_texture_model_instance::reconstruct() Increment has " << increment.size()
              << " elements, the texture " << m.size() << '.' << std::endl;
    std::abort();
  }
  texture_.set(m);
  texture_.vector() += increment;
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const vnl_vector<double>& increment,
                                              const zelk_vector_normaliser& normaliser, const trov_points& points)
{
  zelk_region_sampler& s = sampler();
  build_incremented(increment);
  // A model-frame normaliser works on the unposed texture; otherwise the pose is applied before
  // normalising.
  if (!normaliser.in_model_frame())
    shape_inst_.aligner().applyTrans(texture_, shape_inst_.pose());
  normaliser.apply(texture_.vector());
  s.reconstruct(image, texture_.vector(), points);
}

void zelk_texture_model_instance::reconstruct(fenk_image& image, const vnl_vector<double>& increment,
                                              const trov_points& points)
{
  zelk_region_sampler& s = sampler();
  build_incremented(increment);
  // The pose is always applied here, so the image gets the posed texture.
  shape_inst_.aligner().applyTrans(texture_, shape_inst_.pose());
  s.reconstruct(image, texture_.vector(), points);
}

std::string zelk_texture_model_instance::is_a() const
{
  return "zelk_texture_model_instance";
}

void zelk_texture_model_instance::print_summary(std::ostream& os) const
{
  os << '\n' << vsl_indent() << "Params: ";
  print_params(os, shape_inst_.params());
  os << '\n' << vsl_indent() << "Transform: ";
  print_params(os, shape_inst_.pose());
  // The sampler is printed as a pointer, which also covers an instance without one.
  os << '\n' << vsl_indent() << static_cast<const zelk_region_sampler*>(sampler_);
}

void zelk_texture_model_instance::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, is_a());
  vsl_b_write(bfs, version_no());
  shape_inst_.b_write(bfs);
  // The model is not written; b_read rebinds the read parts to whatever model this instance
  // already holds.
  vsl_b_write(bfs, static_cast<const zelk_region_sampler*>(sampler_));
}

void zelk_texture_model_instance::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_named_version(bfs, is_a(), "DerivedClass::load : ", "zelk_texture_model_instance::b_read() "))
    return;

  // Read into temporaries, bound to the model there and taken over at the end: a record that
  // fails, or a read that runs out of memory, leaves the instance as it was.
  trov_shape_model_instance si;
  si.b_read(bfs);
  // The sampler is owned as soon as it is read.
  zelk_region_sampler* p = nullptr;
  vsl_b_read(bfs, p);
  // The sampler is owned at once, so each early return below frees it.
  std::unique_ptr<zelk_region_sampler> s(p);
  if (!bfs)
    return;
  // Example: a pose of 2 elements read against an aligner with 4 pose parameters is rejected. An
  // empty pose, or no aligner, passes.
  if (model_ && model_->shape_model().has_aligner() && !si.pose().empty() &&
      static_cast<int>(si.pose().size()) != model_->shape_model().aligner().nTransParams())
  {
    std::cerr << "I/O ERROR: zelk_texture_model_instance::b_read(vsl_b_istream&)\n"
              << "           The pose read has " << si.pose().size() << " elements, the model's aligner needs "
              << model_->shape_model().aligner().nTransParams() << '\n';
    // Sets the stream state to bad, so callers see the rejection as a failed read.
    bfs.is().clear(std::ios::badbit);
    return;
  }
  // Without a model the read parts are taken over as they are, bound to nothing.
  if (model_)
  {
    // Bind the read parts to the model again (the read parameters and pose are kept).
    si.set_model(model_->shape_model());
    if (s && model_->has_region())
      s->set_region(const_cast<zelk_region_to_sample*>(&model_->region()));
  }
  shape_inst_.swap(si);
  delete sampler_;
  sampler_ = s.release();
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_texture_model_instance& inst)
{
  inst.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_texture_model_instance& inst)
{
  inst.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const zelk_texture_model_instance& inst)
{
  os << inst.is_a() << ": ";
  vsl_indent_inc(os);
  inst.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_texture_model_instance* inst)
{
  if (inst)
    return os << *inst;
  return os << "No zelk_texture_model_instance defined.";
}

void vsl_print_summary(std::ostream& os, const zelk_texture_model_instance& inst)
{
  os << inst;
}
