/*
 * Warps an image piecewise-affinely. warp converts both point lists to image coordinates, checks
 * plane counts and list lengths, then calls lirn_fill_triangle once per valid triangle.
 * lirn_fill_triangle scan-converts the destination triangle into row chords and builds the affine
 * map from destination pixels to source places; triangle_filler then decides once, from the ends
 * of each row, whether every place lies well inside the source. It steps along each row, reading
 * nearest or bilinear values through raw or per-pixel-checked paths; bytes are rounded and clamped
 * when interpolated values are stored.
 */
#include "lirn_triangulation_warp.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <iostream>

#include "lirn_triangle_chords.h"

bool lirn_edge_affine_map(const vgl_point_2d<double>& PA, const vgl_point_2d<double>& PB,
                          const vgl_point_2d<double>& QA, const vgl_point_2d<double>& QB, lirn_affine_coeffs& a)
{
  // P is projected on the edge: s = ((P - PA) . (PB - PA)) / d2, then X = QA.x + s qx and Y = QA.y
  // + s qy. Example: PA (0,0), PB (2,0), QA (10,10), QB (10,14) give ayx 2, ax0 10, ay0 10 and
  // zeros elsewhere, so (1, 5) goes to (10, 12).
  const double dx = PB.x() - PA.x(), dy = PB.y() - PA.y();
  const double d2 = dx * dx + dy * dy;
  // Only an exactly zero length fails; a very short edge gives very large coefficients.
  if (d2 == 0)
    return false;
  const double t = 1.0 / d2;
  const double qx = QB.x() - QA.x(), qy = QB.y() - QA.y();
  a.axx = dx * t * qx;
  a.axy = dy * t * qx;
  a.ayx = dx * t * qy;
  a.ayy = dy * t * qy;
  a.ax0 = QA.x() - (PA.x() * a.axx + PA.y() * a.axy);
  a.ay0 = QA.y() - (PA.x() * a.ayx + PA.y() * a.ayy);
  return true;
}

bool lirn_triangle_affine_map(const vgl_point_2d<double>& P1, const vgl_point_2d<double>& P2,
                              const vgl_point_2d<double>& P3, const vgl_point_2d<double>& Q1,
                              const vgl_point_2d<double>& Q2, const vgl_point_2d<double>& Q3, lirn_affine_coeffs& a)
{
  const double third = 0.3333333333333333;
  // Working relative to the centroids fixes the map by P1 and P2 alone: P3 - cP equals -(p1 + p2),
  // so it is sent to -(q1 + q2), which is Q3 - cQ.
  const double cpx = (P3.x() + P2.x() + P1.x()) * third, cpy = (P3.y() + P2.y() + P1.y()) * third;
  const double cqx = (Q3.x() + Q2.x() + Q1.x()) * third, cqy = (Q3.y() + Q2.y() + Q1.y()) * third;
  const double p1x = P1.x() - cpx, p1y = P1.y() - cpy;
  const double p2x = P2.x() - cpx, p2y = P2.y() - cpy;
  const double q1x = Q1.x() - cqx, q1y = Q1.y() - cqy;
  const double q2x = Q2.x() - cqx, q2y = Q2.y() - cqy;

  // The triangle centroid-P1-P2 is a third of P, so P's area is 1.5 |det|; |det| < 1 is the area
  // below 1.5 square pixels.
  const double det = p1x * p2y - p2x * p1y;
  if (std::fabs(det) < 1.0)
  {
    // Too thin to be a triangle: map along its longest edge.
    const double l12 = (P2 - P1).sqr_length();
    const double l13 = (P3 - P1).sqr_length();
    const double l23 = (P3 - P2).sqr_length();
    // Ties go to a later edge: when l12 equals l13 and both are longest, P1-P3 is used, and P2-P3
    // is used whenever it ties for longest. The chosen edge has zero length only when all three
    // points coincide.
    if (l12 > l13 && l12 > l23)
      return lirn_edge_affine_map(P1, P2, Q1, Q2, a);
    if (l13 >= l12 && l13 > l23)
      return lirn_edge_affine_map(P1, P3, Q1, Q3, a);
    return lirn_edge_affine_map(P2, P3, Q2, Q3, a);
  }

  const double r = 1.0 / det;
  // Solving A [p1 p2] = [q1 q2] with the inverse (1/det) [[p2y, -p2x], [-p1y, p1x]] gives these
  // entries; the offsets then send cP to cQ.
  a.axx = (q1x * p2y - q2x * p1y) * r;
  a.axy = (p1x * q2x - p2x * q1x) * r;
  a.ayx = (q1y * p2y - q2y * p1y) * r;
  a.ayy = (p1x * q2y - p2x * q1y) * r;
  a.ax0 = cqx - (cpy * a.axy + cpx * a.axx);
  a.ay0 = cqy - (cpx * a.ayx + cpy * a.ayy);
  return true;
}

