/*
 * Samples image profiles at the points of a zelk_profiles_to_sample region into one texture
 * vector, one block per point, and writes such blocks back into an image. Each sampling call first
 * runs prepare, which checks the region, profile sampler, plane count and vector size and fills
 * the shared scratch state (points_, dirs_ and the step) that sample_block and profile_on_image
 * then read. Gradient sampling can be followed by sigmoidal renormalisation, a split by sign into
 * a second half of the vector, and a decaying-maximum filter, applied in that order.
 * init_from_stream builds the profile sampler and region settings from a property block, and
 * b_write and b_read keep a versioned binary record whose read commits nothing unless the whole
 * record is good.
 */
#include "zelk_profile_set_sampler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <vil/vil_image_view.h>
#include <vnl/vnl_vector_ref.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vul/vul_string.h>
#include <vxl_config.h>

#include <fenk_image_2d.h>
#include <fenk_image_2d_of.h>
#include <trov_normals_from_parts_2d.h>
#include <trov_parts.h>
#include <trov_points.h>
#include <trov_profile_sampler.h>
#include <trov_profile_sampler_2d.h>
#include <trov_read_version.h>
#include <trov_wide_profile_sampler_2d.h>

#include "trov_exception.h"
#include "zelk_profiles_to_sample.h"

namespace
{
// Header of every error and warning that init_from_stream prints.
const char* const init_who = "zelk_profile_set_sampler::init_from_stream";

//: A new default profile sampler of the class name, or null.
trov_profile_sampler* new_profile_sampler(const std::string& name)
{
  if (name == "trov_profile_sampler_2d<vxl_byte>")
    return new trov_profile_sampler_2d<vxl_byte>;
  if (name == "trov_profile_sampler_2d<float>")
    return new trov_profile_sampler_2d<float>;
  if (name == "trov_wide_profile_sampler_2d<vxl_byte>")
    return new trov_wide_profile_sampler_2d<vxl_byte>;
  if (name == "trov_wide_profile_sampler_2d<float>")
    return new trov_wide_profile_sampler_2d<float>;
  // Only these four exact class names are accepted. Any other spelling gives null, which
  // init_from_stream reports together with the list of valid names.
  return nullptr;
}

//: Takes label out of props: true, with its value, when it was there.
bool take(ozb_read_props_type& props, const char* label, std::string& value)
{
  // A missing label clears value, so callers that test value.empty() treat missing and empty
  // alike. Erasing the label leaves in props only the labels nobody read, which
  // check_no_unknown_props then reports.
  const ozb_read_props_type::iterator it = props.find(label);
  if (it == props.end())
  {
    value.clear();
    return false;
  }
  value = it->second;
  props.erase(it);
  return true;
}

//: The leading integer of value as atoi reads it, false when it lies outside the range of int
//  (where atoi is undefined).
bool int_value(const std::string& value, int& v)
{
  // strtoll reads a leading integer ("12abc" gives 12, "abc" gives 0). Text beyond the range of
  // long long saturates, so "3000000000" and anything larger lands outside int and is refused.
  const long long n = std::strtoll(value.c_str(), nullptr, 10);
  if (n < INT_MIN || n > INT_MAX)
    return false;
  v = int(n);
  return true;
}

//: The error header of init_from_stream and the problem on one line; false.
bool refuse(const std::string& problem)
{
  // Prints the header, then the problem on the next line.
  std::cerr << "ERROR: " << init_who << " :\n" << problem << std::endl;
  return false;
}

void warn(const std::string& text)
{
  // A warning only: reading goes on after it.
  std::cerr << "\nWARNING: " << init_who << " :\n" << text << std::endl;
}

//: v / (|v| + a) with a the mean of |v| over the n values. When every value is 0 (a = 0) they
//  stay 0.
void sigmoid_renormalise(double* v, std::size_t n)
{
  // Example: v = {2, -2, 0, 0} gives sum 4 and a = 1, so v becomes {2/3, -2/3, 0, 0}; every result
  // has magnitude below 1. A NaN in v makes a NaN, which fails the a > 0 test and leaves v
  // untouched.
  if (n == 0)
    return;
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k)
    sum += std::fabs(v[k]);
  const double a = sum / double(n);
  if (!(a > 0.0))
    return;
  for (std::size_t k = 0; k < n; ++k)
    v[k] /= std::fabs(v[k]) + a;
}

