/*
 * Implements the region base: it owns a cloned sampler and cloned control points, picks a pyramid
 * level from the scale of a point set, creates regions by sampler name from a process-wide
 * prototype list, and reads and writes the base binary record. The copy constructor, assignment,
 * set_sampler and commit_base_record each rebind the stored sampler to this region with
 * set_region. Binary reading goes through a base_record. read_base_record fills it, and
 * commit_base_record moves its objects into the region only when the whole record was read. The
 * record's destructor deletes whatever was not committed.
 */
#include "zelk_region_to_sample.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include <vgl/vgl_box_2d.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include <fenk_image_pyramid.h>
#include <ozb_stream_alloc.h>
#include <trov_points.h>
#include <trov_read_version.h>

#include "zelk_region_sampler.h"

zelk_region_to_sample::zelk_region_to_sample() = default;

zelk_region_to_sample::zelk_region_to_sample(const zelk_region_to_sample& r)
  : scale_(r.scale_), sample_interp_(r.sample_interp_), warp_interp_(r.warp_interp_)
{
  // Both are cloned before either is taken: no destructor runs when a constructor throws, so a
  // clone that cannot have its memory must find nothing to leak.
  std::unique_ptr<zelk_region_sampler> s(r.sampler_ ? r.sampler_->clone() : nullptr);
  std::unique_ptr<trov_points> p(r.control_points_ ? r.control_points_->clone() : nullptr);
  sampler_ = s.release();
  // The clone is bound to this copy, not to r, so each region's sampler refers to its own owner.
  if (sampler_)
    sampler_->set_region(this);
  control_points_ = p.release();
}

zelk_region_to_sample& zelk_region_to_sample::operator=(const zelk_region_to_sample& r)
{
  if (this == &r)
    return *this;
  // Both clones are made before anything is deleted, so a clone that throws leaves this region
  // unchanged.
  zelk_region_sampler* s = r.sampler_ ? r.sampler_->clone() : nullptr;
  trov_points* p = r.control_points_ ? r.control_points_->clone() : nullptr;
  delete sampler_;
  delete control_points_;
  sampler_ = s;
  if (sampler_)
    sampler_->set_region(this);
  control_points_ = p;
  scale_ = r.scale_;
  sample_interp_ = r.sample_interp_;
  warp_interp_ = r.warp_interp_;
  return *this;
}

zelk_region_to_sample::~zelk_region_to_sample()
{
  delete sampler_;
  delete control_points_;
}

void zelk_region_to_sample::setControlPts(const trov_points& points)
{
  // Passing the held set back returns early, so scale_ keeps its current value, even one set by
  // set_scale since.
  if (&points == control_points_)
    return;
  // Clone first, then delete, so a clone that throws leaves the old points in place.
  trov_points* p = points.clone();
  delete control_points_;
  control_points_ = p;
  // This overrides any earlier set_scale.
  scale_ = control_points_->scale();
}

bool zelk_region_to_sample::n_pixels_follow_scale() const
{
  return true;
}

std::string zelk_region_to_sample::is_a() const
{
  return "zelk_region_to_sample";
}

void zelk_region_to_sample::set_sampler(const zelk_region_sampler& s)
{
  zelk_region_sampler* c = s.clone();
  delete sampler_;
  sampler_ = c;
  sampler_->set_region(this);
}

zelk_region_sampler* zelk_region_to_sample::new_sampler() const
{
  if (sampler_ == nullptr)
    return nullptr;
  zelk_region_sampler* s = sampler_->clone();
  // The method is const, but set_region needs a non-const region. The clone is bound to this
  // region although the caller owns it.
  s->set_region(const_cast<zelk_region_to_sample*>(this));
  return s;
}

const trov_points& zelk_region_to_sample::controlPts() const
{
  if (control_points_ == nullptr)
  {
    std::cerr << "zelk_region_to_sample::controlPts() None defined." << std::endl;
    std::abort();
  }
  return *control_points_;
}