bool lirn_triangle_in_image(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                            const vgl_point_2d<double>& p3, unsigned ni, unsigned nj)
{
  const double x_max = double(ni) - 1.0, y_max = double(nj) - 1.0;
  for (const vgl_point_2d<double>* p : {&p1, &p2, &p3})
    if (!(p->x() >= 0 && p->x() <= x_max && p->y() >= 0 && p->y() <= y_max))
      return false;
  return true;
}

namespace
{
// Storing an interpolated value: bytes to the nearest integer (halves upwards), held in 0..255.
template <class T>
inline T from_interpolated(double v)
{
  return static_cast<T>(v);
}
template <>
inline vxl_byte from_interpolated<vxl_byte>(double v)
{
  // Example: 12.5 gives 13, -0.4 gives 0 and 254.6 gives 255; NaN fails r >= 0 and gives 0.
  const double r = v + 0.5;
  if (!(r >= 0.0))
    return 0;
  if (r >= 255.0)
    return 255;
  return static_cast<vxl_byte>(int(r));
}

// The places of a row of a triangle in the source image.
struct row_span
{
  int x_lo, x_hi;
};

// Distance from the edges of the source image within which the places of a triangle are read
// without per-pixel tests. It covers the rounding of the place stepped along a row.
const double safe_margin = 0.01;

template <class srcT, class destT>
class triangle_filler
{
 public:
  // np_ is the smaller plane count, so neither view is used beyond its planes, even when
  // lirn_fill_triangle is called without warp's plane check.
  triangle_filler(vil_image_view<destT>& dest, const vil_image_view<srcT>& src)
    : dest_(dest), src_(src), ni_s_(int(src.ni())), nj_s_(int(src.nj())),
      np_(src.nplanes() < dest.nplanes() ? src.nplanes() : dest.nplanes())
  {
  }

  void fill(const lirn_triangle_chords& chords, const lirn_affine_coeffs& a, bool bilinear)
  {
    const int ni_d = int(dest_.ni()), nj_d = int(dest_.nj());
    if (ni_d == 0 || nj_d == 0 || np_ == 0)
      return;
    const int y0 = chords.min_row() > 0 ? chords.min_row() : 0;
    const int y1 = chords.max_row() < nj_d - 1 ? chords.max_row() : nj_d - 1;
    if (y0 > y1)
      return;

    // Are all source places safely inside the source image? The place is affine along a row,
    // so the ends of each row decide.
    bool safe = ni_s_ > 0 && nj_s_ > 0;
    // The loop stops at the first unsafe end. One flag covers the whole triangle, so one unsafe
    // row sends every row through the checked paths. A source with no pixels starts unsafe, and
    // the checked paths then give 0 everywhere.
    for (int y = y0; y <= y1 && safe; ++y)
    {
      row_span s;
      if (!row(chords, y, ni_d, s))
        continue;
      for (int x : {s.x_lo, s.x_hi})
      {
        const double X = a.axx * x + a.axy * y + a.ax0;
        const double Y = a.ayx * x + a.ayy * y + a.ay0;
        if (!place_is_safe(X, Y, bilinear))
          safe = false;
      }
    }

    for (int y = y0; y <= y1; ++y)
    {
      row_span s;
      if (!row(chords, y, ni_d, s))
        continue;
      // Stepping by axx and ayx per column saves two multiplications per pixel; the rounding this
      // accumulates is what safe_margin allows for.
      double X = a.axx * s.x_lo + a.axy * y + a.ax0;
      double Y = a.ayx * s.x_lo + a.ayy * y + a.ay0;
      for (int x = s.x_lo; x <= s.x_hi; ++x, X += a.axx, Y += a.ayx)
      {
        destT* d = &dest_(unsigned(x), unsigned(y));
        if (bilinear)
        {
          if (safe)
            bilinear_raw(X, Y, d);
          else
            bilinear_checked(X, Y, d);
        }
        else
        {
          if (safe)
            nearest_raw(X, Y, d);
          else
            nearest_checked(X, Y, d);
        }
      }
    }
  }