//: For k in [begin, end): a negative v[k] moves, as its magnitude, to v[n + k] and leaves 0; any
//  other value stays and v[n + k] becomes 0.
void split_values(double* v, std::size_t n, std::size_t begin, std::size_t end)
{
  // v must hold at least n + end values. Example: n = 3 and v = {1, -2, 0, ...} give {1, 0, 0, 0,
  // 2, 0}.
  for (std::size_t k = begin; k < end; ++k)
  {
    if (v[k] < 0.0)
    {
      v[n + k] = -v[k];
      v[k] = 0.0;
    }
    else
      v[n + k] = 0.0;
  }
}

//: The decaying maximum over one block of len values, channels interleaved with stride e: a
//  forward and a backward pass, each value at least half its neighbour's along the profile.
void exp_distance_filter(double* b, std::size_t len, std::size_t e)
{
  // The forward pass spreads values down the profile and the backward pass spreads them up; the
  // stride e keeps each channel separate. Example with e = 1: {0, 8, 0, 0} becomes {0, 8, 4, 2}
  // after the forward pass and {4, 8, 4, 2} after the backward one.
  for (std::size_t k = e; k < len; ++k)
    b[k] = std::max(b[k], 0.5 * b[k - e]);
  for (std::size_t k = len - e; k-- > 0;)
    b[k] = std::max(b[k], 0.5 * b[k + e]);
}

void print_subset_warning()
{
  // The banner is printed on every subset call that uses sigmoidal renormalisation.
  const std::string rule(93, '=');
  std::cerr << rule << std::endl
            << "        !!! WARNING - from zelk_profile_set_sampler::sample1" << std::endl
            << "        sigmoidal_renormalisation used with subset of (indexed) vector." << std::endl
            << "        This may be invalid if other gradient points are  not already set to valid unnormalised values"
            << std::endl
            << rule << std::endl;
}

//: Aborts with who unless every index names one of n points.
void check_indices(const std::vector<unsigned>& indices, std::size_t n, const char* who)
{
  // A bad index stops the program instead of throwing.
  for (unsigned i : indices)
    if (i >= n)
    {
      std::cerr << who << "Point index " << i << " is not below the " << n << " points." << std::endl;
      std::abort();
    }
}

//: The number of positions of point i's profile.
int n_positions(const zelk_profiles_to_sample& r, std::size_t i)
{
  // The range is inclusive: first -2 and last 3 give 6 positions.
  return r.last_positions()[i] - r.first_positions()[i] + 1;
}

template <class T>
void clear_image(fenk_image_2d_of<T>& im, unsigned planes, int i0, int ni, int j0, int nj)
{
  // The plane count is changed only when it differs, keeping the width and height. The whole view
  // is then zero-filled after the valid region is set.
  vil_image_view<T>& view = im.image();
  if (view.nplanes() != planes)
    view.set_size(view.ni(), view.nj(), planes);
  im.set_valid_region(i0, ni, j0, nj);
  view.fill(T(0));
}
} // namespace

zelk_profile_set_sampler::zelk_profile_set_sampler() = default;

// Each sampler owns its own clone of the profile sampler. work_ is scratch space that sample_block
// refills, yet it is copied with the rest.
zelk_profile_set_sampler::zelk_profile_set_sampler(const zelk_profile_set_sampler& s)
  : zelk_region_sampler(s),
    points_(s.points_),
    dirs_(s.dirs_),
    work_(s.work_),
    use_sigmoid_(s.use_sigmoid_),
    split_by_sign_(s.split_by_sign_),
    use_exp_filter_(s.use_exp_filter_)
{
  // Cloned once the members that may run out of memory are copied: no destructor runs when this
  // constructor throws.
  if (s.profile_sampler_)
    profile_sampler_ = s.profile_sampler_->clone();
}

zelk_profile_set_sampler& zelk_profile_set_sampler::operator=(const zelk_profile_set_sampler& s)
{
  if (this == &s)
    return *this;
  // Everything that takes memory is copied first: an assignment that runs out of it leaves this
  // sampler as it was.
  std::unique_ptr<trov_profile_sampler> p(s.profile_sampler_ ? s.profile_sampler_->clone() : nullptr);
  std::vector<trov_point> points(s.points_);
  std::vector<trov_point> dirs(s.dirs_);
  vnl_vector<double> work(s.work_);
  zelk_region_sampler::operator=(s);
  // From here on nothing allocates, so the owned sampler, the vectors and the flags all change
  // together.
  delete profile_sampler_;
  profile_sampler_ = p.release();
  points_.swap(points);
  dirs_.swap(dirs);
  work_.swap(work);
  use_sigmoid_ = s.use_sigmoid_;
  split_by_sign_ = s.split_by_sign_;
  use_exp_filter_ = s.use_exp_filter_;
  return *this;
}

