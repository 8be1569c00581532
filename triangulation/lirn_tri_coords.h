#ifndef lirn_tri_coords_h_
#define lirn_tri_coords_h_
// Rasterisation of a triangle list into row spans, and the per-pixel tables that give every
// pixel of those spans its triangle and barycentric weights.
//
// Table order: the pixels of the chords from the last chord to the first, each chord from
// start_x to end_x. With chords in row order (as lirn_mask_to_chords gives them), entry 0 is
// the leftmost pixel of the last run of the last row.

#include <vector>

#include <vgl/vgl_box_2d.h>
#include <vgl/vgl_point_2d.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include <ozb_chord.h>

#include "lirn_tri_coord.h"
#include "lirn_tri_vertices.h"

//: Replaces chords by the maximal runs of non-zero pixels of plane 0 of mask, row by row from
//  row 0, left to right within a row.
void lirn_mask_to_chords(std::vector<ozb_chord>& chords, const vil_image_view<vxl_byte>& mask);

//: Replaces chords by the integer pixels covered by the triangles over points (in point
//  coordinates). A triangle with a point index outside the list covers nothing (reported on
//  std::cerr); points too far off (beyond 1e9) or not finite give no chords (reported).
void lirn_triangles_to_chords(std::vector<ozb_chord>& chords, const std::vector<lirn_tri_vertices>& triangles,
                              const std::vector<vgl_point_2d<double>>& points);

//: Bounding box of the first count chords: smallest start_x to largest end_x, smallest to
//  largest y. The empty box (min (1, 1), max (0, 0)) for count < 1.
vgl_box_2d<int> lirn_chords_box(const ozb_chord* chords, int count);
inline vgl_box_2d<int> lirn_chords_box(const std::vector<ozb_chord>& chords)
{
  return lirn_chords_box(chords.empty() ? nullptr : &chords[0], int(chords.size()));
}

//: Fills table with one entry per pixel of the first count chords (order above): the first
//  triangle whose test holds at the pixel, or, for a pixel in no triangle, the triangle whose
//  centroid is nearest (its weights then lie outside [0, 1]). The table is resized to the number
//  of pixels when its size differs. With no triangles the table keeps its contents.
//  Flat triangles (whose weights cannot be computed) and triangles with a point index outside
//  the list (reported on std::cerr) own no pixel; when no other triangle exists a pixel takes the
//  nearest flat triangle with weights (1, 0, 0).
//  Returns true when every pixel lay in a triangle and every triangle could be used.
bool lirn_calc_tri_coords(std::vector<lirn_tri_coord>& table, const ozb_chord* chords, int count,
                          const std::vector<vgl_point_2d<double>>& points,
                          const std::vector<lirn_tri_vertices>& triangles);
inline bool lirn_calc_tri_coords(std::vector<lirn_tri_coord>& table, const std::vector<ozb_chord>& chords,
                                 const std::vector<vgl_point_2d<double>>& points,
                                 const std::vector<lirn_tri_vertices>& triangles)
{
  return lirn_calc_tri_coords(table, chords.empty() ? nullptr : &chords[0], int(chords.size()), points, triangles);
}

//: As lirn_calc_tri_coords, with entry k for query_points[k].
bool lirn_calc_tri_coords_at_points(std::vector<lirn_tri_coord>& table,
                                    const std::vector<vgl_point_2d<double>>& query_points,
                                    const std::vector<vgl_point_2d<double>>& points,
                                    const std::vector<lirn_tri_vertices>& triangles);

#endif // lirn_tri_coords_h_
