#ifndef zelk_tri_feature_sampler_h_
#define zelk_tri_feature_sampler_h_
//:
// \file
// \brief The feature sampler: over a triangles region, samples the local image structure (corner
// and edge responses of the smoothed structure tensor) instead of the intensity.
//
// From a window of the image around the points (their box grown by 5% and 4 pixels; the whole
// image when some samples lie outside their triangles) it computes, per image plane, the central
// differences Ix and Iy scaled by k (the pixel size of one reference-frame pixel at the points'
// size), their products smoothed by a five-tap Gaussian of sigma k/2, giving a = Sxx, b = Syy and
// c = Sxy, and from them
//   corner response  max(0, 2 (a b - c^2))              (twice the tensor's determinant)
//   edge response    sqrt((a - b)^2 + 4 c^2) (a + b)    (eigenvalue difference times their sum)
// It reads the chosen responses (calc_what) at the sample pixels, placed as the triangle sampler
// places them, by bilinear interpolation, and normalises the whole vector (norm_method). The
// vector is feature-plane-major, element f n + e holding feature plane f at table entry e: the
// edge responses of the image planes (calc_what 1), their corner responses (2), or the corner
// responses of every plane followed by the edge responses of every plane (3).
//
// Shapes whose size in the image (k) lies below 0.0825 or above 12 throw the bad-scale
// exception; a window or a sampling that reads nothing of the image throws the outside-image
// exception; degenerate points throw the degeneracy exception.
//
// Property keys of its own: "calc_what" ("edge", "corner", "edge_and_corner"), "norm_method"
// ("sigmoid" or "cdf"), "tri_filepath" (see the triangle sampler).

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
class zelk_tri_feature_sampler : public zelk_region_sampler
{
 public:
  //: No region; edge and corner, sigmoid normalisation; defaults of the base.
  zelk_tri_feature_sampler();
  //: Copies the settings and every work image into memory of its own.
  zelk_tri_feature_sampler(const zelk_tri_feature_sampler& s);
  zelk_tri_feature_sampler& operator=(const zelk_tri_feature_sampler& s);
  ~zelk_tri_feature_sampler() override;

  //: 1 for edge or corner, 2 for both, 0 for another calc_what.
  unsigned values_per_pixel() const override;

  //: As the triangle sampler: the region's box with a margin of 2 pixels, blanked to 0.
  void clearDefault(fenk_image& image) override;

  //: Samples image (a fenk_image_2d_of<T>) at points (a trov_points_2d, world coordinates) into
  //  v: the scale test, the feature image of a window, then the unchecked path when the region's
  //  samples all lie inside their triangles, the points keep 5% of the feature image from its
  //  edges and every read lies inside it; the checked path otherwise.
  void sample1(double* v, const fenk_image& image, const trov_points& points) override;

  //: The base's problems, a region that is not a zelk_triangles_to_sample or has no control
  //  points, and an image that is not a fenk_image_2d_of<T>.
  std::string sampling_problem(const fenk_image& image) const override;

  //: Not implemented: prints "zelk_tri_feature_sampler<T>::subSample1() Not implemented. Sorry.".
  void subSample1(double* v, const std::vector<int>& indices, const fenk_image& image,
                  const trov_points& points) override;

  //: Writes a response per table entry into the reference-frame image: plane p shows feature
  //  plane p for edge or corner alone, and the edge response of image plane p for both.
  void reconstructDefault1(fenk_image& image, const double* v) override;

  //: reconstructDefault1 into the default image, then the warp onto image at points.
  void reconstruct1(fenk_image& image, const double* v, const trov_points& points) override;

  //: "zelk_tri_feature_sampler<vxl_byte>" or "zelk_tri_feature_sampler<float>".
  std::string is_a() const override;
  zelk_region_sampler* clone() const override;

  //: One line: "Calculate: " and "edge", "corner" or "edge_and_corner", then
  //  ", Normalise with: " and "sigmoid" or "cdf" (unknown codes print warnings on std::cerr).
  void print_summary(std::ostream& os) const override;

  //: short 3, the base record, int calc_what, int norm_method.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Versions 1 (the base record; edge and corner, sigmoid), 2 (and calc_what) and 3. Another
  //  version puts the stream into its bad state and leaves the sampler as it was. Codes outside
  //  1..3 (calc_what) or 1..2 (norm_method) are kept: another calc_what gives no values per pixel
  //  (an empty vector), another norm_method leaves the vector unnormalised.
  void b_read(vsl_b_istream& bfs) override;

  //: The base keys, then "calc_what", "norm_method" and "tri_filepath" (a key with an empty
  //  value changes nothing). Unknown words, an unreadable triangulation file or unknown labels
  //  give false with a message on std::cerr.
  bool init_from_stream(std::istream& is, const ozb_read_props_type& props) override;

  //: Sampling of image (the feature image, of floats) with bounds handling: positions off the
  //  image read 0; an image without pixels gives a vector of zeros.
  virtual void sample1_checks(double* v, const fenk_image& image, const trov_points& points);
  //: Sampling without bounds tests; only for positions that all lie inside the image.
  virtual void sample1_nochecks(double* v, const fenk_image& image, const trov_points& points);

  //: 1 edge, 2 corner, 3 edge and corner.
  int calc_what() const { return calc_what_; }
  void set_calc_what(int c) { calc_what_ = c; }
  //: 1 sigmoid, 2 cdf.
  int norm_method() const { return norm_method_; }
  void set_norm_method(int m) { norm_method_ = m; }

  //: The image the last sample1 read: the chosen response planes over the window.
  const fenk_image_2d_of<float>& feature_image() const { return feature_; }
  const fenk_image_2d_of<T>& default_image() const { return tri_.default_image(); }
  const std::vector<vgl_point_2d<double>>& reference_points() const { return tri_.reference_points(); }

  short version_no() const { return 3; }

 private:
  //: Deep copies of the work images of s.
  void copy_work_images(const zelk_tri_feature_sampler& s);
  //: The feature image over the window w of image at pixel scale k.
  void compute_features(const fenk_image_2d_of<T>& image, const zelk_tri_window& w, double k);
  //: Both sampling paths.
  template <bool Checked>
  void sample_features(double* v, const fenk_image& image, const trov_points& points);
  //: sample1_checks on the feature image, then the outside-image exception when no sample read it.
  void checked_on_image(double* v, const trov_points& points);

  zelk_tri_sampling<T> tri_;
  //: Ix, Iy, Ix^2, Iy^2, Ix Iy, Sxx, Syy, Sxy, then the responses (corners of planes 0..np-1,
  //  then edges).
  vil_image_view<float> ix_, iy_, ixx_, iyy_, ixy_, sxx_, syy_, sxy_, response_;
  vil_image_view<float> filter_work_;
  fenk_image_2d_of<float> feature_;
  fenk_image_2d_of<T> window_;
  int calc_what_ = 3;
  int norm_method_ = 1;
  zelk_norm_workspace norm_work_;
};

extern template class zelk_tri_feature_sampler<vxl_byte>;
extern template class zelk_tri_feature_sampler<float>;

#endif // zelk_tri_feature_sampler_h_
