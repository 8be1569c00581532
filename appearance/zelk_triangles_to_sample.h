#ifndef zelk_triangles_to_sample_h_
#define zelk_triangles_to_sample_h_
//:
// \file
// \brief The sampling region made of triangles over the control points.
//
// The control points define a reference frame in which one unit is one pixel. The region covers
// every integer pixel of that frame inside one of its triangles and keeps, per pixel, the
// triangle and the barycentric weights that place the pixel relative to the triangle's three
// control points (the sample table). A sampler bound to the region places each sample pixel in
// an image at any other set of points with those weights, and writes textures back into the
// reference frame along the region's rows of pixels (chords).
//
// Sample order: the table lists the chords from the last to the first, each from start_x to
// end_x; the chords come row by row with y increasing, so sample 0 is the leftmost pixel of the
// last run of the row with the largest y. Every texture vector follows this order.
//
// The triangles come from set_triangles (the samplers' "tri_filepath" property). When the region
// has none at the moment its control points are set, it triangulates the control points itself
// and writes the triangles to "auto_tri.tri" in the working directory. Everything per pixel is
// computed when the control points are set and is stored in the region's record, so reading a
// model never recomputes it.

#include <iosfwd>
#include <string>
#include <vector>

#include <vgl/vgl_box_2d.h>
#include <vgl/vgl_point_2d.h>

#include <lirn_tri_coord.h>
#include <lirn_tri_vertices.h>
#include <ozb_chord.h>

#include "zelk_region_to_sample.h"

class zelk_triangles_to_sample : public zelk_region_to_sample
{
 public:
  //: Empty tables, empty box, all-inside flag true; an empty trov_points_2d as control points.
  zelk_triangles_to_sample();
  zelk_triangles_to_sample(const zelk_triangles_to_sample&) = default;
  zelk_triangles_to_sample& operator=(const zelk_triangles_to_sample&) = default;
  ~zelk_triangles_to_sample() override;

  //: Stores the control points (a trov_points_2d, reference-frame coordinates; any other kind of
  //  point set is a fault of the caller and aborts) and, when they are not empty, rebuilds the
  //  chords, box, fill pairs, sample table and all-inside flag from them and the triangles,
  //  triangulating the points first when there are no triangles. An empty set leaves the tables
  //  as they were.
  void setControlPts(const trov_points& points) override;

  //: Number of entries of the sample table.
  unsigned n_pixels() const override { return unsigned(tri_coords_.size()); }

  //: "zelk_triangles_to_sample".
  std::string is_a() const override;
  zelk_region_to_sample* clone() const override;

  //: The base summary, then "Number of triangles: N" and "Samples bounded by: [x0..x1][y0..y1]".
  void print_summary(std::ostream& os) const override;

  //: Record version 2: short 2, the base record, the sample table, the triangles, the chords,
  //  the box, the all-inside flag, the fill pairs (each list as VXL's list record).
  void b_write(vsl_b_ostream& bfs) const override;

  //: Reads versions 2 and 1 (version 1 carries an int after the box; a value other than 1
  //  prints a warning). Nothing is recomputed. The record is checked before it is taken: the
  //  control points must be a 2-d set, every table and triangle index must name a control point,
  //  the chords must hold exactly the table's pixels and lie, with the fill pairs, in the box,
  //  which must be the chords' box grown by one pixel, and a table said to lie wholly inside its
  //  triangles must carry weights that do. A record that fails puts the stream into its bad state
  //  with an "I/O ERROR: " message and leaves the region as it was. An unknown version prints
  //  "zelk_triangles_to_sample::b_read() Unexpected version number N" and puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;

  //: Replaces the triangle list; it takes effect at the next setControlPts.
  void set_triangles(const std::vector<lirn_tri_vertices>& triangles);

  // ---- read access for the samplers ----

  //: One entry per sample pixel, in sample order.
  const std::vector<lirn_tri_coord>& tri_coords() const { return tri_coords_; }
  const std::vector<lirn_tri_vertices>& triangles() const { return triangles_; }
  //: The covered pixels as row runs, rows in increasing y, runs left to right.
  const std::vector<ozb_chord>& chords() const { return chords_; }
  //: Destination and source pixels in turn: element 2i is an uncovered pixel next to the covered
  //  area, element 2i+1 the covered neighbour whose value it receives on reconstruction.
  const std::vector<vgl_point_2d<int>>& fill_pairs() const { return fill_pairs_; }
  //: Bounding box of the chords grown by one pixel on every side; empty before any points.
  const vgl_box_2d<int>& box() const { return box_; }
  //: True when every sample pixel lies inside its triangle (every weight in [0, 1]).
  bool all_inside() const { return all_inside_; }

  short version_no() const { return 2; }

 private:
  std::vector<lirn_tri_coord> tri_coords_;
  std::vector<lirn_tri_vertices> triangles_;
  std::vector<ozb_chord> chords_;
  std::vector<vgl_point_2d<int>> fill_pairs_;
  vgl_box_2d<int> box_;
  bool all_inside_ = true;
};

#endif // zelk_triangles_to_sample_h_
