#ifndef zelk_tri_sampling_h_
#define zelk_tri_sampling_h_
//:
// \file
// \brief What the samplers of the triangles region share (the triangle, gradient, feature and
// differential-invariant samplers): access to the region, checks of the images and points they
// are given, the points mapped into image coordinates, the test that allows the unchecked
// sampling path, the configuration of the region's triangles, and reconstruction (a texture
// written into the reference frame along the region's chords, then warped onto given points).
//
// Every such sampler places table entry k (point indices i1, i2, i3, weights w1, w2, w3) at
// w1 P[i1] + w2 P[i2] + w3 P[i3], P being its points mapped into the image it reads.
//
// The gradient, feature and differential-invariant samplers read bilinearly on both paths with
// the same arithmetic (vil_bilin_interp_raw), the unchecked path leaving out the bounds test
// only, so that both paths give the same values wherever every read lies inside the image.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <lirn_tri_coord.h>
#include <ozb_read_props.h>

class fenk_image;
class fenk_transform_2d;
class vsl_b_istream;
class trov_points;
class trov_points_2d;
class zelk_region_sampler;
class zelk_triangles_to_sample;

//: A box of positions in image coordinates.
struct zelk_tri_box
{
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
};

//: The sampler's region as a triangles region. With none, the region message and abort; a region
//  of another kind prints "<cls> The region must be a zelk_triangles_to_sample, not a <name>" and
//  aborts.
const zelk_triangles_to_sample& zelk_tri_region(const zelk_region_sampler& s, const char* cls);

//: What zelk_region_sampler::sampling_problem says of the triangle-family sampler s of pixel type
//  T: the problems the base finds, a region that is not a zelk_triangles_to_sample or has no
//  control points, and an image that is not a fenk_image_2d_of<T>.
template <class T>
std::string zelk_tri_sampling_problem(const zelk_region_sampler& s, const fenk_image& image);

//: points as a 2-d set; a set of another kind prints who, "Points must be a trov_points_2d, not a "
//  and its class, and aborts.
const trov_points_2d& zelk_tri_points_2d(const trov_points& points, const char* who);

//: image as a fenk_image_2d_of<T>; an image of another class prints who, "Image must be a
//  fenk_image_2d_of<T>, not a <class>" and aborts.
template <class T>
const fenk_image_2d_of<T>& zelk_tri_image_of(const fenk_image& image, const char* who);
template <class T>
fenk_image_2d_of<T>& zelk_tri_image_of(fenk_image& image, const char* who);

//: Fills out with points (as (x, y) pairs) mapped through w2i, unless w2i is the identity. The
//  number of points must be the number of the region's control points: otherwise who, "Expected
//  N points. Got M", then "ImToVec(): " and the region, and abort. A region whose table outlived
//  its control points (it was given an empty set) has nothing to place its samples with: abort.
void zelk_tri_map_points(std::vector<vgl_point_2d<double>>& out, const zelk_triangles_to_sample& r,
                         const trov_points& points, const fenk_transform_2d& w2i, const char* who);

//: who, "Expected <expected>-plane image got a <got>-plane image." and abort, unless they agree.
void zelk_tri_check_planes(unsigned expected, unsigned got, const char* who);

//: The box of points (a 2-d set) mapped through w2i. False when there are no points, the set is
//  not 2-d, or a mapped coordinate is not finite.
bool zelk_tri_mapped_box(const trov_points& points, const fenk_transform_2d& w2i, zelk_tri_box& box);

//: The test of the unchecked path on the box of the mapped points: grown by 5% about its centre,
//  it must keep more than 5% of the image's width ni and height nj from the left and top edges and
//  end below 95% of them, less right_offset pixels, at the right and bottom (strict tests; a NaN
//  fails them).
bool zelk_tri_margins_allow(const zelk_tri_box& box, double ni, double nj, double right_offset);

