/*
 * Rescales a vector's values linearly in place. Without a middle value, the smallest element goes
 * to lo and the largest to hi. With one, 0 goes to mid and a single scale keeps both extremes
 * inside [lo, hi]. The binary record stores lo, mid, hi and the flag whichever mode is set.
 */
#include "zelk_stretch_vector_range.h"

#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>

zelk_stretch_vector_range::~zelk_stretch_vector_range() = default;

void zelk_stretch_vector_range::set(double lo, double hi)
{
  lo_ = lo;
  hi_ = hi;
  // mid_ is left as it was, so it is still written to the record and comes back if the three-value
  // set is not used.
  use_mid_ = false;
}

void zelk_stretch_vector_range::set(double lo, double mid, double hi)
{
  lo_ = lo;
  mid_ = mid;
  hi_ = hi;
  use_mid_ = true;
}

void zelk_stretch_vector_range::apply(vnl_vector<double>& v) const
{
  const std::size_t n = v.size();
  if (n == 0)
    return;
  double* d = v.data_block();
  if (n == 1)
  {
    d[0] = lo_;
    return;
  }
  // One pass finds both extremes; else-if is enough because mx never falls below mn, so an element
  // below mn cannot also be above mx.
  double mn = d[0];
  double mx = d[0];
  for (std::size_t i = 1; i < n; ++i)
  {
    if (d[i] < mn)
      mn = d[i];
    else if (d[i] > mx)
      mx = d[i];
  }

  double a = 0.0;
  double c = 0.0;
  if (!use_mid_)
  {
    if (mx > mn)
    {
      // Example: v = [2,4,6], lo 0, hi 255 gives a = 255/4 = 63.75 and c = -127.5, so 2→0, 4→127.5
      // and 6→255.
      a = (hi_ - lo_) / (mx - mn);
      c = lo_ - mn * a;
    }
    else
    {
      // All elements equal: the range is empty, every element goes to lo.
      a = 0.0;
      c = lo_;
    }
  }
  else
  {
    // f is the scale that takes mn to lo and g the one that takes mx to hi; the smaller keeps both
    // inside. Example: lo 0, mid 128, hi 255, v = [-4,2] gives f = 32, g = 63.5, a = 32, so -4→0
    // and 2→192.
    double f = 0.0;
    if (mn < 0.0)
      f = (mid_ - lo_) / (-mn);
    double g = f;
    if (mx > 0.0)
      g = (hi_ - mid_) / mx;
    // With no negative element f stays 0, which would force a = 0; the positive side's scale is
    // used instead.
    if (f == 0.0)
      f = g;
    a = (f < g) ? f : g;
    c = mid_;
  }

  for (std::size_t i = 0; i < n; ++i)
    d[i] = c + a * d[i];
}

std::string zelk_stretch_vector_range::is_a() const
{
  return "zelk_stretch_vector_range";
}

zelk_vector_normaliser* zelk_stretch_vector_range::clone() const
{
  return new zelk_stretch_vector_range(*this);
}

void zelk_stretch_vector_range::print_summary(std::ostream& os) const
{
  if (use_mid_)
    os << " Range: [" << lo_ << ',' << mid_ << ',' << hi_ << ']';
  else
    os << " Range: [" << lo_ << ',' << hi_ << ']';
}

void zelk_stretch_vector_range::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, lo_);
  vsl_b_write(bfs, mid_);
  vsl_b_write(bfs, hi_);
  vsl_b_write(bfs, static_cast<short>(use_mid_ ? 1 : 0));
}

void zelk_stretch_vector_range::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "zelk_stretch_vector_range::b_read() "))
    return;
  // Fields are read into locals seeded with the current values and assigned only after the stream
  // is checked, so a short record changes nothing.
  double lo = lo_;
  double mid = mid_;
  double hi = hi_;
  short use_mid = 0;
  vsl_b_read(bfs, lo);
  vsl_b_read(bfs, mid);
  vsl_b_read(bfs, hi);
  vsl_b_read(bfs, use_mid);
  if (!bfs)
    return;
  lo_ = lo;
  mid_ = mid;
  hi_ = hi;
  use_mid_ = (use_mid != 0);
}