zelk_profile_set_sampler::~zelk_profile_set_sampler()
{
  // The profile sampler is owned, whether it came from set_profile_sampler, a copy or b_read.
  delete profile_sampler_;
}

void zelk_profile_set_sampler::set_profile_sampler(const trov_profile_sampler& s)
{
  // The clone is made before the old sampler is deleted, so a clone that throws leaves the old
  // sampler in place.
  if (&s == profile_sampler_)
    return;
  trov_profile_sampler* p = s.clone();
  delete profile_sampler_;
  profile_sampler_ = p;
}

unsigned zelk_profile_set_sampler::values_per_pixel() const
{
  // Example: a profile width of 3 with split_by_sign_ gives 6. With no profile sampler the result
  // is 0.
  if (profile_sampler_ == nullptr)
    return 0;
  return profile_sampler_->profile_width() * (split_by_sign_ ? 2u : 1u);
}

std::string zelk_profile_set_sampler::is_a() const
{
  return "zelk_profile_set_sampler";
}

zelk_region_sampler* zelk_profile_set_sampler::clone() const
{
  return new zelk_profile_set_sampler(*this);
}

// ---- checks and geometry ----

std::string zelk_profile_set_sampler::sampling_problem(const fenk_image& image) const
{
  // The checks run in order, base class first, and the first problem found is returned. "" means
  // the image can be sampled.
  std::string why = zelk_region_sampler::sampling_problem(image);
  if (!why.empty())
    return why;
  const zelk_region_to_sample& reg = region();
  const zelk_profiles_to_sample* r = dynamic_cast<const zelk_profiles_to_sample*>(&reg);
  if (r == nullptr)
    return "samples zelk_profiles_to_sample regions, not a " + reg.is_a();
  if (profile_sampler_ == nullptr)
    return "has no profile sampler";
  if (!profile_sampler_->can_sample(image))
    return "has a " + profile_sampler_->is_a() + ", which cannot sample a " + image.is_a();
  return why;
}

zelk_profiles_to_sample& zelk_profile_set_sampler::profiles_region(const char* who)
{
  // The aborting counterpart of the region check in sampling_problem, used on the sampling paths.
  zelk_region_to_sample& r = region();
  zelk_profiles_to_sample* p = dynamic_cast<zelk_profiles_to_sample*>(&r);
  if (p == nullptr)
  {
    std::cerr << who << "The region must be a zelk_profiles_to_sample, not a " << r.is_a() << std::endl;
    std::abort();
  }
  return *p;
}

trov_profile_sampler& zelk_profile_set_sampler::profiles(const char* who)
{
  if (profile_sampler_ == nullptr)
  {
    std::cerr << who << "No profile sampler defined." << std::endl;
    std::abort();
  }
  return *profile_sampler_;
}

// Must run first in every sample and reconstruct call, since it fills points_ and dirs_. e is the
// number of values per profile position and s the step in world units. Example: rel_step 0.5 with
// a points scale of 20 gives s = 10.
zelk_profiles_to_sample& zelk_profile_set_sampler::prepare(const fenk_image& image, const trov_points& points,
                                                           const char* who, unsigned& e, double& s)
{
  zelk_profiles_to_sample& r = profiles_region(who);
  const trov_profile_sampler& ps = profiles(who);
  e = ps.n_values_per_point(image);
  const unsigned width = ps.profile_width();
  // Example: a profile width of 3 on one default plane needs e = 3. A 3-plane image gives e = 9
  // and aborts with "got a 3-plane image".
  if (e != width * n_default_planes())
  {
    std::cerr << who << "Expected " << n_default_planes() << "-plane image "
              << "got a " << e / width << "-plane image." << std::endl;
    std::abort();
  }
  // Example: 100 pixels with e = 3 need a vector of 300, or 600 when split by sign.
  const std::size_t n_values = std::size_t(r.n_pixels()) * e * (split_by_sign_ ? 2 : 1);
  if (n_values != vector_size())
  {
    std::cerr << who << "The profiles hold " << n_values << " values, the vector size is " << vector_size() << '.'
              << std::endl;
    std::abort();
  }
  // points_ is a member, so its storage is reused from call to call.
  points.get_points(points_);
  const std::size_t n = r.first_positions().size();
  if (points_.size() != n)
  {
    std::cerr << who << "Expected " << n << " points. Got " << points_.size() << std::endl;
    std::abort();
  }
  // Non-finite points and steps throw trov exceptions that a caller can catch, unlike the shape
  // mismatches above, which abort.
  for (const trov_point& p : points_)
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      throw trov_exception_instance_degeneracy("zelk_profile_set_sampler: Points are not finite.");
  s = r.rel_step() * points.scale();
  if (!std::isfinite(s))
    throw trov_exception_instance_degeneracy("zelk_profile_set_sampler: Profile step is not finite.");
  // With no direction computer dirs_ is emptied, so direction gives (1, 0) for every point.
  if (r.direction_computer())
    r.direction_computer()->compute_dirs(dirs_, points_);
  else
    dirs_.clear();
  return r;
}

