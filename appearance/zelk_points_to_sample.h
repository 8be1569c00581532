#ifndef zelk_points_to_sample_h_
#define zelk_points_to_sample_h_
//:
// \file
// \brief The simplest sampling region: its samples are the control points themselves, one per
// point, with no triangulation. The points sampler (zelk_points_sampler_byte) reads an image at
// the current points.
//
// Neither the region nor its sampler is registered with the binary loaders: they can be created
// by sampler name and written, but a stream that names them is read only where a caller has
// registered them itself.

#include <iosfwd>
#include <string>

#include <vgl/vgl_box_2d.h>

#include "zelk_region_to_sample.h"

class zelk_points_to_sample : public zelk_region_to_sample
{
 public:
  //: An empty trov_points_2d as control points (no samples), one sample per pixel, the empty box
  //  (min (1, 1), max (0, 0)), all-inside flag true.
  zelk_points_to_sample();
  zelk_points_to_sample(const zelk_points_to_sample&) = default;
  zelk_points_to_sample& operator=(const zelk_points_to_sample&) = default;
  ~zelk_points_to_sample() override;

  //: Stores the control points as the base does; the number of samples becomes their number.
  void setControlPts(const trov_points& points) override;

  //: The number of control points.
  unsigned n_pixels() const override { return n_pixels_; }

  //: "zelk_points_to_sample".
  std::string is_a() const override;
  zelk_region_to_sample* clone() const override;

  //: The base summary, then "Number of points: ", "Samples per pixel  : " and
  //  "Samples bounded by: [x0..x1][y0..y1]".
  void print_summary(std::ostream& os) const override;

  //: Version 2: short 2, the base record, the sample box (VXL's box record), samples per pixel
  //  (int), the all-inside flag (bool), the number of samples (unsigned).
  void b_write(vsl_b_ostream& bfs) const override;

  //: Reads versions 2 and 1 (version 1 holds an int in place of samples per pixel, which is not
  //  kept and draws a warning unless it is 1). The record must hold control points whose number
  //  is its number of samples and a box whose default image (the box with a margin of 2 pixels)
  //  has a size that fits an int. A record that fails, or another version
  //  ("zelk_points_to_sample::b_read() Unexpected version number N"), puts the stream into its bad
  //  state and leaves the region as it was.
  void b_read(vsl_b_istream& bfs) override;

  //: The box that the sampler's default image covers; only reading a record changes it.
  const vgl_box_2d<int>& sample_box() const { return box_; }
  //: True when the points sampler may skip its bounds tests wherever the points keep 5% of the
  //  image size from every edge.
  bool all_inside() const { return all_inside_; }
  void set_all_inside(bool b) { all_inside_ = b; }
  //: Stored and printed; nothing else uses it.
  int samples_per_pixel() const { return samples_per_pixel_; }

  //: Same number of samples and of control points.
  bool operator==(const zelk_points_to_sample& r) const;

  short version_no() const { return 2; }

 private:
  int samples_per_pixel_ = 1;
  vgl_box_2d<int> box_;
  bool all_inside_ = true;
  unsigned n_pixels_ = 0;
};

#endif // zelk_points_to_sample_h_