int zelk_region_to_sample::image_level(const trov_points& points, const fenk_image_pyramid& pyramid) const
{
  // controlPts aborts when no control points are held.
  const double ref_scale = controlPts().scale();
  const int lo = pyramid.lo();
  const int hi = pyramid.hi();
  double level = double(lo);
  const double q = points.scale() / ref_scale;
  // Example: points of scale 20 over control-point scale 10 give q = 2. With base pixel width 0.5
  // and scale step 2, d = ln(4)/ln(2) = 2, so level 2 before clamping.
  const double d = std::log(q / pyramid.base_pixel_width()) / std::log(pyramid.scale_step());
  // A quotient that cannot be formed (scale 0, scale step 1, NaN) takes the lowest level.
  if (ref_scale > 0 && !std::isnan(d))
    level = std::trunc(d);
  // trunc rounds toward zero, so d = -1.5 gives -1 before this clamp. Points of scale 0 make d
  // infinite, and the clamp settles that too.
  if (level < lo)
    level = lo;
  if (level > hi)
    level = hi;
  return int(level);
}

// ---- creation by sampler name ----

namespace
{
// The list is a function-local static, built on first call, so prototypes added during other
// files' static initialization find it already constructed.
std::vector<std::unique_ptr<zelk_region_to_sample>>& prototype_list()
{
  static std::vector<std::unique_ptr<zelk_region_to_sample>> list;
  return list;
}
} // namespace

void zelk_region_to_sample::add_region_prototype(const zelk_region_to_sample& r)
{
  // Held before the list grows, so that a list that cannot grow leaks nothing.
  std::unique_ptr<zelk_region_to_sample> p(r.clone());
  prototype_list().push_back(std::move(p));
}

const std::vector<std::unique_ptr<zelk_region_to_sample>>& zelk_region_to_sample::region_prototypes()
{
  return prototype_list();
}

zelk_region_to_sample* zelk_region_to_sample::config_new_region(std::istream& is, const ozb_read_props_type& extra,
                                                                zelk_region_to_sample* r)
{
  if (!is)
    return nullptr;
  // A name too long for a string's own room allocates as it is read: memory that runs out then
  // comes out as std::bad_alloc, not as an empty name that matches no sampler.
  std::string name;
  ozb_extract(is, name);

  const std::vector<std::unique_ptr<zelk_region_to_sample>>& list = prototype_list();
  for (const std::unique_ptr<zelk_region_to_sample>& entry : list)
  {
    // The first prototype with that exact sampler name wins, and prototypes without a sampler are
    // skipped.
    if (entry->sampler_ == nullptr || entry->sampler_->is_a() != name)
      continue;
    std::unique_ptr<zelk_region_to_sample> region(entry->clone());
    // Binding to r lets the sampler read its block against r, while the returned region remains
    // the owner.
    if (r != nullptr)
      region->sampler_->set_region(r);
    // On refusal, the unique_ptr deletes the clone along with its sampler.
    if (!region->sampler_->init_from_stream(is, extra))
      return nullptr;
    return region.release();
  }

  std::cerr << "WARNING: zelk_region_to_sample::config_new_region()\n"
            << "Unable to find a sampler that matches \"" << name << "\"\n"
            << "You may need to update your TSF file because the way of\n"
            << "specifying the sampler has changed.\n"
            << "See training/trov_shape_model_data.h for the training-set description format\n"
            << "and appearance/zelk_region_to_sample.h for naming a sampler when building a model" << std::endl
            << " List of " << list.size() << " samplers:\n";
  for (const std::unique_ptr<zelk_region_to_sample>& entry : list)
    std::cerr << "  " << (entry->sampler_ ? entry->sampler_->is_a() : std::string()) << std::endl;
  // The list is only filled by add_region_prototype, so an empty list means nothing was
  // registered.
  if (list.empty())
    std::cerr << "There are no samplers. Perhaps you need to call zelk_add_all_loaders() from main()." << std::endl;
  return nullptr;
}

// ---- summary and record ----

