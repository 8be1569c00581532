#ifndef zelk_tri_grad_sampler_h_
#define zelk_tri_grad_sampler_h_
//:
// \file
// \brief The gradient sampler: over a triangles region, records how the intensity changes around
// each sample pixel instead of the intensity itself.
//
// Each sample pixel is placed in the image as the triangle sampler places it. For every image
// plane two values are written there: the differences across a square of side s (the size of the
// points relative to the region's reference frame, in world units) centred on the position,
// along the world x axis, (b + d) - (a + c), and along the world y axis, (c + d) - (a + b), where
// a, b, c and d are the bilinear values at the corners P - dx/2 - dy/2, P + dx/2 - dy/2,
// P - dx/2 + dy/2 and P + dx/2 + dy/2 (dx, dy the world steps (s, 0) and (0, s) carried into the
// image). The vector is plane-major, one pair per table entry: element 2n p + 2e holds the first
// value, 2n p + 2e + 1 the second (n entries). It is then normalised as a whole (see norm_method).
//
// Before sampling, the image can be smoothed with a five-tap Gaussian of sigma k x
// smoothing_width pixels, k being the pixel size of one reference-frame pixel at the points'
// size; only a window around the points (their box grown by 5% and 4 pixels) is smoothed when
// every sample lies inside its triangle. A width that is not positive means no smoothing: the
// sampler then reads the caller's image itself.
//
// Degenerate points (not finite, or control points of no size) throw the degeneracy exception;
// a sampling that reads nothing of the image throws the outside-image exception.
//
// Property keys of its own: "tri_filepath" (see the triangle sampler), "mod_pi" (a boolean word),
// "smoothing_width" (a number), "norm_method" ("sigmoid" or "cdf").

#include <iosfwd>
#include <string>
#include <vector>

#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>

#include "zelk_normalise_samples.h"
#include "zelk_region_sampler.h"
#include "zelk_tri_sampling.h"

template <class T>
class zelk_tri_grad_sampler : public zelk_region_sampler
{
 public:
  //: No region; mod_pi false, no smoothing, sigmoid normalisation; defaults of the base.
  zelk_tri_grad_sampler();
  //: Copies the settings and every work image into memory of its own.
  zelk_tri_grad_sampler(const zelk_tri_grad_sampler& s);
  zelk_tri_grad_sampler& operator=(const zelk_tri_grad_sampler& s);
  ~zelk_tri_grad_sampler() override;

  //: 2.
  unsigned values_per_pixel() const override { return 2; }

  //: As the triangle sampler: the region's box with a margin of 2 pixels, blanked to 0.
  void clearDefault(fenk_image& image) override;

  //: Samples image (a fenk_image_2d_of<T>) at points (a trov_points_2d, world coordinates) into
  //  v: chooses and prepares the sampled image (the caller's, or a smoothed window of it), then
  //  the unchecked path when the region's samples all lie inside their triangles, the points keep
  //  5% of the sampled image from its edges (see the triangle sampler) and every corner of every
  //  square lies inside it; the checked path otherwise.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: The base's problems, a region that is not a zelk_triangles_to_sample or has no control
  //  points, and an image that is not a fenk_image_2d_of<T>.
  std::string sampling_problem(const fenk_image& image) const override;

  //: Not implemented: prints "zelk_tri_grad_sampler<T>::subSample1() Not implemented. Sorry.".
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;

  //: Writes the second value of every pair into the reference-frame image (resized and blanked
  //  by clearDefault): v[2n p + 2e + 1] at the pixel of table entry e in plane p, then the fill
  //  pairs. Bytes are truncated toward zero and clamped to 0..255.
  void reconstructDefault1(fenk_image& image, const double* v) override;

  //: reconstructDefault1 into the default image, then the warp onto image at points.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_tri_grad_sampler<vxl_byte>" or "zelk_tri_grad_sampler<float>".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;

