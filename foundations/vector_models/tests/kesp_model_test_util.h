#ifndef kesp_model_test_util_h_
#define kesp_model_test_util_h_
// Fixtures shared by the vector-model tests: orthonormal modes, eigen models over them, data sets
// with known structure, and one-time registration of the loaders.

#include <cmath>
#include <vector>

#include <kesp_add_all_loaders.h>
#include <kesp_eigen_model.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>
#include <xulp_axis_gaussian.h>

//: A d x m matrix of orthonormal columns (Gram-Schmidt on random columns).
inline vnl_matrix<double> kesp_orthonormal_modes(unsigned d, unsigned m, unsigned seed = 42)
{
  vnl_random rng(seed);
  vnl_matrix<double> P(d, m);
  for (unsigned k = 0; k < m; ++k)
  {
    vnl_vector<double> v(d);
    for (unsigned i = 0; i < d; ++i)
      v[i] = rng.normal64();
    for (unsigned j = 0; j < k; ++j)
    {
      const vnl_vector<double> u = P.get_column(j);
      v -= dot_product(u, v) * u;
    }
    v /= v.magnitude();
    P.set_column(k, v);
  }
  return P;
}

inline vnl_vector<double> kesp_random_vector(unsigned n, unsigned seed, double scale = 1.0)
{
  vnl_random rng(seed);
  vnl_vector<double> v(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = scale * rng.normal64();
  return v;
}

//: An eigen model with the given modes, a random mean, per-mode variances 1, 2, ..., m and total
// and residual variances 1 per element.
inline kesp_eigen_model kesp_make_eigen_model(const vnl_matrix<double>& P, unsigned seed = 7)
{
  const unsigned d = P.rows();
  const unsigned m = P.cols();
  vnl_vector<double> vars(m);
  for (unsigned k = 0; k < m; ++k)
    vars[k] = k + 1.0;
  kesp_eigen_model model;
  model.set(P, kesp_random_vector(d, seed), vnl_vector<double>(d, 1.0), vnl_vector<double>(d, 0.5), vars);
  return model;
}

//: n vectors mean + P b with random b of standard deviations sds (one per column of P).
inline std::vector<vnl_vector<double>> kesp_samples_in_span(const vnl_matrix<double>& P,
                                                            const vnl_vector<double>& mean,
                                                            const vnl_vector<double>& sds, unsigned n,
                                                            unsigned seed = 3)
{
  vnl_random rng(seed);
  std::vector<vnl_vector<double>> data;
  for (unsigned s = 0; s < n; ++s)
  {
    vnl_vector<double> b(P.cols());
    for (unsigned k = 0; k < P.cols(); ++k)
      b[k] = sds[k] * rng.normal64();
    data.push_back(mean + P * b);
  }
  return data;
}

//: Registers the vector-model library (and the density and compressor the tool registers itself)
// once per test program.
inline void kesp_register_once()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  kesp_add_all_loaders();
  vsl_add_to_binary_loader(xulp_axis_gaussian());
}

//: Largest absolute difference between two vectors of equal length (infinity when they differ in
// length).
inline double kesp_max_diff(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  if (a.size() != b.size())
    return INFINITY;
  double m = 0.0;
  for (unsigned i = 0; i < a.size(); ++i)
    m = std::fmax(m, std::fabs(a[i] - b[i]));
  return m;
}

#endif // kesp_model_test_util_h_