 private:
  static bool row(const lirn_triangle_chords& chords, int y, int ni_d, row_span& s)
  {
    // Clipping the chord to dest's columns may leave it empty; both passes then skip the row.
    chords.chord(y, s.x_lo, s.x_hi);
    if (s.x_lo < 0)
      s.x_lo = 0;
    if (s.x_hi > ni_d - 1)
      s.x_hi = ni_d - 1;
    return s.x_lo <= s.x_hi;
  }

  // Nearest truncates X + 0.5 toward zero, so places down to just above -1.5 read column 0: X =
  // -1.2 gives int(-0.7) = 0.
  bool place_is_safe(double X, double Y, bool bilinear) const
  {
    // Example with ni_s_ 10: X up to 8.99 gives ix at most 8, so column ix + 1 = 9 exists.
    // bilinear_raw reads that column even when fx is 0, so X = 9.0 must be kept out.
    if (bilinear) // the four pixels (trunc X, trunc Y) .. (trunc X + 1, trunc Y + 1) exist
      return X >= safe_margin && Y >= safe_margin && X <= ni_s_ - 1 - safe_margin && Y <= nj_s_ - 1 - safe_margin;
    // trunc(X + 0.5) in 0 .. ni-1 and trunc(Y + 0.5) in 0 .. nj-1
    return X + 0.5 >= -1 + safe_margin && Y + 0.5 >= -1 + safe_margin && X + 0.5 <= ni_s_ - safe_margin &&
           Y + 0.5 <= nj_s_ - safe_margin;
  }

  void nearest_raw(double X, double Y, destT* d) const
  {
    // Values are converted by static_cast without rounding or clamping; only the interpolated
    // values go through from_interpolated.
    const srcT* s = &src_(unsigned(int(X + 0.5)), unsigned(int(Y + 0.5)));
    const std::ptrdiff_t sp = src_.planestep(), dp = dest_.planestep();
    for (unsigned p = 0; p < np_; ++p)
      d[p * dp] = static_cast<destT>(s[p * sp]);
  }

  void nearest_checked(double X, double Y, destT* d) const
  {
    const std::ptrdiff_t dp = dest_.planestep();
    // trunc(v) lies in 0 .. n-1 exactly when -1 < v < n.
    if (!(X + 0.5 > -1.0 && X + 0.5 < double(ni_s_) && Y + 0.5 > -1.0 && Y + 0.5 < double(nj_s_)))
    {
      for (unsigned p = 0; p < np_; ++p)
        d[p * dp] = destT(0);
      return;
    }
    nearest_raw(X, Y, d);
  }