void zelk_region_to_sample::print_summary(std::ostream& os) const
{
  os << '\n' << vsl_indent() << "Sampler     : " << sampler_ << '\n';
  os << vsl_indent() << "Number of control points : ";
  if (control_points_)
    os << control_points_->n_points();
  else
    os << "None defined.";
  os << '\n'
     << vsl_indent() << "Control Point Scale: " << scale_ << '\n'
     << vsl_indent() << "Sample Interp: " << sample_interp_ << '\n'
     << vsl_indent() << "Warp   Interp: " << warp_interp_;
}

void zelk_region_to_sample::print_sample_box(std::ostream& os, const vgl_box_2d<int>& box)
{
  os << vsl_indent() << "Samples bounded by: [" << box.min_x() << ".." << box.max_x() << "][" << box.min_y() << ".."
     << box.max_y() << ']';
}

bool zelk_region_to_sample::read_code_change_marker(vsl_b_istream& bfs, const char* cls)
{
  int marker = 1;
  vsl_b_read(bfs, marker);
  if (!bfs)
    return false;
  // A marker other than 1 only warns. The method still returns true, and the caller goes on
  // reading.
  if (marker != 1)
    std::cerr << "WARNING: " << cls << "::b_read\n"
              << "This loaded model may not be correct due to a code change on 12June2002.\n"
              << "You are advised to rebuild your model from scratch.\n"
              << std::endl;
  return true;
}

void zelk_region_to_sample::b_write(vsl_b_ostream& bfs) const
{
  // The field order here must match read_base_record exactly.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, sampler_);
  vsl_b_write(bfs, control_points_);
  vsl_b_write(bfs, scale_);
  vsl_b_write(bfs, sample_interp_);
  vsl_b_write(bfs, warp_interp_);
}

zelk_region_to_sample::base_record::~base_record()
{
  delete sampler;
  delete control_points;
}

bool zelk_region_to_sample::read_base_record(vsl_b_istream& bfs, base_record& rec)
{
  if (!trov_read_version(bfs, "zelk_region_to_sample::b_read() "))
    return false;
  // Reading into rec, not into the members, leaves the region untouched when the record fails
  // partway. Objects already read are freed by ~base_record.
  vsl_b_read(bfs, rec.sampler);
  vsl_b_read(bfs, rec.control_points);
  vsl_b_read(bfs, rec.scale);
  vsl_b_read(bfs, rec.sample_interp);
  vsl_b_read(bfs, rec.warp_interp);
  // The stream is checked once, at the end. A failed read leaves bfs failed, so any failure
  // anywhere in the record shows here.
  return !!bfs;
}

void zelk_region_to_sample::commit_base_record(base_record& rec)
{
  // The record's pointers are nulled after the move, so ~base_record does not delete what the
  // region now owns.
  delete sampler_;
  delete control_points_;
  sampler_ = rec.sampler;
  control_points_ = rec.control_points;
  rec.sampler = nullptr;
  rec.control_points = nullptr;
  if (sampler_)
    sampler_->set_region(this);
  scale_ = rec.scale;
  sample_interp_ = rec.sample_interp;
  warp_interp_ = rec.warp_interp;
}

void zelk_region_to_sample::b_read(vsl_b_istream& bfs)
{
  // rec is destroyed on return and frees its objects whenever they were not committed.
  base_record rec;
  if (read_base_record(bfs, rec))
    commit_base_record(rec);
}

// ---- free functions ----

void vsl_add_to_binary_loader(const zelk_region_to_sample& b)
{
  vsl_binary_loader<zelk_region_to_sample>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_to_sample* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_region_to_sample*& b)
{
  vsl_binary_loader<zelk_region_to_sample>::instance().load_object(bfs, b);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_to_sample& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_region_to_sample& b)
{
  b.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const zelk_region_to_sample& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_region_to_sample* b)
{
  if (b)
    return os << *b;
  return os << "No zelk_region_to_sample defined.";
}

void vsl_print_summary(std::ostream& os, const zelk_region_to_sample* b)
{
  // This goes through the pointer operator<<, so a null b prints the no-region message instead of
  // being dereferenced.
  os << b;
}

VSL_BINARY_LOADER_INSTANTIATE(zelk_region_to_sample);