trov_point zelk_profile_set_sampler::direction(std::size_t i) const
{
  // The (1, 0) fallback also covers a computer that gave fewer directions than there are points.
  return i < dirs_.size() ? dirs_[i] : trov_point(1.0, 0.0);
}

void zelk_profile_set_sampler::sample_block(double* out, const fenk_image& image, std::size_t i, int first, int m,
                                            unsigned e, double s, bool gradient)
{
  // The plain path samples m positions starting at point + first * s * u.
  trov_point u = direction(i);
  u *= s;
  trov_point start = u;
  if (!gradient)
  {
    start *= double(first);
    start += points_[i];
    vnl_vector_ref<double> block(std::size_t(m) * e, out);
    profile_sampler_->sample_profile(block, image, start, u, m);
    return;
  }
  // m + 1 positions from half a step before the first: each difference is centred on a position.
  const std::size_t len = std::size_t(m + 1) * e;
  // work_ only ever grows, so repeated calls do not reallocate it.
  if (work_.size() < len)
    work_.set_size(len);
  start *= first - 0.5;
  start += points_[i];
  // vnl_vector_ref wraps work_'s memory without copying it.
  vnl_vector_ref<double> w(len, work_.data_block());
  profile_sampler_->sample_profile(w, image, start, u, m + 1);
  const double* wd = work_.data_block();
  const std::size_t n = std::size_t(m) * e;
  for (std::size_t k = 0; k < n; ++k)
    out[k] = wd[k + e] - wd[k];
}

bool zelk_profile_set_sampler::profile_on_image(const fenk_image& image, std::size_t i, int first, int m, double s,
                                                bool gradient) const
{
  // Images that are not 2-d always count as on the image. Otherwise every sample position of every
  // line is mapped into image coordinates, and the first one inside [0, ni-1] x [0, nj-1] gives
  // true.
  const fenk_image_2d* im = dynamic_cast<const fenk_image_2d*>(&image);
  if (im == nullptr)
    return true;
  const fenk_transform_2d& w2i = im->world_to_image();
  const double ni = im->image_base().ni(), nj = im->image_base().nj();
  const trov_point d = direction(i);
  const double ux = s * d.x, uy = s * d.y;
  // The lines lie across the profile, one step apart and centred on it.
  const int w = profile_sampler_->width() > 1 ? profile_sampler_->width() : 1;
  // Example: w = 3 gives g = 1, so the lines lie at offsets -1, 0 and +1 steps along (-uy, ux),
  // the perpendicular to the profile.
  const double g = (w - 1) * 0.5;
  const double x0 = points_[i].x + (gradient ? first - 0.5 : first) * ux;
  const double y0 = points_[i].y + (gradient ? first - 0.5 : first) * uy;
  const int n = gradient ? m + 1 : m;
  for (int k = 0; k < w; ++k)
    for (int j = 0; j < n; ++j)
    {
      const vgl_point_2d<double> q = w2i(x0 + j * ux - (k - g) * uy, y0 + j * uy + (k - g) * ux);
      if (q.x() >= 0 && q.y() >= 0 && q.x() <= ni - 1 && q.y() <= nj - 1)
        return true;
    }
  return false;
}

// Throws only when not one profile touched the image.
void zelk_profile_set_sampler::check_on_image(bool on_image)
{
  if (!on_image)
    throw trov_exception_instance_outside_image("zelk_profile_set_sampler: Sampling completely outside image.");
}

// ---- sampling ----

