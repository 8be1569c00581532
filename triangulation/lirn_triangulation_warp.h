#ifndef lirn_triangulation_warp_h_
#define lirn_triangulation_warp_h_
// Piecewise-affine warp: every triangle of the destination points is filled, pixel by pixel,
// with the values found at the corresponding places of the same triangle of the source points.
// Pixels that no destination triangle covers keep their values.

#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>

#include "lirn_tri_vertices.h"

//: The affine map (x, y) -> (axx x + axy y + ax0, ayx x + ayy y + ay0).
struct lirn_affine_coeffs
{
  double axx = 1, axy = 0, ax0 = 0;
  double ayx = 0, ayy = 1, ay0 = 0;
};

//: The affine map that sends the triangle P1, P2, P3 onto Q1, Q2, Q3. A triangle P of area
//  below 1.5 square pixels is taken as a segment: the map then runs along its longest edge onto
//  the matching edge of Q (lirn_edge_affine_map). False when there is no map (three coincident
//  points).
bool lirn_triangle_affine_map(const vgl_point_2d<double>& P1, const vgl_point_2d<double>& P2,
                              const vgl_point_2d<double>& P3, const vgl_point_2d<double>& Q1,
                              const vgl_point_2d<double>& Q2, const vgl_point_2d<double>& Q3,
                              lirn_affine_coeffs& a);

//: The map that sends each point P to QA + s (QB - QA), s being the position of P projected on
//  the edge PA-PB (0 at PA, 1 at PB). False when PA and PB coincide.
bool lirn_edge_affine_map(const vgl_point_2d<double>& PA, const vgl_point_2d<double>& PB,
                          const vgl_point_2d<double>& QA, const vgl_point_2d<double>& QB, lirn_affine_coeffs& a);

//: True when 0 <= x <= ni-1 and 0 <= y <= nj-1 for all three points.
bool lirn_triangle_in_image(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                            const vgl_point_2d<double>& p3, unsigned ni, unsigned nj);

//: Fills the pixels of dest covered by the triangle q1, q2, q3 (lirn_triangle_chords) with the
//  values of src at the places the affine map from q onto p1, p2, p3 gives (image coordinates),
//  in planes 0 .. src.nplanes()-1 of dest. Nearest pixel: the source pixel (trunc(X + 0.5),
//  trunc(Y + 0.5)) copied unchanged; bilinear: interpolation of the four pixels around (X, Y),
//  stored in bytes as trunc(value + 0.5). Rows and columns are limited to dest; a source place
//  off src gives 0 (nearest: column or row outside src; bilinear: X or Y outside 0 .. n-1).
//  Per-pixel tests are made only for triangles whose source places are not all safely inside
//  src (checked once per row); the values do not depend on that choice.
template <class srcT, class destT>
void lirn_fill_triangle(vil_image_view<destT>& dest, const vil_image_view<srcT>& src,
                        const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2,
                        const vgl_point_2d<double>& p3, const vgl_point_2d<double>& q1,
                        const vgl_point_2d<double>& q2, const vgl_point_2d<double>& q3, bool bilinear);

template <class srcT, class destT>
class lirn_triangulation_warp
{
 public:
  lirn_triangulation_warp() = default;

  //: Warps src (points src_points, world coordinates) onto dest (points dest_points): each
  //  triangle of dest_points is filled from the same triangle of src_points, through each image's
  //  world-to-image transform. Aborts, with a message on std::cerr, when dest has fewer planes
  //  than src or the two point lists differ in length. With nearest-pixel interpolation, source
  //  triangles not wholly in src are reported ("Source points not all in source image" on
  //  std::cerr, "Point from ..." for the first such triangle on std::cout) and their pixels off
  //  src get 0. Triangles with a point index outside the point lists are reported and skipped.
  void warp(fenk_image_2d_of<destT>& dest, const std::vector<vgl_point_2d<double>>& dest_points,
            const fenk_image_2d_of<srcT>& src, const std::vector<vgl_point_2d<double>>& src_points,
            const std::vector<lirn_tri_vertices>& triangles, bool bilinear);

 private:
  //: The triangles of the current call (not owned) and their number.
  const std::vector<lirn_tri_vertices>* triangles_ = nullptr;
  int n_triangles_ = 0;
  bool bilinear_ = false;
  //: Source and destination points in image coordinates, when a transform had to be applied.
  std::vector<vgl_point_2d<double>> src_im_points_;
  std::vector<vgl_point_2d<double>> dest_im_points_;
};

#endif // lirn_triangulation_warp_h_
