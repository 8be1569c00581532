/*
 * Keeps the profiles region's settings: a range of sample positions per point, a default range
 * that every point takes when control points are set, a step relative to the control points'
 * scale, a gradient flag and a direction computer the region owns and deletes. Ranges pass through
 * range_problem before anything changes; setters given a bad range print and abort, while b_read
 * marks the stream bad and leaves the region untouched. setControlPts overwrites the per-point
 * ranges with the default, so set_limits must follow it to keep individual ranges. Copies clone
 * the direction computer.
 */
#include "zelk_profiles_to_sample.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

#include <trov_compute_dir.h>
#include <trov_normals_from_parts_2d.h>
#include <trov_points_2d.h>
#include <trov_profile_sampler.h>
#include <trov_read_version.h>

namespace
{
// Zero for a null pointer, so two regions without control points compare equal here.
int n_points_of(const trov_points* p)
{
  return p ? p->n_points() : 0;
}

//: Prints who and the problem, then aborts (misuse by the calling code).
void refuse_call(const char* who, const std::string& problem)
{
  std::cerr << "zelk_profiles_to_sample::" << who << "() " << problem << std::endl;
  std::abort();
}
} // namespace

zelk_profiles_to_sample::zelk_profiles_to_sample()
{
  // A qualified base call, so the empty 2D point set skips this class's range check and leaves the
  // per-point lists empty.
  zelk_region_to_sample::setControlPts(trov_points_2d());
}

zelk_profiles_to_sample::zelk_profiles_to_sample(const zelk_profiles_to_sample& r)
  : zelk_region_to_sample(r),
    dir_(r.dir_ ? r.dir_->clone() : nullptr),
    first_(r.first_),
    last_(r.last_),
    default_first_(r.default_first_),
    default_last_(r.default_last_),
    step_size_(r.step_size_),
    rel_step_(r.rel_step_),
    n_pixels_(r.n_pixels_),
    use_gradient_(r.use_gradient_)
{
}

zelk_profiles_to_sample& zelk_profiles_to_sample::operator=(const zelk_profiles_to_sample& r)
{
  if (this == &r)
    return *this;
  zelk_region_to_sample::operator=(r);
  // Cloning before deleting leaves dir_ as it was if clone throws.
  trov_compute_dir* d = r.dir_ ? r.dir_->clone() : nullptr;
  delete dir_;
  dir_ = d;
  first_ = r.first_;
  last_ = r.last_;
  default_first_ = r.default_first_;
  default_last_ = r.default_last_;
  step_size_ = r.step_size_;
  rel_step_ = r.rel_step_;
  n_pixels_ = r.n_pixels_;
  use_gradient_ = r.use_gradient_;
  return *this;
}

zelk_profiles_to_sample::~zelk_profiles_to_sample()
{
  delete dir_;
}

// Empty when acceptable; otherwise the first failing check in order: reversed ends, one profile
// too long, or all profiles too many. E.g. first -3, last 3 and 10 points give 7 positions each
// and 70 in all, checked against max_n_pixels.
std::string zelk_profiles_to_sample::range_problem(long long first, long long last, std::size_t n_points)
{
  std::ostringstream why;
  const long long n = last - first + 1;
  if (last < first)
    why << "The last sample position " << last << " lies before the first " << first << '.';
  else if (n > max_profile_positions)
    why << "A profile of " << n << " sample positions is longer than the " << max_profile_positions << " allowed.";
  else if ((unsigned long long)n * n_points > max_n_pixels)
    why << n_points << " profiles of " << n << " sample positions are more than the " << max_n_pixels
        << " positions allowed.";
  return why.str();
}

void zelk_profiles_to_sample::setControlPts(const trov_points& points)
{
  const int n = points.n_points();
  // With no points there is nothing to check, and the lists and rel_step_ below keep their former
  // values.
  if (n > 0)
  {
    const std::string problem = range_problem(default_first_, default_last_, std::size_t(n));
    if (!problem.empty())
      refuse_call("setControlPts", problem);
  }
  zelk_region_to_sample::setControlPts(points);
  if (n <= 0)
    return;
  // The step in control-point units divided by the points' scale, e.g. step 1 at scale 20 gives
  // 0.05.
  rel_step_ = step_size_ / controlPts().scale();
  first_.assign(std::size_t(n), default_first_);
  last_.assign(std::size_t(n), default_last_);
  // E.g. 10 points with the range [-3, 3] give 10 x 7 = 70 positions.
  n_pixels_ = unsigned(n) * unsigned(default_last_ - default_first_ + 1);
}