//: True when every read of the unchecked path lies inside an image of ni x nj pixels: the box
//  of the mapped points (which bounds every sample position of a region whose samples all lie
//  inside their triangles) grown by reach_x and reach_y pixels (and a hair for the rounding of the
//  float weights) lies in 0 <= x < ni - 1, 0 <= y < nj - 1, so that the right and lower
//  neighbours of every bilinear read exist.
bool zelk_tri_reads_inside(const zelk_tri_box& box, double reach_x, double reach_y, unsigned ni, unsigned nj);

//: The box of the two corners lo and hi grown by factor about its centre.
zelk_tri_box zelk_tri_grow(const zelk_tri_box& box, double factor);

//: The world box of points (a 2-d set with at least one point).
zelk_tri_box zelk_tri_world_box(const trov_points& points);

//: The box of the four corners of box mapped through w2i (for a transform that neither rotates
//  nor shears, the box of its two mapped corners).
zelk_tri_box zelk_tri_map_box(const zelk_tri_box& box, const fenk_transform_2d& w2i);

//: A window of whole pixels of an image.
struct zelk_tri_window
{
  unsigned x0 = 0, y0 = 0, ni = 0, nj = 0;
};

//: The pixels of box (image coordinates, each rounded to the nearest integer, halves away from
//  zero) grown by margin pixels on every side and cut to the image of ni x nj pixels. False when
//  nothing of the image remains.
bool zelk_tri_image_window(const zelk_tri_box& box, double margin, unsigned ni, unsigned nj, zelk_tri_window& w);

//: The scales of points relative to the region's reference frame: s, the size of points (the
//  root-mean-square distance from their centre of gravity) over the control points' size, and k,
//  the length of the step (s sqrt(0.5), s sqrt(0.5)) carried into the image by w2i at the world
//  origin (k = z s for a transform that zooms by z). Degenerate geometry throws
//  trov_exception_instance_degeneracy: points that are not finite in the world or in the image
//  ("<name><>: Points are not finite."), control points of no size or of no finite size
//  ("<name><>: Control points have no scale."), or a step that is not finite in the image
//  ("<name><>: Scale in the image is not finite.").
void zelk_tri_scales(const trov_points& points, const zelk_triangles_to_sample& r, const fenk_transform_2d& w2i,
                     const char* name, double& s, double& k);

//: The key's value in props as the code of one of the words (the first word gives 1, the next 2,
//  and so on; exact comparison), then the key is removed. A key that is absent or empty changes
//  nothing. Another value prints first_line, a line end, "Unknown <what> "<value>"" and a line
//  end on std::cerr and gives false.
bool zelk_tri_read_code(ozb_read_props_type& props, const char* key, std::initializer_list<const char*> words,
                        const char* what, const char* first_line, int& code);

//: The settings of the sampler base, kept while a derived record is read so that a record that
//  fails leaves the sampler as it was.
class zelk_tri_base_settings
{
 public:
  explicit zelk_tri_base_settings(const zelk_region_sampler& s);
  void restore(zelk_region_sampler& s) const;

  //: The end of reading a derived record whose fields have been read into temporaries: a field
  //  the record may not hold (problem, when not empty) prints "I/O ERROR: <who>" and the problem
  //  on std::cerr and puts the stream into its bad state. True when the fields may be taken;
  //  otherwise the base settings of s are restored.
  bool accept(vsl_b_istream& bfs, zelk_region_sampler& s, const char* who, const std::string& problem) const;

 private:
  int sample_interp_, warp_interp_;
  unsigned n_default_planes_;
};

//: The "tri_filepath" key of the triangle-family samplers: when its value is not empty, reads the
//  triangulation file and gives the triangles to the sampler's region (which uses them from the
//  next time its control points are set). An unreadable file prints "ERROR: <cls>::init_from_stream
//  :", "Can't read triangulation file "<path>"" and an empty line, and returns false (the region's
//  triangles stay as they were). The key is removed from props.
bool zelk_tri_read_triangles(ozb_read_props_type& props, zelk_region_sampler& s, const char* cls);

//: Throws trov_exception_instance_outside_image("<name><>: Sampling completely outside image.").
[[noreturn]] void zelk_tri_throw_outside_image(const char* name);