void zelk_profile_set_sampler::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  const char* who = "zelk_profile_set_sampler::sample() ";
  unsigned e = 0;
  double s = 0.0;
  const zelk_profiles_to_sample& r = prepare(image, points, who, e, s);
  // n_values is the size of one half. When split by sign, the second half runs from v[n_values] to
  // v[2 * n_values].
  const std::size_t n_values = std::size_t(r.n_pixels()) * e;

  const bool gradient = r.use_gradient();
  const std::size_t n = points_.size();
  double* out = v;
  // A region without points cannot fail the image check.
  bool on_image = n == 0;
  for (std::size_t i = 0; i < n; ++i)
  {
    const int m = n_positions(r, i);
    sample_block(out, image, i, r.first_positions()[i], m, e, s, gradient);
    // Once one profile is found on the image, the others are not checked.
    on_image = on_image || profile_on_image(image, i, r.first_positions()[i], m, s, gradient);
    out += std::size_t(m) * e;
  }
  check_on_image(on_image);

  // Plain samples skip the remaining steps. When split, the second half is zeroed so the whole
  // vector is defined.
  if (!gradient)
  {
    if (split_by_sign_)
      std::fill(v + n_values, v + 2 * n_values, 0.0);
    return;
  }
  // Renormalisation covers only the first half, before the split spreads the values over both
  // halves.
  if (use_sigmoid_)
    sigmoid_renormalise(v, n_values);
  if (!split_by_sign_)
    return;
  split_values(v, n_values, 0, n_values);
  if (!use_exp_filter_)
    return;
  // Each point's block is filtered on its own, in both halves, so no value spreads from one
  // point's profile into the next.
  std::size_t offset = 0;
  for (std::size_t i = 0; i < n; ++i)
  {
    const std::size_t len = std::size_t(n_positions(r, i)) * e;
    exp_distance_filter(v + offset, len, e);
    exp_distance_filter(v + n_values + offset, len, e);
    offset += len;
  }
}

void zelk_profile_set_sampler::sample1(double* v, const fenk_image& image, const trov_points& points,
                                       const std::vector<unsigned>& indices)
{
  const char* who = "zelk_profile_set_sampler::sample1() ";
  unsigned e = 0;
  double s = 0.0;
  const zelk_profiles_to_sample& r = prepare(image, points, who, e, s);
  const std::size_t n = points_.size();
  check_indices(indices, n, who);
  // The sorted, unique copy means a duplicate index is sampled once, and blocks are taken in point
  // order whatever the order of indices.
  std::vector<unsigned> listed(indices);
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());

  const bool gradient = r.use_gradient();
  const std::size_t n_values = std::size_t(r.n_pixels()) * e;
  // Offsets of the listed points' blocks, for the steps after sampling.
  std::vector<std::pair<std::size_t, std::size_t>> blocks;
  std::size_t offset = 0;
  std::size_t j = 0;
  bool on_image = listed.empty();
  for (std::size_t i = 0; i < n; ++i)
  {
    const int m = n_positions(r, i);
    const std::size_t len = std::size_t(m) * e;
    // Only listed points are sampled, but offset advances for every point, so each block lands
    // where it sits in the full vector. Unlisted blocks keep whatever v held before.
    if (j < listed.size() && listed[j] == i)
    {
      sample_block(v + offset, image, i, r.first_positions()[i], m, e, s, gradient);
      on_image = on_image || profile_on_image(image, i, r.first_positions()[i], m, s, gradient);
      blocks.push_back({offset, offset + len});
      ++j;
    }
    offset += len;
  }
  check_on_image(on_image);

  if (!gradient)
  {
    // Only the second halves of the sampled blocks are zeroed.
    if (split_by_sign_)
      for (const auto& b : blocks)
        std::fill(v + n_values + b.first, v + n_values + b.second, 0.0);
    return;
  }
  if (use_sigmoid_)
  {
    // The mean is taken over all vector_size values, sampled or not, so the result depends on what
    // v already holds. The banner that follows warns of this.
    sigmoid_renormalise(v, vector_size());
    print_subset_warning();
  }
  // Only the blocks sampled now are split: the others keep both their halves.
  if (split_by_sign_)
    for (const auto& b : blocks)
      split_values(v, n_values, b.first, b.second);
  if (use_exp_filter_)
    std::cerr << "zelk_profile_set_sampler::sample1 exp_distance_filter not yet implemented." << std::endl;
}

// The output is packed in the order of indices, with duplicates repeated. Example: indices {4, 1},
// each point with 5 positions and e = 3, give 30 values, point 4's first.
void zelk_profile_set_sampler::sample_some_points(vnl_vector<double>& out, const fenk_image& image,
                                                  const trov_points& points, const std::vector<unsigned>& indices)
{
  const char* who = "zelk_profile_set_sampler::sample_some_points() ";
  unsigned e = 0;
  double s = 0.0;
  const zelk_profiles_to_sample& r = prepare(image, points, who, e, s);
  check_indices(indices, points_.size(), who);
  std::size_t total = 0;
  for (unsigned i : indices)
    total += std::size_t(n_positions(r, i)) * e;
  // The vector is resized only when its size differs.
  if (out.size() != total)
    out.set_size(total);

  const bool gradient = r.use_gradient();
  double* v = out.data_block();
  bool on_image = indices.empty();
  for (unsigned i : indices)
  {
    const int m = n_positions(r, i);
    sample_block(v, image, i, r.first_positions()[i], m, e, s, gradient);
    on_image = on_image || profile_on_image(image, i, r.first_positions()[i], m, s, gradient);
    v += std::size_t(m) * e;
  }
  check_on_image(on_image);
  if (!gradient)
    return;
  // Here renormalisation covers the packed subset only.
  if (use_sigmoid_)
    sigmoid_renormalise(out.data_block(), total);
  if (split_by_sign_)
    std::cerr << "zelk_profile_set_sampler::sample_some_points() can't split subsets yet" << std::endl;
  if (use_exp_filter_)
    std::cerr << "zelk_profile_set_sampler::sample1 exp_distance_filter not yet implemented." << std::endl;
}

