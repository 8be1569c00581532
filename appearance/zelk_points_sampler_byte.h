#ifndef zelk_points_sampler_byte_h_
#define zelk_points_sampler_byte_h_
//:
// \file
// \brief The sampler of the points region: reads a byte image at the current points, giving one
// value per point and image plane.
//
// Texture vectors are plane-major: element p*n + k holds plane p at point k, n being the number
// of points. A point is read by bilinear interpolation when sample_interp() is not 0, else at
// the nearest pixel (halves rounded away from zero). The checked path gives 0 for a position off
// the image, and throws trov_exception_instance_outside_image when no position lies on it; the
// unchecked path reads without tests and is taken only when every position lies inside the image.
//
// The region must be a zelk_points_to_sample. Configuration reads the keys shared by all
// samplers; the record holds only its version, so the three settings are not stored.

#include <iosfwd>
#include <string>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include "zelk_region_sampler.h"

class zelk_points_to_sample;

class zelk_points_sampler_byte : public zelk_region_sampler
{
 public:
  zelk_points_sampler_byte();
  ~zelk_points_sampler_byte() override;

  //: 1.
  unsigned values_per_pixel() const override { return 1; }

  //: Resizes image (a fenk_image_2d_of<vxl_byte>) to n_default_planes() planes covering the
  //  region's sample box with a margin of 2 pixels, its transform putting world (box.min - 2) at
  //  pixel (0, 0), and fills it with 0.
  void clearDefault(fenk_image& image) override;

  //: Samples image (a fenk_image_2d_of<vxl_byte>) at points (a trov_points_2d, world
  //  coordinates, mapped through the image's world-to-image transform) into v. Takes the
  //  unchecked path when the region's all-inside flag is set, the box of the mapped points grown
  //  by 5% about its centre keeps more than 5% of the image size from the left and top edges and
  //  ends below 95% of it at the right and bottom, and every mapped point lies below the last
  //  column and row (so that bilinear reads stay inside); the checked path otherwise. Aborts,
  //  with a message, for a number of points other than the region's, an image whose plane count
  //  is not n_default_planes(), no region or a region of another class.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: The base's problems, a region that is not a zelk_points_to_sample or has no control
  //  points, and an image that is not a fenk_image_2d_of<vxl_byte>.
  std::string sampling_problem(const fenk_image& image) const override;

  //: Not provided: a message and abort.
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;
  //: Not provided: a message and abort.
  void reconstructDefault1(fenk_image& image, const double* v) override;
  //: Not provided: a message; the image is left as it was.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_points_sampler_byte".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1 and nothing else.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the version; another than 1 prints
  //  "zelk_points_sampler_byte::b_read() Unexpected version number N" and puts the stream into
  //  its bad state.
  void b_read(vsl_b_istream& bfs) override;

  //: The keys shared by all samplers. A sampler already bound to a region of another class than
  //  zelk_points_to_sample refuses its configuration with a message (false).
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Sampling with bounds handling: positions off the image give 0; when every position is off
  //  the image, trov_exception_instance_outside_image.
  virtual void sample1_checks(double* v, const fenk_image& image, const trov_points& points);
  //: Sampling without bounds tests; only for positions that all lie inside the image, at least
  //  one pixel from the last column and row.
  virtual void sample1_nochecks(double* v, const fenk_image& image, const trov_points& points);

  short version_no() const { return 1; }

 private:
  //: The region as a points region; aborts when there is none or it is of another class.
  const zelk_points_to_sample& points_region() const;
  //: Checks the point and plane counts, then fills the image-points buffer with points mapped
  //  into image coordinates; returns the image's view.
  const vil_image_view<vxl_byte>& load_image_points(const fenk_image& image, const trov_points& points);
  //: True when every position in the image-points buffer may be read without tests.
  bool nochecks_allowed(const vil_image_view<vxl_byte>& view) const;

  std::vector<vgl_point_2d<double>> image_points_;
};

#endif // zelk_points_sampler_byte_h_