  //: One line: "Mod Pi: 0", ", No smoothing." or ", Smoothing width." and the width, then
  //  ", Normalise with: " and "sigmoid" or "cdf" (another code prints a warning on std::cerr).
  void print_summary(std::ostream& os) const override;

  //: short 4, the base record, bool mod_pi, double smoothing_width, int norm_method.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Versions 1 (nothing more; no smoothing, sigmoid), 2 (the base record), 3 (and mod_pi and
  //  the width) and 4. Another version or a width that is not finite puts the stream into its
  //  bad state with an "I/O ERROR: " message and leaves the sampler as it was. A method other
  //  than 1 or 2 is kept: the sampler then leaves its vectors unnormalised.
  void b_read(vsl_b_istream& bfs) override;

  //: The base keys, then "tri_filepath", "mod_pi", "smoothing_width" and "norm_method" (a key
  //  with an empty value changes nothing). An unreadable triangulation file, an unknown
  //  norm_method word or unknown labels give false with a message on std::cerr.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Sampling of image (the sampled image) with bounds handling: corners off the image read 0.
  virtual void sample1_checks(double* v, const fenk_image& image, const trov_points& points);
  //: Sampling without bounds tests; only for squares that all lie inside the image.
  virtual void sample1_nochecks(double* v, const fenk_image& image, const trov_points& points);

  bool mod_pi() const { return mod_pi_; }
  void set_mod_pi(bool b) { mod_pi_ = b; }
  double smoothing_width() const { return smoothing_width_; }
  void set_smoothing_width(double w) { smoothing_width_ = w; }
  //: 1 sigmoid, 2 cdf.
  int norm_method() const { return norm_method_; }
  void set_norm_method(int m) { norm_method_ = m; }

  //: The image the last sample1 read (the caller's image or the smoothed window).
  const fenk_image_2d_of<T>& sampled_image() const { return sampled_; }
  const fenk_image_2d_of<T>& default_image() const { return tri_.default_image(); }
  const std::vector<vgl_point_2d<double>>& reference_points() const { return tri_.reference_points(); }

  short version_no() const { return 4; }

 private:
  //: Both sampling paths (who names the path in messages).
  template <bool Checked>
  void sample_squares(double* v, const fenk_image& image, const trov_points& points, const char* who);
  //: sample1_checks on the sampled image, then the outside-image exception when no square read
  //  the image.
  void checked_on_image(double* v, const trov_points& points);
  //: The normalisation that mod_pi and norm_method select, over the N pairs of v.
  void normalise(double* v, std::size_t n_pairs, double total);
  //: Cuts the window w out of image and smooths it (sigma in pixels) into the sampled image.
  void smooth_window(const fenk_image_2d_of<T>& image, const zelk_tri_window& w, double sigma);

  zelk_tri_sampling<T> tri_;
  bool mod_pi_ = false;
  double smoothing_width_ = 0.0;
  fenk_image_2d_of<T> sampled_;
  fenk_image_2d_of<T> window_;
  //: The pixels of the smoothed window (the sampled image's when smoothing), and the filter's.
  vil_image_view<T> smoothed_;
  vil_image_view<T> filter_work_;
  int norm_method_ = 1;
  zelk_norm_workspace norm_work_;
};

//: A stored model that names the byte sampler by its older name reads as this class, which
//  behaves as zelk_tri_grad_sampler<vxl_byte>.
class zelk_tri_grad_sampler_byte : public zelk_tri_grad_sampler<vxl_byte>
{
 public:
  ~zelk_tri_grad_sampler_byte() override;
  //: "zelk_tri_grad_sampler_byte".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
};

//: The float sampler under its older name.
class zelk_tri_grad_sampler_float : public zelk_tri_grad_sampler<float>
{
 public:
  ~zelk_tri_grad_sampler_float() override;
  //: "zelk_tri_grad_sampler_float".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;
};

extern template class zelk_tri_grad_sampler<vxl_byte>;
extern template class zelk_tri_grad_sampler<float>;

#endif // zelk_tri_grad_sampler_h_