// Copies point blocks out of an already sampled vector without sampling again; the image only
// supplies e.
void zelk_profile_set_sampler::sample_vector(vnl_vector<double>& out, const vnl_vector<double>& full,
                                             const std::vector<unsigned>& indices, const fenk_image& image)
{
  const char* who = "zelk_profile_set_sampler::sample_vector() ";
  const zelk_profiles_to_sample& r = profiles_region(who);
  const std::size_t e = profiles(who).n_values_per_point(image);
  const std::size_t n = r.first_positions().size();
  check_indices(indices, n, who);
  // start holds prefix sums. Example: points with 5, 5 and 7 positions and e = 1 give {0, 5, 10,
  // 17}.
  std::vector<std::size_t> start(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i)
    start[i + 1] = start[i] + std::size_t(n_positions(r, i)) * e;
  // A longer full vector is accepted, such as one carrying a second, split half; only its first
  // start[n] values are read.
  if (full.size() < start[n])
  {
    std::cerr << who << "The sample vector has " << full.size() << " values, the profiles " << start[n] << '.'
              << std::endl;
    std::abort();
  }
  std::size_t total = 0;
  for (unsigned i : indices)
    total += start[i + 1] - start[i];
  if (out.size() != total)
    out.set_size(total);
  double* v = out.data_block();
  for (unsigned i : indices)
    v = std::copy(full.data_block() + start[i], full.data_block() + start[i + 1], v);
  if (split_by_sign_)
    std::cerr << "zelk_profile_set_sampler::sample_vector() can't split subsets yet" << std::endl;
  if (use_exp_filter_)
    std::cerr << "zelk_profile_set_sampler::sample_vector exp_distance_filter not yet implemented." << std::endl;
}

void zelk_profile_set_sampler::subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&)
{
  std::cerr << "zelk_profile_set_sampler::subSample1() Not implemented." << std::endl
            << "This shouldn't really be called for this class." << std::endl;
  std::abort();
}

// ---- reconstruction ----

void zelk_profile_set_sampler::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  // Writes each point's block at the positions that plain sampling reads, whatever use_gradient
  // says. v must hold one half of a sample vector.
  const char* who = "zelk_profile_set_sampler::reconstruct() ";
  unsigned e = 0;
  double s = 0.0;
  const zelk_profiles_to_sample& r = prepare(image, points, who, e, s);
  const std::size_t n = points_.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    const int m = n_positions(r, i);
    trov_point u = direction(i);
    u *= s;
    trov_point start = u;
    start *= double(r.first_positions()[i]);
    start += points_[i];
    const vnl_vector_ref<double> block(std::size_t(m) * e, const_cast<double*>(v));
    profile_sampler_->write_profile(image, block, start, u, m);
    v += std::size_t(m) * e;
  }
}

void zelk_profile_set_sampler::reconstructDefault1(fenk_image& image, const double* v)
{
  // The region's own control points serve as the shape.
  reconstruct1(image, v, region().controlPts());
}