  void bilinear_raw(double X, double Y, destT* d) const
  {
    // int truncates here as floor, since a safe place has X, Y >= safe_margin. Example: X 2.25, Y
    // 3.5 give ix 2, iy 3 and weights 0.375, 0.125, 0.375, 0.125, which sum to 1.
    const int ix = int(X), iy = int(Y);
    const double fx = X - ix, fy = Y - iy;
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const std::ptrdiff_t si = src_.istep(), sj = src_.jstep(), sp = src_.planestep(), dp = dest_.planestep();
    const srcT* s = &src_(unsigned(ix), unsigned(iy));
    for (unsigned p = 0; p < np_; ++p)
    {
      const srcT* q = s + p * sp;
      const double v = double(q[0]) * w00 + double(q[si]) * w10 + double(q[sj]) * w01 + double(q[si + sj]) * w11;
      d[p * dp] = from_interpolated<destT>(v);
    }
  }

  // Gives 0 off the image; on the last column or row reads no pixel beyond it (its weight is 0).
  void bilinear_checked(double X, double Y, destT* d) const
  {
    const std::ptrdiff_t dp = dest_.planestep();
    // Unlike nearest, bilinear gives 0 for any X below 0, even -0.3, and accepts X up to ni-1
    // exactly.
    if (!(X >= 0 && Y >= 0 && X <= double(ni_s_ - 1) && Y <= double(nj_s_ - 1)))
    {
      for (unsigned p = 0; p < np_; ++p)
        d[p * dp] = destT(0);
      return;
    }
    const int ix = int(X), iy = int(Y);
    const double fx = X - ix, fy = Y - iy;
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    const std::ptrdiff_t si = src_.istep(), sj = src_.jstep(), sp = src_.planestep();
    const srcT* s = &src_(unsigned(ix), unsigned(iy));
    for (unsigned p = 0; p < np_; ++p)
    {
      const srcT* q = s + p * sp;
      const double v00 = double(q[0]);
      // Example with ni_s_ 10 and X 9.0: ix 9 and fx 0, so column 10 is not read and its weight
      // w10 is 0 anyway.
      const double v10 = fx > 0 ? double(q[si]) : 0.0;
      const double v01 = fy > 0 ? double(q[sj]) : 0.0;
      const double v11 = (fx > 0 && fy > 0) ? double(q[si + sj]) : 0.0;
      const double v = v00 * w00 + v10 * w10 + v01 * w01 + v11 * w11;
      d[p * dp] = from_interpolated<destT>(v);
    }
  }

  vil_image_view<destT>& dest_;
  const vil_image_view<srcT>& src_;
  const int ni_s_, nj_s_;
  const unsigned np_;
};
} // namespace

template <class srcT, class destT>
void lirn_fill_triangle(vil_image_view<destT>& dest, const vil_image_view<srcT>& src,
                        const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                        const vgl_point_2d<double>& p3, const vgl_point_2d<double>& q1,
                        const vgl_point_2d<double>& q2, const vgl_point_2d<double>& q3, bool bilinear)
{
  const lirn_triangle_chords chords(q1, q2, q3);
  // A destination triangle that covers no row returns before the map is built.
  if (chords.min_row() > chords.max_row())
    return;
  lirn_affine_coeffs a;
  // The map runs from q onto p, so each destination pixel fetches its source place; it fails only
  // when q1, q2 and q3 coincide.
  if (!lirn_triangle_affine_map(q1, q2, q3, p1, p2, p3, a))
    return;
  triangle_filler<srcT, destT> filler(dest, src);
  filler.fill(chords, a, bilinear);
}

