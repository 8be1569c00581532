#ifndef trov_shape_model_fixture_h_
#define trov_shape_model_fixture_h_
// A small synthetic shape model for the tests of the shape model, its instance and the updaters:
// an irregular 8-point mean shape in the similarity aligner's normalised frame (centred, unit
// root-mean-square radius) and three orthonormal modes orthogonal to the four directions a
// similarity pose can move a shape along, so that pose and parameters of a shape made from them
// can be told apart exactly.

#include <cmath>
#include <memory>

#include <kesp_box_limits.h>
#include <kesp_eigen_model.h>
#include <kesp_no_limits.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

#include "../trov_align_similar_2d.h"
#include "../trov_points_2d.h"
#include "../trov_shape_model.h"

namespace trov_smf
{
constexpr int n_pts = 8;
constexpr int n_modes = 3;

//: The mean shape, centred on the origin with unit root-mean-square radius.
inline vnl_vector<double> mean_shape()
{
  const double xs[n_pts] = {0.0, 2.0, 3.0, 2.5, 1.0, -0.5, -1.0, -0.3};
  const double ys[n_pts] = {0.0, 0.3, 1.5, 3.0, 3.5, 2.8, 1.4, 0.5};
  vnl_vector<double> v(2 * n_pts);
  double mx = 0, my = 0;
  for (int i = 0; i < n_pts; ++i) {
    mx += xs[i] / n_pts;
    my += ys[i] / n_pts;
  }
  double r2 = 0;
  for (int i = 0; i < n_pts; ++i)
    r2 += ((xs[i] - mx) * (xs[i] - mx) + (ys[i] - my) * (ys[i] - my)) / n_pts;
  const double r = std::sqrt(r2);
  for (int i = 0; i < n_pts; ++i) {
    v[i] = (xs[i] - mx) / r;
    v[n_pts + i] = (ys[i] - my) / r;
  }
  return v;
}

// v := v minus its components along the (orthonormal) columns 0..k-1 of B, then normalised.
inline void orthonormalise(vnl_vector<double>& v, const vnl_matrix<double>& B, unsigned k)
{
  for (int pass = 0; pass < 2; ++pass)
    for (unsigned c = 0; c < k; ++c) {
      double d = 0;
      for (unsigned i = 0; i < v.size(); ++i)
        d += v[i] * B(i, c);
      for (unsigned i = 0; i < v.size(); ++i)
        v[i] -= d * B(i, c);
    }
  v /= v.two_norm();
}

//: Three orthonormal modes, orthogonal to translation in x and y, scaling and rotation of the mean.
inline vnl_matrix<double> modes()
{
  const vnl_vector<double> m = mean_shape();
  const unsigned len = 2 * n_pts;
  vnl_matrix<double> B(len, 4 + n_modes, 0.0);
  vnl_vector<double> d(len, 0.0);
  // translations, scaling (the mean itself), rotation (the mean turned by 90 degrees)
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < n_pts; ++i) {
      if (k == 0) { d[i] = 1; d[n_pts + i] = 0; }
      if (k == 1) { d[i] = 0; d[n_pts + i] = 1; }
      if (k == 2) { d[i] = m[i]; d[n_pts + i] = m[n_pts + i]; }
      if (k == 3) { d[i] = -m[n_pts + i]; d[n_pts + i] = m[i]; }
    }
    orthonormalise(d, B, k);
    B.set_column(k, d);
  }
  for (int k = 0; k < n_modes; ++k) {
    for (unsigned i = 0; i < len; ++i)
      d[i] = std::sin(1.3 * (k + 1) * i + 0.7 * k) + 0.2 * std::cos(0.37 * i * i + k);
    orthonormalise(d, B, 4 + k);
    B.set_column(4 + k, d);
  }
  return B.extract(len, n_modes, 0, 4);
}

//: The mode variances of the model's density.
inline vnl_vector<double> mode_vars() { return vnl_vector<double>{0.04, 0.02, 0.01}; }

//: An eigen model of the mean and modes, with the given limiter (none: no limits).
inline kesp_eigen_model vector_model(const kesp_params_limiter* limiter = nullptr)
{
  kesp_eigen_model em;
  em.set(modes(), mean_shape(), 1.0, 0.001, mode_vars());
  if (limiter)
    em.set_params_limiter(*limiter);
  else
    em.set_params_limiter(kesp_no_limits());
  return em;
}

inline trov_points_2d points(const vnl_vector<double>& v)
{
  trov_points_2d p;
  p.set(v);
  return p;
}

inline trov_align_similar_2d aligner()
{
  trov_align_similar_2d a;
  a.setNormal(points(mean_shape()));
  return a;
}

//: The shape model of mean, modes and similarity aligner.
inline trov_shape_model model(const kesp_params_limiter* limiter = nullptr)
{
  return trov_shape_model(vector_model(limiter), aligner());
}

//: The model-frame shape of parameters b: mean + P b.
inline vnl_vector<double> shape(const vnl_vector<double>& b)
{
  return mean_shape() + modes().extract(2 * n_pts, b.size(), 0, 0) * b;
}

//: The image-frame points of parameters b under the similarity pose.
inline trov_points_2d image_points(const vnl_vector<double>& b, const vnl_vector<double>& pose)
{
  trov_points_2d p = points(shape(b));
  aligner().applyTrans(p, pose);
  return p;
}

//: A similarity pose of scale s, angle theta (radians) and translation (tx, ty).
inline vnl_vector<double> similarity(double s, double theta, double tx, double ty)
{
  return vnl_vector<double>{s * std::cos(theta), -s * std::sin(theta), tx, ty};
}
} // namespace trov_smf

#endif // trov_shape_model_fixture_h_