void zelk_profile_set_sampler::clearDefault(fenk_image& image)
{
  // Other image classes are left unchanged after the message.
  if (!image.is_class("fenk_image_2d"))
  {
    std::cout << "zelk_profile_set_sampler::clearDefault() Not implemented. Sorry." << std::endl;
    return;
  }
  trov_point lo, hi;
  profiles_region("zelk_profile_set_sampler::clearDefault() ").controlPts().bounds(lo, hi);
  // The control points' bounds are grown by 2 on each side. Example: lo.x = 10.3 and hi.x = 50.6
  // give x0 = 8.3, i0 = 8 and ni = round(45.3) = 45.
  const double x0 = lo.x - 2, x1 = hi.x + 2, y0 = lo.y - 2, y1 = hi.y + 2;
  const double i0 = std::round(x0), ni = std::round(x1 + 1 - x0);
  const double j0 = std::round(y0), nj = std::round(y1 + 1 - y0);
  // The range is checked before converting to int. A NaN fails both comparisons, so it is refused
  // too.
  const auto fits = [](double d) { return d >= INT_MIN && d <= INT_MAX; };
  if (!fits(i0) || !fits(ni) || !fits(j0) || !fits(nj))
    throw trov_exception_instance_degeneracy("zelk_profile_set_sampler: Control points do not bound an image.");

  const std::string name = image.is_a();
  // Only byte and float 2-d images can be cleared.
  if (name == "fenk_image_2d_of<vxl_byte>")
    clear_image(static_cast<fenk_image_2d_of<vxl_byte>&>(image), n_default_planes(), int(i0), int(ni), int(j0),
                int(nj));
  else if (name == "fenk_image_2d_of<float>")
    clear_image(static_cast<fenk_image_2d_of<float>&>(image), n_default_planes(), int(i0), int(ni), int(j0), int(nj));
  else
  {
    std::cerr << "zelk_profile_set_sampler::clearDefault() Unknown image type: " << name << std::endl;
    std::abort();
  }
}

// ---- configuration ----

bool zelk_profile_set_sampler::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  // The region must already be a zelk_profiles_to_sample; this reading does not change its class.
  ozb_read_props_type props = read_props_block(is, extra);
  zelk_region_to_sample& reg = region();
  zelk_profiles_to_sample* rp = dynamic_cast<zelk_profiles_to_sample*>(&reg);
  if (rp == nullptr)
    return refuse("The region must be a zelk_profiles_to_sample, not a " + reg.is_a());
  zelk_profiles_to_sample& r = *rp;
  // The base class's properties are read and taken out first.
  if (!read_base_props(props))
    return false;

  std::string value;
  // A missing profile_sampler property and an empty one are refused alike.
  take(props, "profile_sampler", value);
  if (value.empty())
  {
    std::cerr << "ERROR: " << init_who << " :\n"
              << "Missing required profile_sampler property\n"
              << std::endl;
    return false;
  }
  // set_profile_sampler keeps a clone, so this temporary is freed on return.
  const std::unique_ptr<trov_profile_sampler> ps(new_profile_sampler(value));
  if (!ps)
  {
    std::cerr << "ERROR: " << init_who << " :\n"
              << "Unknown profile_sampler in control file\"" << value << "\"\n"
              << "Valid choices are\n  trov_profile_sampler_2d<vxl_byte>\n"
              << "  trov_profile_sampler_2d<float>\n  trov_wide_profile_sampler_2d<vxl_byte>\n"
              << "  trov_wide_profile_sampler_2d<float>" << std::endl;
    return false;
  }
  set_profile_sampler(*ps);

  // An empty or missing value leaves the setting as it was. use_sigmoidal_renormalisation alone
  // passes even an empty value to vul_string_to_bool.
  if (take(props, "use_gradient", value) && !value.empty())
    r.set_use_gradient(vul_string_to_bool(value));
  if (take(props, "use_sigmoidal_renormalisation", value))
    use_sigmoid_ = vul_string_to_bool(value);
  if (take(props, "split_by_sign", value) && !value.empty())
    split_by_sign_ = vul_string_to_bool(value);
  if (take(props, "use_exp_distance_filter", value) && !value.empty())
    use_exp_filter_ = vul_string_to_bool(value);

  // prof_lo and prof_hi are both required and read in that order. A positive prof_lo only draws a
  // warning.
  int range[2] = {0, 0};
  const char* range_labels[2] = {"prof_lo", "prof_hi"};
  for (int k = 0; k < 2; ++k)
  {
    take(props, range_labels[k], value);
    if (value.empty())
    {
      std::cerr << "\nERROR: " << init_who << " :\n"
                << "  Missing required \"" << range_labels[k] << "\" property" << std::endl;
      return false;
    }
    if (!int_value(value, range[k]))
      return refuse(std::string(range_labels[k]) + ": " + value + " is not a sample position");
    if (k == 0 && range[0] > 0)
      warn("  \"prof_lo\" value is " + std::to_string(range[0]) + ". Are you sure it should not be negative?");
  }
  // The range is checked against the region's number of points and is set only once accepted.
  const std::string problem = zelk_profiles_to_sample::range_problem(range[0], range[1], r.first_positions().size());
  if (!problem.empty())
    return refuse("prof_lo: " + std::to_string(range[0]) + ", prof_hi: " + std::to_string(range[1]) + " : " +
                  problem);
  r.set_default_range(range[0], range[1]);

  if (take(props, "width", value) && !value.empty())
  {
    int w = 0;
    // A value outside int or above max_profile_width is refused.
    if (!int_value(value, w) || w > max_profile_width)
      return refuse("width: " + value + " is more than the " + std::to_string(max_profile_width) +
                    " lines a profile may have");
    profile_sampler_->set_width(w);
  }
  if (take(props, "step_size", value) && !value.empty())
  {
    // An infinite or NaN step is refused.
    const double step = vul_string_atof(value);
    if (!std::isfinite(step))
      return refuse("step_size: " + value + " is not a finite length");
    r.set_step_size(step);
  }

  // A missing or unreadable parts file only warns, and an empty parts set is then used.
  trov_parts parts;
  if (take(props, "parts_filepath", value) && !value.empty())
  {
    if (!parts.read(value))
      warn("  Unable to load parts from \"" + value + "\"");
  }
  else
    warn("  No parts_filepath property specified.");
  // Reindexing happens only when the property is present and true.
  if (take(props, "parts_reindex_bool", value) && !value.empty() && vul_string_to_bool(value))
    parts.reindex();

  // The direction computer is set on every accepted reading, with parts or without.
  trov_normals_from_parts_2d normals;
  normals.set_parts(parts);
  r.set_direction_computer(normals);

  // The caller's extra labels are removed so they are not reported as unknown. Any label still
  // left makes the reading false.
  remove_props(props, extra);
  return check_no_unknown_props(props, init_who, "Some unknown property labels in description \n");
}