template <class srcT, class destT>
void lirn_triangulation_warp<srcT, destT>::warp(fenk_image_2d_of<destT>& dest,
                                                const std::vector<vgl_point_2d<double>>& dest_points,
                                                const fenk_image_2d_of<srcT>& src,
                                                const std::vector<vgl_point_2d<double>>& src_points,
                                                const std::vector<lirn_tri_vertices>& triangles, bool bilinear)
{
  const char* const who = "lirn_triangulation_warp<srcT,destT>";

  // Points in image coordinates (the lists given are used as they are under Identity).
  const std::vector<vgl_point_2d<double>>* sp = &src_points;
  // Under an Identity transform the caller's list is used directly; otherwise the transformed
  // points go into member buffers that are resized and reused on each call.
  if (src.world_to_image().form() != fenk_transform_2d::Identity)
  {
    src_im_points_.resize(src_points.size());
    for (std::size_t k = 0; k < src_points.size(); ++k)
      src_im_points_[k] = src.world_to_image()(src_points[k]);
    sp = &src_im_points_;
  }
  const std::vector<vgl_point_2d<double>>* dp = &dest_points;
  if (dest.world_to_image().form() != fenk_transform_2d::Identity)
  {
    dest_im_points_.resize(dest_points.size());
    for (std::size_t k = 0; k < dest_points.size(); ++k)
      dest_im_points_[k] = dest.world_to_image()(dest_points[k]);
    dp = &dest_im_points_;
  }

  const vil_image_view<srcT>& src_view = src.image();
  vil_image_view<destT>& dest_view = dest.image();
  if (dest_view.nplanes() < src_view.nplanes())
  {
    std::cerr << who << "::warp() "
              << "source image has " << src_view.nplanes() << '\n'
              << "dest. image has only " << dest_view.nplanes() << '\n';
    std::abort();
  }

  triangles_ = &triangles;
  n_triangles_ = int(triangles.size());
  bilinear_ = bilinear;

  if (dp->size() != sp->size())
  {
    std::cerr << who << "::warp :"
              << "Differing numbers of points" << '\n'
              << dp->size() << " dest. points vs " << sp->size() << " src points" << '\n';
    std::abort();
  }
  const std::vector<vgl_point_2d<double>>& P = *sp;
  const std::vector<vgl_point_2d<double>>& Q = *dp;
  const int n_points = int(P.size());
  lirn_tri_vertices_in_range(triangles, n_points, "lirn_triangulation_warp<srcT,destT>::warp()");

  if (!bilinear_)
  {
    // Reported; the pixels whose source places lie off the image get 0.
    int first_outside = -1;
    // The search stops at the first outside triangle, and only that one is printed; bilinear warps
    // make no such report.
    for (int k = 0; k < n_triangles_ && first_outside < 0; ++k)
    {
      const lirn_tri_vertices& t = triangles[k];
      if (lirn_tri_vertices_valid(t, n_points) &&
          !lirn_triangle_in_image(P[t.v1], P[t.v2], P[t.v3], src_view.ni(), src_view.nj()))
        first_outside = k;
    }
    if (first_outside >= 0)
    {
      const lirn_tri_vertices& t = triangles[first_outside];
      std::cerr << "Source points not all in source image" << '\n';
      std::cout << "Point from " << P[t.v1] << P[t.v2] << P[t.v3] << " outside image [" << 0 << ".."
                << int(src_view.ni()) - 1 << "][" << 0 << ".." << int(src_view.nj()) - 1 << "]" << std::endl;
    }
  }

  // Triangles are filled in list order, so a pixel covered by two triangles keeps the value
  // written by the later one.
  for (int k = 0; k < n_triangles_; ++k)
  {
    const lirn_tri_vertices& t = triangles[k];
    if (!lirn_tri_vertices_valid(t, n_points))
      continue;
    lirn_fill_triangle(dest_view, src_view, P[t.v1], P[t.v2], P[t.v3], Q[t.v1], Q[t.v2], Q[t.v3], bilinear_);
  }
}

#define LIRN_TRIANGULATION_WARP_INSTANTIATE(srcT, destT)                                                          \
  template void lirn_fill_triangle(vil_image_view<destT>&, const vil_image_view<srcT>&,                         \
                                   const vgl_point_2d<double>&, const vgl_point_2d<double>&,                    \
                                   const vgl_point_2d<double>&, const vgl_point_2d<double>&,                    \
                                   const vgl_point_2d<double>&, const vgl_point_2d<double>&, bool);             \
  template class lirn_triangulation_warp<srcT, destT>

// Only these two type pairs are instantiated.
LIRN_TRIANGULATION_WARP_INSTANTIATE(vxl_byte, vxl_byte);
LIRN_TRIANGULATION_WARP_INSTANTIATE(float, float);
