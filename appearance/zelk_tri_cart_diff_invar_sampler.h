#ifndef zelk_tri_cart_diff_invar_sampler_h_
#define zelk_tri_cart_diff_invar_sampler_h_
//:
// \file
// \brief The differential-invariant sampler: over a triangles region, records at every sample
// pixel eight Cartesian differential invariants of the image (see zelk_diff_invar_image.h)
// instead of its intensity.
//
// Before sampling it cuts a window about the points out of the image (their box grown by
// trunc(k w + 2) pixels, k the pixel size of one reference-frame pixel at the points' size and w
// the smoothing width; the whole image when some samples lie outside their triangles) and
// computes the invariants over it with Gaussian derivatives of sigma k w pixels, the kernels no
// wider than the window's smaller side. Every invariant is squared. The eight planes of every
// image plane are read at the sample pixels, placed as the triangle sampler places them, by
// bilinear interpolation: element (8p + i) n + e holds invariant i of image plane p at table entry
// e (n entries). Each image plane's values are normalised in three groups: invariant 0,
// invariants 1 to 3, and invariants 4 to 7 (norm_method).
//
// A width that is not positive means no smoothing: kernels of a single tap, whose derivatives
// are 0. Degenerate points throw the degeneracy exception; a window or a sampling that reads
// nothing of the image throws the outside-image exception.
//
// Property keys of its own: "norm_method" ("sigmoid" or "cdf"), "smoothing_width" (a number; a
// negative one is stored as 0), "tri_filepath" (see the triangle sampler).

#include <iosfwd>
#include <string>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>

#include "zelk_diff_invar_image.h"
#include "zelk_normalise_samples.h"
#include "zelk_region_sampler.h"
#include "zelk_tri_sampling.h"

template <class T>
class zelk_tri_cart_diff_invar_sampler : public zelk_region_sampler
{
 public:
  //: No region; smoothing width 1, sigmoid normalisation; defaults of the base.
  zelk_tri_cart_diff_invar_sampler();
  //: Copies the settings and every work image into memory of its own.
  zelk_tri_cart_diff_invar_sampler(const zelk_tri_cart_diff_invar_sampler& s);
  zelk_tri_cart_diff_invar_sampler& operator=(const zelk_tri_cart_diff_invar_sampler& s);
  ~zelk_tri_cart_diff_invar_sampler() override;

  //: 8.
  unsigned values_per_pixel() const override { return 8; }

  //: As the triangle sampler: the region's box with a margin of 2 pixels, blanked to 0.
  void clearDefault(fenk_image& image) override;

  //: Samples image (a fenk_image_2d_of<T>) at points (a trov_points_2d, world coordinates) into
  //  v: builds the invariant image of a window, then takes the unchecked path when the region's
  //  samples all lie inside their triangles, the box of the mapped points grown by 5% keeps more
  //  than 5% of the image from its edges (up to 95% of the width and height at the right and
  //  bottom) and every read lies inside the invariant image; the checked path otherwise.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: The base's problems, a region that is not a zelk_triangles_to_sample or has no control
  //  points, and an image that is not a fenk_image_2d_of<T>.
  std::string sampling_problem(const fenk_image& image) const override;

  //: Not implemented: prints
  //  "zelk_tri_cart_diff_invar_sampler<T>::subSample1() Not implemented. Sorry.".
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;

  //: Writes invariant 0 of every image plane into the reference-frame image: v[8n p + e] at the
  //  pixel of table entry e in plane p, then the fill pairs. Bytes are truncated toward zero and
  //  clamped to 0..255.
  void reconstructDefault1(fenk_image& image, const double* v) override;

  //: reconstructDefault1 into the default image, then the warp onto image at points.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_tri_cart_diff_invar_sampler<vxl_byte>" or "zelk_tri_cart_diff_invar_sampler<float>".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;

  //: One line: "Normalise with: " and "sigmoid" or "cdf" (another code prints a warning on
  //  std::cerr), then ", smoothing width: " and the width.
  void print_summary(std::ostream& os) const override;

  //: short 3, the base record, int norm_method, double smoothing_width.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Versions 1 (the base record and the method; width 1), 2 (an unsigned int between the method
  //  and the width, read and dropped) and 3. Another version or a width that is not finite puts
  //  the stream into its bad state with an "I/O ERROR: " message and leaves the sampler as it
  //  was. A method other than 1 or 2 is kept: the sampler then normalises with the sigmoid.
  void b_read(vsl_b_istream& bfs) override;

  //: The base keys, then "norm_method", "smoothing_width" and "tri_filepath" (a key with an
  //  empty value changes nothing). An unknown norm_method word, an unreadable triangulation file
  //  or unknown labels give false with a message on std::cerr.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Sampling of image (the invariant image, of floats) with bounds handling: positions off the
  //  image read 0.
  virtual void sample1_checks(double* v, const fenk_image& image, const trov_points& points);
  //: Sampling without bounds tests; only for positions that all lie inside the image.
  virtual void sample1_nochecks(double* v, const fenk_image& image, const trov_points& points);

  double smoothing_width() const { return smoothing_width_; }
  void set_smoothing_width(double w) { smoothing_width_ = w; }
  //: 1 sigmoid, 2 cdf.
  int norm_method() const { return norm_method_; }
  void set_norm_method(int m) { norm_method_ = m; }

  //: The squared invariants of the last sampled window, with the window's transform.
  const fenk_image_2d_of<float>& invariant_image() const { return invariants_; }
  const fenk_image_2d_of<T>& default_image() const { return tri_.default_image(); }
  const std::vector<vgl_point_2d<double>>& reference_points() const { return tri_.reference_points(); }

  short version_no() const { return 3; }

 private:
  //: The squared invariants of the pixels of box (image coordinates) grown by margin, cut to
  //  image, at scale sigma.
  void build_invariants(const fenk_image_2d_of<T>& image, const zelk_tri_box& box, double margin, double sigma);
  //: Both sampling paths.
  template <bool Checked>
  void sample_invariants(double* v, const fenk_image& image, const trov_points& points);
  //: sample1_checks on the invariant image, then the outside-image exception when no sample read it.
  void checked_on_image(double* v, const trov_points& points);

  zelk_tri_sampling<T> tri_;
  fenk_image_2d_of<float> invariants_;
  fenk_image_2d_of<T> window_;
  double smoothing_width_ = 1.0;
  int norm_method_ = 1;
  diff_invar_workspace invar_work_;
  zelk_norm_workspace norm_work_;
  //: The sample positions of the current call in the invariant image.
  std::vector<vgl_point_2d<double>> positions_;
};

extern template class zelk_tri_cart_diff_invar_sampler<vxl_byte>;
extern template class zelk_tri_cart_diff_invar_sampler<float>;

#endif // zelk_tri_cart_diff_invar_sampler_h_
