#ifndef kesp_test_util_h_
#define kesp_test_util_h_
// Small helpers shared by the limiter tests.

#include <initializer_list>

#include <vnl/vnl_vector.h>
#include <xulp_axis_gaussian.h>

inline vnl_vector<double> kesp_vec(std::initializer_list<double> v)
{
  vnl_vector<double> r(v.size());
  unsigned i = 0;
  for (double x : v)
    r[i++] = x;
  return r;
}

//: Axis gaussian with a zero mean and the given variances.
inline xulp_axis_gaussian kesp_zero_mean_gaussian(const vnl_vector<double>& var)
{
  xulp_axis_gaussian g;
  g.set(vnl_vector<double>(var.size(), 0.0), var);
  return g;
}

#endif // kesp_test_util_h_
