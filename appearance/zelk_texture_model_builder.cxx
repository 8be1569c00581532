/*
 * Gathers texture samples and builds a zelk_texture_model from them. set must come first: it
 * installs clones of a region and a data collector and the texture shape builder. Each add_example
 * samples into the reused sample_ buffer through a sampler made by the region, then records it in
 * the collector. build passes all recorded vectors to the shape builder. Copying, assignment and
 * b_read all make the new parts first and take them over last, so a failure leaves the builder
 * unchanged.
 */
#include "zelk_texture_model_builder.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <fenk_image_pyramid.h>
#include <kesp_vector_model_builder.h>
#include <ozb_data_collector.h>
#include <ozb_out_of_memory.h>
#include <trov_points.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>

#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"
#include "zelk_texture_model.h"

namespace
{
// Copies a polymorphic part by clone, passing null through.
template <class T>
T* clone_or_null(const T* p)
{
  return p != nullptr ? p->clone() : nullptr;
}
} // namespace

zelk_texture_model_builder::zelk_texture_model_builder() = default;

zelk_texture_model_builder::zelk_texture_model_builder(const zelk_texture_model_builder& other)
  : shape_builder_(other.shape_builder_)
  , control_point_scale_(other.control_point_scale_)
  , var_prop_(other.var_prop_)
{
  // The owned parts are cloned together and taken only once both are made: no destructor runs
  // when a constructor throws, so a clone that cannot have its memory must find nothing to leak.
  std::unique_ptr<zelk_region_to_sample> region(clone_or_null(other.region_));
  std::unique_ptr<ozb_data_collector> collector(clone_or_null(other.collector_));
  region_ = region.release();
  collector_ = collector.release();
}

// Copy-and-swap: the copy is finished before anything here changes, and the old parts go with the
// copy's destructor.
zelk_texture_model_builder& zelk_texture_model_builder::operator=(const zelk_texture_model_builder& other)
{
  if (this != &other)
  {
    zelk_texture_model_builder copy(other);
    swap(copy);
  }
  return *this;
}

zelk_texture_model_builder::~zelk_texture_model_builder()
{
  delete region_;
  delete collector_;
}

// sample_ is not swapped, so each builder keeps its own scratch buffer.
void zelk_texture_model_builder::swap(zelk_texture_model_builder& other)
{
  std::swap(shape_builder_, other.shape_builder_);
  std::swap(region_, other.region_);
  std::swap(collector_, other.collector_);
  std::swap(control_point_scale_, other.control_point_scale_);
  std::swap(var_prop_, other.var_prop_);
}

void zelk_texture_model_builder::set(const kesp_vector_model_builder& vm_builder, const trov_aligner& aligner,
                                     const zelk_region_to_sample& region, const ozb_data_collector& collector)
{
  // Clones first: the arguments may be this builder's own.
  std::unique_ptr<zelk_region_to_sample> new_region(region.clone());
  std::unique_ptr<ozb_data_collector> new_collector(collector.clone());
  // The scale is taken from the new clone before any member changes, so aborting on a region
  // without control points leaves the builder as it was.
  const double scale = new_region->controlPts().scale();
  shape_builder_.set(vm_builder, aligner);
  delete region_;
  delete collector_;
  region_ = new_region.release();
  collector_ = new_collector.release();
  control_point_scale_ = scale;
  // The cloned collector may carry samples; clearing it makes every build use only examples added
  // after set.
  collector_->clear();
}

void zelk_texture_model_builder::set_var_prop(double var_prop)
{
  // Example: 1.5 is stored as 1.0; -1 stays -1, which build reads as leaving the vector-model
  // builder's own mode choice.
  var_prop_ = var_prop > 1.0 ? 1.0 : var_prop;
}

// The non-const accessor goes through the const one so both share the null check and abort.
zelk_region_to_sample& zelk_texture_model_builder::region()
{
  const zelk_texture_model_builder& self = *this;
  return const_cast<zelk_region_to_sample&>(self.region());
}

const zelk_region_to_sample& zelk_texture_model_builder::region() const
{
  if (region_ == nullptr)
  {
    std::cerr << "zelk_texture_model_builder::region() No object defined." << std::endl;
    std::abort();
  }
  return *region_;
}

ozb_data_collector& zelk_texture_model_builder::collector()
{
  const zelk_texture_model_builder& self = *this;
  return const_cast<ozb_data_collector&>(self.collector());
}

const ozb_data_collector& zelk_texture_model_builder::collector() const
{
  if (collector_ == nullptr)
  {
    std::cerr << "zelk_texture_model_builder::collector() None available." << std::endl;
    std::abort();
  }
  return *collector_;
}

void zelk_texture_model_builder::clear()
{
  collector().clear();
}

void zelk_texture_model_builder::set_n_samples(int n)
{
  collector().set_n_samples(n);
}

