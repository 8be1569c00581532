/*
 * Pairs a texture shape model, held by value, with an owned region pointer that is cloned on copy
 * and on set. The move assignment hands the pointer over instead. b_read builds both parts aside
 * and swaps them in only after a whole record is read. Equality compares the regions only by class
 * name.
 */
#include "zelk_texture_model.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <kesp_vector_model.h>
#include <trov_read_version.h>

#include "zelk_region_to_sample.h"

zelk_texture_model::zelk_texture_model() = default;

zelk_texture_model::zelk_texture_model(const zelk_texture_model& other)
  : shape_model_(other.shape_model_),
    region_(other.region_ ? other.region_->clone() : nullptr)
{
}

zelk_texture_model& zelk_texture_model::operator=(const zelk_texture_model& other)
{
  if (this == &other)
    return *this;
  // The region is held here until the shape model is copied: a copy that runs out of memory
  // leaks nothing and leaves this model as it was.
  std::unique_ptr<zelk_region_to_sample> r(other.region_ ? other.region_->clone() : nullptr);
  shape_model_ = other.shape_model_;
  delete region_;
  region_ = r.release();
  return *this;
}

// other loses its region pointer, so its destructor frees nothing that this model now owns.
zelk_texture_model& zelk_texture_model::operator=(zelk_texture_model&& other) noexcept
{
  if (this == &other)
    return *this;
  shape_model_ = std::move(other.shape_model_);
  delete region_;
  region_ = other.region_;
  other.region_ = nullptr;
  return *this;
}

zelk_texture_model::~zelk_texture_model()
{
  delete region_;
}

// The clone is made before the old region is deleted, because region may be this model's own
// region, which the delete would free.
void zelk_texture_model::set(const trov_shape_model& texture_shape_model, const zelk_region_to_sample& region)
{
  zelk_region_to_sample* r = region.clone();
  delete region_;
  region_ = r;
  shape_model_ = texture_shape_model;
}

const zelk_region_to_sample& zelk_texture_model::region() const
{
  if (!region_)
  {
    std::cerr << "zelk_texture_model::region() No object defined." << std::endl;
    std::abort();
  }
  return *region_;
}

zelk_region_to_sample& zelk_texture_model::region()
{
  if (!region_)
  {
    std::cerr << "zelk_texture_model::region() No object defined." << std::endl;
    std::abort();
  }
  return *region_;
}

// Delegates to the region, so it aborts like region() when none is held.
int zelk_texture_model::image_level(const trov_points& points, const fenk_image_pyramid& pyramid) const
{
  return region().image_level(points, pyramid);
}

int zelk_texture_model::n_params() const
{
  return shape_model_.n_params();
}

const vnl_vector<double>& zelk_texture_model::param_variances() const
{
  return shape_model_.mode_variances();
}

bool zelk_texture_model::operator==(const zelk_texture_model& other) const
{
  // One region present and the other absent makes the models differ.
  if ((region_ == nullptr) != (other.region_ == nullptr))
    return false;
  // Only the regions' class names are compared, not their settings.
  if (region_ && region_->is_a() != other.region_->is_a())
    return false;
  return shape_model_ == other.shape_model_;
}

std::string zelk_texture_model::is_a() const
{
  return "zelk_texture_model";
}

void zelk_texture_model::print_summary(std::ostream& os) const
{
  os << '\n'
     << vsl_indent() << "Model: " << shape_model_ << '\n'
     << vsl_indent() << "Image Sampler: " << region_ << '\n';
}

void zelk_texture_model::b_write(vsl_b_ostream& bfs) const
{
  // The class name comes first so that b_read can reject a record of another class before reading
  // further.
  vsl_b_write(bfs, is_a());
  vsl_b_write(bfs, version_no());
  shape_model_.b_write(bfs);
  vsl_b_write(bfs, region_);
}

void zelk_texture_model::b_read(vsl_b_istream& bfs)
{
  // On a wrong name or version the stream is already bad and the model is left untouched.
  if (!trov_read_named_version(bfs, is_a(), "DerivedClass::load : ", "zelk_texture_model::b_read() "))
    return;

  // Read into temporaries; the model changes only when the whole record has been read.
  trov_shape_model sm;
  sm.b_read(bfs);
  zelk_region_to_sample* r = nullptr;
  vsl_b_read(bfs, r);
  if (!bfs)
  {
    // r may have been allocated before the failure, so it is freed here rather than leaked.
    delete r;
    return;
  }
  // Taken over, not copied: the texture modes are the largest part of a model file.
  shape_model_ = std::move(sm);
  delete region_;
  region_ = r;
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_texture_model& m)
{
  m.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_texture_model& m)
{
  m.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const zelk_texture_model& m)
{
  os << m.is_a() << ": ";
  vsl_indent_inc(os);
  m.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

// A null pointer prints a fixed message instead of being dereferenced.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model* m)
{
  if (m)
    return os << *m;
  return os << "No zelk_texture_model defined.";
}

void vsl_print_summary(std::ostream& os, const zelk_texture_model& m)
{
  os << m;
}