bool zelk_profiles_to_sample::n_pixels_follow_scale() const
{
  // Profile lengths are counted in steps, so the number of positions stays fixed as the scale
  // changes; only the step follows it.
  return false;
}

void zelk_profiles_to_sample::set_default_range(int first, int last)
{
  // Checked against the current number of profiles; any per-point ranges from set_limits are
  // replaced by the new default.
  const std::string problem = range_problem(first, last, first_.size());
  if (!problem.empty())
    refuse_call("set_default_range", problem);
  default_first_ = first;
  default_last_ = last;
  first_.assign(first_.size(), first);
  last_.assign(last_.size(), last);
  n_pixels_ = unsigned(first_.size()) * unsigned(last - first + 1);
}

void zelk_profiles_to_sample::set_limits(const std::vector<int>& first, const std::vector<int>& last)
{
  if (first.size() != last.size())
    refuse_call("set_limits", "The lists of first and last positions differ in length.");
  // Summed in 64 bits so many long profiles cannot wrap before the comparison with max_n_pixels.
  unsigned long long total = 0;
  for (std::size_t i = 0; i < first.size(); ++i)
  {
    const std::string problem = range_problem(first[i], last[i], 1);
    if (!problem.empty())
      refuse_call("set_limits", "Point " + std::to_string(i) + ": " + problem);
    total += (unsigned long long)(last[i] - first[i] + 1);
  }
  if (total > max_n_pixels)
    refuse_call("set_limits", std::to_string(total) + " sample positions are more than the " +
                                  std::to_string(max_n_pixels) + " allowed.");
  first_ = first;
  last_ = last;
  n_pixels_ = unsigned(total);
}

void zelk_profiles_to_sample::set_direction_computer(const trov_compute_dir& c)
{
  // Without this guard, deleting dir_ first would destroy c when it is the held computer.
  if (&c == dir_)
    return;
  trov_compute_dir* d = c.clone();
  delete dir_;
  dir_ = d;
}

bool zelk_profiles_to_sample::operator==(const zelk_profiles_to_sample& r) const
{
  // Only counts, default range, gradient flag and the two steps (within 1e-6) are compared; the
  // per-point range values and the direction computer are not.
  return n_pixels_ == r.n_pixels_ && first_.size() == r.first_.size() && last_.size() == r.last_.size() &&
         default_first_ == r.default_first_ && default_last_ == r.default_last_ &&
         n_points_of(control_points_ptr()) == n_points_of(r.control_points_ptr()) &&
         use_gradient_ == r.use_gradient_ && std::fabs(step_size_ - r.step_size_) < 1e-6 &&
         std::fabs(rel_step_ - r.rel_step_) < 1e-6;
}

std::string zelk_profiles_to_sample::is_a() const
{
  return "zelk_profiles_to_sample";
}

zelk_region_to_sample* zelk_profiles_to_sample::clone() const
{
  return new zelk_profiles_to_sample(*this);
}

void zelk_profiles_to_sample::print_summary(std::ostream& os) const
{
  zelk_region_to_sample::print_summary(os);
  os << '\n'
     << vsl_indent() << "Number of points: " << first_.size() << '\n'
     << vsl_indent() << "Default size: [" << default_first_ << ',' << default_last_ << "]\n";
  if (use_gradient_)
    os << vsl_indent() << "Sampling gradient\n";
  os << vsl_indent() << "default step size: " << step_size_ << vsl_indent() << "rel_step(): " << rel_step_ << '\n';
}

void zelk_profiles_to_sample::b_write(vsl_b_ostream& bfs) const
{
  // Version 3 layout; b_read reads the fields in this same order.
  vsl_b_write(bfs, version_no());
  zelk_region_to_sample::b_write(bfs);
  vsl_b_write(bfs, dir_);
  vsl_b_write(bfs, first_);
  vsl_b_write(bfs, last_);
  vsl_b_write(bfs, default_first_);
  vsl_b_write(bfs, default_last_);
  vsl_b_write(bfs, rel_step_);
  vsl_b_write(bfs, n_pixels_);
  vsl_b_write(bfs, use_gradient_);
  vsl_b_write(bfs, step_size_);
}