void zelk_texture_model_builder::sample(vnl_vector<double>& texture, const fenk_image& image,
                                        const trov_points& points) const
{
  // A fresh sampler is made for each call and freed by the unique_ptr, also when sampling throws.
  const std::unique_ptr<zelk_region_sampler> sampler(region().new_sampler());
  if (!sampler)
  {
    std::cerr << "zelk_texture_model_builder::sample() The region has no sampler." << std::endl;
    std::abort();
  }
  sampler->sample(texture, image, points);
}

void zelk_texture_model_builder::sample(vnl_vector<double>& texture, const fenk_image_pyramid& pyramid,
                                        const trov_points& points) const
{
  // The region picks the pyramid level for these points; that level's image is then sampled as a
  // single image.
  sample(texture, pyramid(region().image_level(points, pyramid)), points);
}

void zelk_texture_model_builder::record(const vnl_vector<double>& texture)
{
  collector().record(texture);
}

void zelk_texture_model_builder::add_example(const fenk_image& image, const trov_points& points)
{
  // Called only for its check: a builder without a collector aborts before any sampling work.
  collector();
  sample(sample_, image, points);
  record(sample_);
}

void zelk_texture_model_builder::add_example(const fenk_image_pyramid& pyramid, const trov_points& points)
{
  collector();
  sample(sample_, pyramid, points);
  record(sample_);
}

bool zelk_texture_model_builder::build(zelk_texture_model& model)
{
  const char* who = "zelk_texture_model_builder::build()";
  // Both accessors abort when their part is missing, so that happens before any build work starts.
  ozb_data_wrapper<vnl_vector<double>>& data = collector().data_wrapper();
  const zelk_region_to_sample& R = region();
  return ozb_build_within_memory(who, [&] {
    // Built aside, so that a build that fails leaves the caller's model as it was.
    zelk_texture_model built;
    // The model gets a clone of the region and an empty texture shape model, which the shape
    // builder fills below.
    built.set(trov_shape_model(), R);
    if (var_prop_ >= 0.0)
      shape_builder_.vmBuilder().set_mode_choice(0, int(data.size()), var_prop_);
    if (!shape_builder_.build(built.shape_model(), data))
    {
      std::cerr << who << " No texture model built." << std::endl;
      return false;
    }
    // The caller's model is replaced only on success; a failed build returns before this line.
    model = std::move(built);
    return true;
  });
}

std::string zelk_texture_model_builder::is_a() const
{
  return "zelk_texture_model_builder";
}

void zelk_texture_model_builder::print_summary(std::ostream& os) const
{
  os << '\n'
     << vsl_indent() << "Var.Prop: " << var_prop_ << '\n'
     << vsl_indent() << "Model: " << shape_builder_ << '\n'
     << vsl_indent() << "Region: " << region_ << '\n';
}

void zelk_texture_model_builder::b_write(vsl_b_ostream& bfs) const
{
  // Name, version, shape builder, region, collector, scale, var prop: the order b_read reads them
  // in.
  vsl_b_write(bfs, is_a());
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, shape_builder_);
  vsl_b_write(bfs, region_);
  // The cast picks the polymorphic writer for the collector's base class.
  vsl_b_write(bfs, static_cast<const ozb_data_collector_base*>(collector_));
  vsl_b_write(bfs, control_point_scale_);
  vsl_b_write(bfs, var_prop_);
}

void zelk_texture_model_builder::b_read(vsl_b_istream& bfs)
{
  // A stream that has already failed is left alone and nothing is read.
  if (!bfs)
    return;
  std::string name;
  vsl_b_read(bfs, name);
  if (!bfs)
    return;
  if (name != is_a())
  {
    std::cerr << "DerivedClass::load : Attempted to load object of type " << name << " into object of type "
              << is_a() << std::endl;
    // The stream is made bad so callers see the mismatch as a failed read.
    vsl_detail::set_bad(bfs);
    return;
  }
  if (!trov_read_version(bfs, "zelk_texture_model_builder::b_read() "))
    return;

  // Read into a builder of its own; this one changes only when the whole record is sound.
  zelk_texture_model_builder read;
  read.shape_builder_.b_read(bfs);
  vsl_b_read(bfs, read.region_);
  vsl_b_read(bfs, read.collector_);
  vsl_b_read(bfs, read.control_point_scale_);
  vsl_b_read(bfs, read.var_prop_);
  if (!bfs)
    return;
  // Takes over the read parts; the old ones leave with read's destructor, and sample_ stays with
  // this builder.
  swap(read);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_texture_model_builder& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_texture_model_builder& b)
{
  b.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const zelk_texture_model_builder& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_texture_model_builder* b)
{
  if (b)
    return os << *b;
  // Unlike the texture model's null message, this one is indented.
  return os << vsl_indent() << "No zelk_texture_model_builder defined.";
}

void vsl_print_summary(std::ostream& os, const zelk_texture_model_builder& b)
{
  os << b;
}