//: A computed value as a pixel: bytes are truncated toward zero and clamped to 0..255 (NaN gives
//  0); floats take the nearest float.
template <class T>
T zelk_tri_pixel(double d);

//: The members of a triangle-family sampler that every one of them has: the default image (the
//  reference frame of reconstruction), the reference points (the warp's source points) and the
//  points of the current call in image coordinates. Copies own their default image.
template <class T>
class zelk_tri_sampling
{
 public:
  zelk_tri_sampling() = default;
  zelk_tri_sampling(const zelk_tri_sampling& s);
  zelk_tri_sampling& operator=(const zelk_tri_sampling& s);

  //: Maps points into the image whose transform is w2i (zelk_tri_map_points).
  void map_points(const zelk_triangles_to_sample& r, const trov_points& points, const fenk_transform_2d& w2i,
                  const char* who)
  {
    zelk_tri_map_points(image_points_, r, points, w2i, who);
  }
  //: The points of the last map_points.
  const vgl_point_2d<double>* image_points() const { return image_points_.data(); }

  // A sampling whose every sample position misses the image is a failure, not a texture of
  // zeros. The checked path notes how many samples read the image; the sampler forgets the
  // count before it takes that path and requires one afterwards.
  void forget_samples_on_image() { samples_on_image_ = not_counted; }
  void set_samples_on_image(std::size_t n) { samples_on_image_ = n; }
  //: zelk_tri_throw_outside_image(name) when the texture has values (n_values > 0) and the
  //  checked path counted no sample on the image.
  void require_samples_on_image(std::size_t n_values, const char* name) const
  {
    if (n_values > 0 && samples_on_image_ == 0)
      zelk_tri_throw_outside_image(name);
  }

  //: Resizes image to n_planes planes covering the region's box with a margin of 2 pixels, sets
  //  its transform so that world (box.min - 2) is pixel (0, 0), and fills it with 0.
  void clear_default(fenk_image_2d_of<T>& image, const zelk_triangles_to_sample& r, unsigned n_planes) const;

  //: clear_default, then in plane p the pixel of table entry k receives
  //  v[p * plane_stride + first + k * step] (zelk_tri_pixel), and each fill pair's destination the
  //  value of its source.
  void reconstruct_default(fenk_image_2d_of<T>& image, const zelk_triangles_to_sample& r, unsigned n_planes,
                           const double* v, std::size_t plane_stride, std::size_t first, std::size_t step) const;

  //: Warps the default image onto dest at points with the region's triangles (bilinear or
  //  nearest pixel). The source points are the region's control points as they were at the first
  //  call.
  void warp_default(fenk_image_2d_of<T>& dest, const trov_points& points, const zelk_triangles_to_sample& r,
                    bool bilinear, const char* who);

  fenk_image_2d_of<T>& default_image() { return default_image_; }
  const fenk_image_2d_of<T>& default_image() const { return default_image_; }
  const std::vector<vgl_point_2d<double>>& reference_points() const { return ref_points_; }

 private:
  fenk_image_2d_of<T> default_image_;
  std::vector<vgl_point_2d<double>> ref_points_;
  std::vector<vgl_point_2d<double>> image_points_;
  static const std::size_t not_counted = std::size_t(-1);
  std::size_t samples_on_image_ = not_counted;
};

//: Position of table entry e among the points P.
inline void zelk_tri_place(const lirn_tri_coord& e, const vgl_point_2d<double>* P, double& x, double& y)
{
  const vgl_point_2d<double>& a = P[e.i1];
  const vgl_point_2d<double>& b = P[e.i2];
  const vgl_point_2d<double>& c = P[e.i3];
  x = e.w1 * a.x() + e.w2 * b.x() + e.w3 * c.x();
  y = e.w1 * a.y() + e.w2 * b.y() + e.w3 * c.y();
}

extern template class zelk_tri_sampling<vxl_byte>;
extern template class zelk_tri_sampling<float>;

#endif // zelk_tri_sampling_h_