void zelk_profiles_to_sample::b_read(vsl_b_istream& bfs)
{
  // A version of 0 ends the read with nothing changed.
  const short version = trov_read_version(bfs, "zelk_profiles_to_sample::b_read() ", 3);
  if (version == 0)
    return;

  // The base settings are read into rec and committed only after every check, so a failed read
  // leaves the region as it was.
  base_record rec;
  if (!read_base_record(bfs, rec))
    return;
  trov_compute_dir* d = nullptr;
  vsl_b_read(bfs, d);
  // Frees the read computer on every early return; it is released into dir_ only on success.
  std::unique_ptr<trov_compute_dir> dir(d);
  if (version == 1)
  {
    // Version 1 also stored a profile sampler, which the sampler now holds.
    trov_profile_sampler* ps = nullptr;
    vsl_b_read(bfs, ps);
    // Read only to advance the stream, then discarded.
    delete ps;
  }
  std::vector<int> first, last;
  int default_first = 0, default_last = 0;
  double rel_step = 0.0;
  unsigned n_pixels = 0;
  bool use_gradient = false;
  // Version 1 keeps the current step size; version 2 records hold none and get 1.0.
  double step_size = version == 1 ? step_size_ : 1.0;
  vsl_b_read(bfs, first);
  vsl_b_read(bfs, last);
  vsl_b_read(bfs, default_first);
  vsl_b_read(bfs, default_last);
  vsl_b_read(bfs, rel_step);
  // Only version 1 records carry this marker between rel_step and n_pixels.
  if (version == 1 && !read_code_change_marker(bfs, "zelk_profiles_to_sample"))
    return;
  vsl_b_read(bfs, n_pixels);
  vsl_b_read(bfs, use_gradient);
  if (version == 3)
    vsl_b_read(bfs, step_size);
  // Any failed read above stops here, before validation, with nothing changed.
  if (!bfs)
    return;

  std::string why;
  const int n_ctrl = n_points_of(rec.control_points);
  unsigned long long total = 0;
  if (first.size() != last.size())
    why = "The lists of first and last positions differ in length.";
  else if (n_ctrl > 0 && first.size() != std::size_t(n_ctrl))
    why = "The region has " + std::to_string(n_ctrl) + " control points and " + std::to_string(first.size()) +
          " profiles.";
  else
    why = range_problem(default_first, default_last, 1);
  // Stops at the first bad profile; each length is widened to long long before the subtraction.
  for (std::size_t i = 0; why.empty() && i < first.size(); ++i)
  {
    why = range_problem(first[i], last[i], 1);
    total += (unsigned long long)((long long)last[i] - first[i] + 1);
  }
  // The stored count must equal the sum, e.g. ranges [-3, 3] and [-2, 2] need 12.
  if (why.empty() && (total != n_pixels || total > max_n_pixels))
    why = "The number of sample positions " + std::to_string(n_pixels) + " is not the " + std::to_string(total) +
          " of the profiles.";
  if (why.empty())
  {
    // The computer's tables must not cover more points than are sampled.
    const trov_normals_from_parts_2d* normals = dynamic_cast<const trov_normals_from_parts_2d*>(dir.get());
    if (normals && normals->search_types().size() > first.size())
      why = "The direction computer covers " + std::to_string(normals->search_types().size()) +
            " points, the region " + std::to_string(first.size()) + '.';
  }
  if (!why.empty())
  {
    std::cerr << "I/O ERROR: zelk_profiles_to_sample::b_read()\n"
              << "           " << why << '\n';
    // Marks the stream bad so the caller sees the failure.
    vsl_detail::set_bad(bfs);
    return;
  }

  // All checks passed; swap moves the read lists in without copying.
  commit_base_record(rec);
  delete dir_;
  dir_ = dir.release();
  first_.swap(first);
  last_.swap(last);
  default_first_ = default_first;
  default_last_ = default_last;
  rel_step_ = rel_step;
  n_pixels_ = n_pixels;
  use_gradient_ = use_gradient;
  step_size_ = step_size;
}
