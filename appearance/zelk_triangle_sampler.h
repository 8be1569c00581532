#ifndef zelk_triangle_sampler_h_
#define zelk_triangle_sampler_h_
//:
// \file
// \brief The triangle sampler: samples an image over a triangles region (a piecewise-affine warp
// of the image onto the region's reference frame, computed per sample pixel), and writes
// textures back into images through the triangulation warp.
//
// Texture vectors are plane-major: element p*n + k holds plane p at sample k, n being the number
// of entries of the region's sample table and k following the table's order.
//
// Sampling places sample k at w1 P[i1] + w2 P[i2] + w3 P[i3] (the table entry's weights and point
// indices, P the points mapped into image coordinates by the image's world-to-image transform)
// and reads the image there: nearest pixel when sample_interp() is 0, bilinear interpolation
// otherwise. The checked path gives 0 for positions off the image; the unchecked path reads
// without tests and is chosen only when every position is known to lie well inside the image.
//
// Property key of its own: "tri_filepath", a triangulation file whose triangles the region uses
// from the next time its control points are set.

#include <iosfwd>
#include <string>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>

#include "zelk_region_sampler.h"
#include "zelk_tri_sampling.h"

template <class T>
class zelk_triangle_sampler : public zelk_region_sampler
{
 public:
  //: No region, defaults of the base, empty default image and point lists.
  zelk_triangle_sampler();
  //: Copies the settings, the reference and image points, and the default image's pixels.
  zelk_triangle_sampler(const zelk_triangle_sampler& s) = default;
  zelk_triangle_sampler& operator=(const zelk_triangle_sampler& s) = default;
  ~zelk_triangle_sampler() override;

  //: 1.
  unsigned values_per_pixel() const override { return 1; }

  //: Resizes image (a fenk_image_2d_of<T>) to n_default_planes() planes covering the region's
  //  box with a margin of 2 pixels, sets its transform so that world (box.min - 2) is pixel
  //  (0, 0), and fills it with 0.
  void clearDefault(fenk_image& image) override;

  //: Samples image (a fenk_image_2d_of<T>) at points (a trov_points_2d, world coordinates) into
  //  v. Throws trov_exception_instance_degeneracy("zelk_triangle_sampler<>: Points are NaNs.")
  //  when the first x coordinate is NaN, and trov_exception_instance_outside_image
  //  ("zelk_triangle_sampler<>: Sampling completely outside image.") when no sample position
  //  reads the image (v then holds zeros). Takes the unchecked path when the region's samples all
  //  lie inside their triangles and the box of the points, mapped into the image and grown by 5%
  //  about its centre, keeps more than 5% of the image size from the left and top edges and ends
  //  below 95% of it minus one pixel at the right and bottom; the checked path otherwise.
  //  Aborts, with a message, for another number of points than the region's control points, an
  //  image whose plane count is not n_default_planes(), or no region.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: The base's problems, a region that is not a zelk_triangles_to_sample or has no control
  //  points, and an image that is not a fenk_image_2d_of<T>.
  std::string sampling_problem(const fenk_image& image) const override;

  //: Samples the listed table entries only, by the checked rules: v receives
  //  n_default_planes() x indices.size() values, plane-major. An index outside the table aborts.
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;

  //: Writes v into image (resized and blanked by clearDefault): value k at the pixel of table
  //  entry k, then each fill pair's destination receives its source's value. Bytes take the
  //  value truncated toward zero and clamped to 0..255; floats the nearest float.
  void reconstructDefault1(fenk_image& image, const double* v) override;

  //: Writes v into the default image, then warps it onto image (a fenk_image_2d_of<T>) at points
  //  with the region's triangles (bilinear when warp_interp() is not 0, else nearest pixel). The
  //  warp's source points are the region's control points as they were at the first call.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_triangle_sampler<vxl_byte>" or "zelk_triangle_sampler<float>".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 2, then the base record.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Version 1 reads nothing more (the settings stay as they were); version 2 the base record;
  //  another version prints "zelk_triangle_sampler<T>::b_read() Unexpected version number N" and
  //  puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;

  //: The base keys and "tri_filepath" (see the file comment). An unreadable triangulation file
  //  or unknown labels give false, with a message on std::cerr.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Sampling with bounds handling: positions off the image give 0.
  virtual void sample1_checks(double* v, const fenk_image& image, const trov_points& points);
  //: Sampling without any bounds test; only for positions that all lie inside the image.
  virtual void sample1_nochecks(double* v, const fenk_image& image, const trov_points& points);

  //: The image the last reconstruction wrote in the reference frame.
  const fenk_image_2d_of<T>& default_image() const { return tri_.default_image(); }
  //: The warp's source points (filled on the first reconstruct1).
  const std::vector<vgl_point_2d<double>>& reference_points() const { return tri_.reference_points(); }

  short version_no() const { return 2; }

 private:
  //: sample1_checks, then the outside-image exception when no sample read the image.
  void checked_on_image(double* v, const fenk_image& image, const trov_points& points);
  //: Checks the point and plane counts, then maps the points into image.
  void load_image_points(const fenk_image_2d_of<T>& image, const trov_points& points, const char* who);

  zelk_tri_sampling<T> tri_;
};

//: A stored model that names the byte sampler by its older name reads as this class, which
//  behaves as zelk_triangle_sampler<vxl_byte>.
class zelk_triangle_sampler_byte : public zelk_triangle_sampler<vxl_byte>
{
 public:
  ~zelk_triangle_sampler_byte() override;
  //: "zelk_triangle_sampler_byte".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
};

//: The float sampler under its older name.
class zelk_triangle_sampler_float : public zelk_triangle_sampler<float>
{
 public:
  ~zelk_triangle_sampler_float() override;
  //: "zelk_triangle_sampler_float".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
};

extern template class zelk_triangle_sampler<vxl_byte>;
extern template class zelk_triangle_sampler<float>;

#endif // zelk_triangle_sampler_h_