// ---- summary and record ----

void zelk_profile_set_sampler::print_summary(std::ostream& os) const
{
  os << "Profiles: " << static_cast<const trov_profile_sampler*>(profile_sampler_);
  if (use_sigmoid_)
    os << " Sigmoidal Normalise. ";
  if (split_by_sign_)
    os << " Split by sign and smooth. ";
}

void zelk_profile_set_sampler::b_write(vsl_b_ostream& bfs) const
{
  // b_read expects exactly this order: version, base record, polymorphic profile sampler, then the
  // three flags.
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
  vsl_b_write(bfs, static_cast<const trov_profile_sampler*>(profile_sampler_));
  vsl_b_write(bfs, use_sigmoid_);
  vsl_b_write(bfs, split_by_sign_);
  vsl_b_write(bfs, use_exp_filter_);
}

void zelk_profile_set_sampler::b_read(vsl_b_istream& bfs)
{
  const short version = trov_read_version(bfs, "zelk_profile_set_sampler::b_read() ", 4);
  if (version == 0)
    return;
  // A version 1 record clears the flags and reads nothing further, leaving the base settings and
  // the profile sampler untouched.
  if (version == 1)
  {
    std::cerr << "WARNING: zelk_profile_set_sampler::b_read\n"
              << "This loaded model may not be correct due to a code change on 12June2002.\n"
              << "You are advised to rebuild your model from scratch.\n"
              << std::endl;
    use_sigmoid_ = split_by_sign_ = use_exp_filter_ = false;
    return;
  }

  // The base record is read into this sampler; its settings are put back when the rest fails,
  // for want of memory too.
  const settings_type saved = settings();
  zelk_region_sampler::b_read(bfs);
  trov_profile_sampler* p = nullptr;
  try
  {
    // Reading the pointer allocates the profile sampler. Any exception restores the settings and
    // is rethrown.
    vsl_b_read(bfs, p);
  }
  catch (...)
  {
    set_settings(saved);
    throw;
  }
  std::unique_ptr<trov_profile_sampler> ps(p);
  // Version 2 holds no flag, version 3 the first, version 4 all three.
  bool flags[3] = {false, false, false};
  // Version 3 sets only use_sigmoid_; the flags not read stay false.
  const int n_flags = version == 2 ? 0 : version == 3 ? 1 : 3;
  for (int k = 0; k < n_flags; ++k)
    vsl_b_read(bfs, flags[k]);
  // An over-wide sampler marks the stream bad, so it takes the same path as a failed read.
  if (!!bfs && ps && ps->width() > max_profile_width)
  {
    std::cerr << "I/O ERROR: zelk_profile_set_sampler::b_read()\n"
              << "           The profile sampler's width " << ps->width() << " is more than the "
              << max_profile_width << " allowed\n";
    vsl_detail::set_bad(bfs);
  }
  // On failure the settings are restored, the profile sampler and flags are left as they were, and
  // the read sampler is freed by ps.
  if (!bfs)
  {
    set_settings(saved);
    return;
  }
  // Nothing is committed until every check has passed.
  delete profile_sampler_;
  profile_sampler_ = ps.release();
  use_sigmoid_ = flags[0];
  split_by_sign_ = flags[1];
  use_exp_filter_ = flags[2];
}
