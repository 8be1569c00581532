// The triangle sampler: textures of synthetic images whose values are a known function of
// position, plane-major order, the checked and unchecked paths and the choice between them,
// the exception and the aborts, reconstruction, configuration and records.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <vil/vil_plane.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <fenk_transform_2d.h>
#include <lirn_tri_vertices.h>
#include <trov_points_2d.h>

#include "../trov_exception.h"
#include "../zelk_triangle_sampler.h"
#include "../zelk_triangles_to_sample.h"
#include "zelk_house.h"
#include "zelk_test_util.h"

namespace
{
// Expected value of plane p at image position (x, y); tests compare samples against it, and plane
// defaults to 0.
double f(double x, double y, unsigned p = 0)
{
  return zelk_linear_value(x, y, p);
}
// Image whose pixel values the tests expect to match f at each pixel, with np planes.
template <class T>
fenk_image_2d_of<T> linear_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  return zelk_linear_image<T>(ni, nj, np);
}
// Held by reference to what zelk_house() and zelk_house_triangles() return, for use as the
// reference shape and its triangulation.
const std::vector<vgl_point_2d<double>>& house = zelk_house();
const std::vector<lirn_tri_vertices>& house_triangles = zelk_house_triangles();
// posed(s, theta, tx, ty) gives the house points under a similarity pose. pose_point maps a
// reference pixel (i, j) through the same pose, so pose_point of texture pixel k is where sample k
// should read.
const auto posed = zelk_posed_house;
const auto pose_point = zelk_pose_point;
// A house region bound to a sampler of class S. T only chooses the default S, so S can be a
// recording sampler or an older class name.
template <class T, class S = zelk_triangle_sampler<T>>
using house_region = zelk_house_region<S>;

// A sampler whose path member holds "checks" or "nochecks" after a call, naming the route the last
// sample took.
template <class T>
using recording_sampler = zelk_recording_sampler<zelk_triangle_sampler<T>>;

// Samples through one route, chosen by path. Path 0 is sample1, which chooses a route itself; path
// 1 forces the checked route and path 2 the unchecked one.
template <class T>
vnl_vector<double> run(zelk_triangle_sampler<T>& s, const fenk_image_2d_of<T>& im, const trov_points_2d& pts,
                       int path /* 0 sample1, 1 checks, 2 nochecks */)
{
  return zelk_sample_by_path(s, im, pts, path);
}

// Registers the sampler classes under all four names and the point set with the binary loader, so
// the record test can read a sampler by any of those names. The static flag makes later calls do
// nothing, so each prototype is added only once however many tests call this.
void register_prototypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(zelk_triangle_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_triangle_sampler<float>());
  vsl_add_to_binary_loader(zelk_triangle_sampler_byte());
  vsl_add_to_binary_loader(zelk_triangle_sampler_float());
  vsl_add_to_binary_loader(trov_points_2d());
}
} // namespace

// Empty fixture, so each typed test runs once with byte pixels and once with float pixels.
template <class T>
class zelk_triangle_sampler_typed : public testing::Test
{
};
using pixel_types = testing::Types<vxl_byte, float>;
TYPED_TEST_SUITE(zelk_triangle_sampler_typed, pixel_types);

// Every texture element k must equal f at the posed position of texture pixel k, on both the
// choosing route and the checked route. The 1e-3 tolerance leaves room for bilinear reads at
// fractional positions.
TYPED_TEST(zelk_triangle_sampler_typed, texture_of_a_known_image_at_identity_and_similarity_poses)
{
  using T = TypeParam;
  house_region<T> h;
  const fenk_image_2d_of<T> im = linear_image<T>(70, 60);
  // Texture pixel coordinates in the order samples are stored; the size check ensures index k of
  // the vector and of px name the same pixel.
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(h.region.chords());
  ASSERT_EQ(px.size(), h.region.n_pixels());

  const struct
  {
    double s, theta, tx, ty;
  } poses[] = {{1.0, 0.0, 0.0, 0.0}, {1.0, 0.0, 12.0, 9.0}, {1.3, 0.4, 30.0, 12.0}, {0.8, -0.25, 10.0, 25.0}};
  for (const auto& q : poses)
    for (int path = 0; path < 2; ++path)
    {
      const vnl_vector<double> v = run(h.sampler(), im, posed(q.s, q.theta, q.tx, q.ty), path);
      for (std::size_t k = 0; k < px.size(); ++k)
      {
        const vgl_point_2d<double> w = pose_point(q.s, q.theta, q.tx, q.ty, px[k].first, px[k].second);
        ASSERT_NEAR(v[k], f(w.x(), w.y()), 1e-3) << "pose " << q.s << "," << q.theta << " sample " << k;
      }
    }
}

TYPED_TEST(zelk_triangle_sampler_typed, points_are_placed_through_the_world_to_image_transform)
{
  using T = TypeParam;
  house_region<T> h;
  fenk_image_2d_of<T> im = linear_image<T>(70, 60);
  fenk_transform_2d w2i;
  w2i.set_zoom_only(2.0, 1.5, 4.0, 3.0);  // world (x, y) is image (2x + 4, 1.5y + 3)
  im.world_to_image() = w2i;
  const trov_points_2d pts = posed(1.0, 0.1, 5.0, 2.0);
  const vnl_vector<double> v = run(h.sampler(), im, pts, 0);
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(h.region.chords());
  for (std::size_t k = 0; k < px.size(); ++k)
  {
    const vgl_point_2d<double> w = pose_point(1.0, 0.1, 5.0, 2.0, px[k].first, px[k].second);
    // The sample reads the image at the image position of world point w, which is (2x + 4, 1.5y +
    // 3).
    ASSERT_NEAR(v[k], f(2.0 * w.x() + 4.0, 1.5 * w.y() + 3.0), 1e-3) << k;
  }
}

TYPED_TEST(zelk_triangle_sampler_typed, nearest_pixel_at_integer_offsets_reads_the_pixels)
{
  using T = TypeParam;
  // One plane, nearest-pixel sampling. With no rotation, unit scale and the integer shift (17, 6),
  // each sample lands exactly on pixel (i + 17, j + 6), so exact equality is required.
  house_region<T> h(1, 0);
  const fenk_image_2d_of<T> im = linear_image<T>(70, 60);
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(h.region.chords());
  for (int path = 0; path < 2; ++path)
  {
    const vnl_vector<double> v = run(h.sampler(), im, posed(1.0, 0.0, 17.0, 6.0), path);
    for (std::size_t k = 0; k < px.size(); ++k)
      ASSERT_EQ(v[k], f(px[k].first + 17, px[k].second + 6)) << k;
  }
}

TYPED_TEST(zelk_triangle_sampler_typed, textures_are_plane_major)
{
  using T = TypeParam;
  const fenk_image_2d_of<T> im1 = linear_image<T>(70, 60, 1);
  for (unsigned planes : {2u, 3u})
    for (int interp : {0, 1})
    {
      house_region<T> h(planes, interp);
      house_region<T> single(1, interp);
      const fenk_image_2d_of<T> im = linear_image<T>(70, 60, planes);
      const trov_points_2d pts = posed(1.1, 0.3, 25.0, 8.0);
      const vnl_vector<double> v = run(h.sampler(), im, pts, 0);
      const std::size_t n = h.region.n_pixels();
      // The vector holds one block of n samples per plane, planes * n in all, and vector_size must
      // report the same length.
      ASSERT_EQ(v.size(), planes * n);
      EXPECT_EQ(h.sampler().vector_size(), planes * n);
      for (unsigned p = 0; p < planes; ++p)
      {
        // Plane p alone, sampled by a one-plane sampler, gives block p of the vector.
        const fenk_image_2d_of<T> plane(vil_plane(im.image(), p), im.world_to_image());
        const vnl_vector<double> vp = run(single.sampler(), plane, pts, 0);
        for (std::size_t k = 0; k < n; ++k)
        {
          ASSERT_EQ(v[p * n + k], vp[k]) << planes << " planes, plane " << p << ", sample " << k;
          ASSERT_EQ(v[p * n + k], vp[k] + 0.0);
          // In the linear image each plane is 30 above the one before at every pixel, so block p
          // minus block 0 is 30p; for plane 2 that is 60.
          ASSERT_NEAR(v[p * n + k] - v[k], 30.0 * p, 1e-9);
        }
      }
    }
}

// Inside the image both routes must give identical values, bit for bit. The fractional
// translations and the rotations make bilinear reads fall between pixels, so this covers the
// interpolation as well as the addressing.
TYPED_TEST(zelk_triangle_sampler_typed, unchecked_path_equals_checked_path_inside_the_image)
{
  using T = TypeParam;
  for (unsigned planes : {1u, 3u})
    for (int interp : {0, 1})
    {
      house_region<T> h(planes, interp);
      const fenk_image_2d_of<T> im = linear_image<T>(70, 60, planes);
      for (const trov_points_2d& pts :
           {posed(1.0, 0.0, 20.0, 15.0), posed(1.17, 0.61, 33.3, 11.9), posed(0.7, -0.3, 22.25, 30.5)})
      {
        const vnl_vector<double> checked = run(h.sampler(), im, pts, 1);
        const vnl_vector<double> unchecked = run(h.sampler(), im, pts, 2);
        ASSERT_EQ(checked.size(), unchecked.size());
        for (std::size_t k = 0; k < checked.size(); ++k)
          ASSERT_EQ(checked[k], unchecked[k]) << planes << " planes, interp " << interp << ", element " << k;
      }
    }
}

TEST(zelk_triangle_sampler, path_choice)
{
  house_region<float, recording_sampler<float>> h;
  recording_sampler<float>& s = h.sampler();
  const fenk_image_2d_of<float> im = linear_image<float>(100, 80);
  // The grown box of the house at t runs from t - (0.5, 0.625) to t + (20.5, 25.625); the image
  // margins are 5 and 94 across, 4 and 75 down.
  const struct
  {
    double tx, ty;
    const char* path;
  } cases[] = {
      {40.0, 30.0, "nochecks"}, {5.6, 30.0, "nochecks"}, {5.4, 30.0, "checks"},  {40.0, 4.7, "nochecks"},
      {40.0, 4.6, "checks"},    {73.4, 30.0, "nochecks"}, {73.6, 30.0, "checks"}, {40.0, 49.3, "nochecks"},
      {40.0, 49.5, "checks"},   {-15.0, 30.0, "checks"},
  };
  for (const auto& c : cases)
  {
    const trov_points_2d pts = posed(1.0, 0.0, c.tx, c.ty);
    const vnl_vector<double> v = run<float>(s, im, pts, 0);
    EXPECT_EQ(s.path, c.path) << c.tx << "," << c.ty;
    // Whatever the path, the values are those of the checked rules.
    const vnl_vector<double> checked = run<float>(s, im, pts, 1);
    EXPECT_EQ(v, checked) << c.tx << "," << c.ty;
  }
}

// The outcome does not depend on whether the region's pixels all lie in its triangles, so each
// case runs with all_inside true and false. At tx = -20 the house spans x from -20 to 0 and still
// reads column 0; at -30 it ends at -10 and reads nothing. Bilinear reads need x no larger than
// the last column, 99, so 99.01 misses. Nearest reads accept 99.4 but not 99.5. The half turn
// sends world offsets (40, 30) to negative image positions and (-40, -30) to positive ones.
TEST(zelk_triangle_sampler, a_region_that_misses_the_image_throws_the_outside_image_exception)
{
  // 100 x 80 image; the house covers 21 x 26 pixels at its pose. A region that reads at least one
  // pixel is sampled; one that reads none is a failure, not a texture of zeros.
  const fenk_image_2d_of<float> im = linear_image<float>(100, 80);
  fenk_image_2d_of<float> turned = im;
  turned.world_to_image().set_rigid_body(std::acos(-1.0), 0.0, 0.0);  // half a turn: world (x, y) is (-x, -y)
  const struct
  {
    int interp;
    const fenk_image_2d_of<float>* image;
    double tx, ty;
    bool misses;
  } cases[] = {
      {1, &im, -30.0, 30.0, true},   {1, &im, 130.0, 30.0, true},  {1, &im, 40.0, -40.0, true},
      {1, &im, 40.0, 100.0, true},   {1, &im, -20.0, 30.0, false}, {1, &im, 99.0, 30.0, false},
      {1, &im, 99.01, 30.0, true},   {1, &im, 40.0, -25.0, false}, {0, &im, 99.4, 30.0, false},
      {0, &im, 99.5, 30.0, true},    {1, &turned, 40.0, 30.0, true}, {1, &turned, -40.0, -30.0, false},
  };
  for (const auto& c : cases)
    for (bool all_inside : {true, false})
    {
      zelk_triangles_to_sample region;
      zelk_triangle_sampler<float> prototype;
      prototype.set_sample_interp(c.interp);
      zelk_make_house_region(region, prototype, all_inside);
      std::vector<vgl_point_2d<double>> ref;
      // The cast selects the trov_points_2d interface, so its get_vgl_points can copy the region's
      // reference points.
      static_cast<const trov_points_2d&>(region.controlPts()).get_vgl_points(ref);
      ASSERT_EQ(region.all_inside(), all_inside);
      std::vector<vgl_point_2d<double>> p = ref;
      for (vgl_point_2d<double>& q : p)
        q = vgl_point_2d<double>(q.x() + c.tx, q.y() + c.ty);
      vnl_vector<double> v;
      const std::string what = std::to_string(c.tx) + "," + std::to_string(c.ty) + " interp " +
                               std::to_string(c.interp) + (all_inside ? "" : " (not all inside)");
      if (!c.misses)
      {
        EXPECT_NO_THROW(region.sampler()->sample(v, *c.image, zelk_pts(p))) << what;
        continue;
      }
      try
      {
        region.sampler()->sample(v, *c.image, zelk_pts(p));
        ADD_FAILURE() << "no exception at " << what;
      }
      catch (const trov_exception_instance_outside_image& e)
      {
        EXPECT_STREQ(e.what(), "zelk_triangle_sampler<>: Sampling completely outside image.") << what;
      }
    }
}

TEST(zelk_triangle_sampler, a_rotating_transform_never_takes_the_unchecked_path_off_the_image)
{
  // Under a quarter turn the two mapped corners of the points' box no longer bound the mapped
  // points: here they would claim x in [7.5 - 13.1, 7.5 + 13.1] to lie right of the margin while
  // the points reach x = -5. The box of the mapped points is used instead.
  house_region<float, recording_sampler<float>> h;
  recording_sampler<float>& s = h.sampler();
  fenk_image_2d_of<float> im = linear_image<float>(100, 80);
  fenk_transform_2d w2i;
  w2i.set_rigid_body(std::acos(-1.0) / 2, 20.0, 30.0);
  // The quarter turn about image point (20, 30) moves part of the house off the left edge. The
  // choosing route must fall back to checks, read 0 there, and still match the checked route
  // exactly.
  im.world_to_image() = w2i;
  const trov_points_2d pts = zelk_pts(house);
  const vnl_vector<double> v = run<float>(s, im, pts, 0);
  EXPECT_EQ(s.path, "checks");
  std::size_t zeros = 0;
  for (std::size_t k = 0; k < v.size(); ++k)
    zeros += v[k] == 0.0;
  EXPECT_GT(zeros, 0u) << "positions off the image give 0";
  EXPECT_EQ(v, run<float>(s, im, pts, 1));
}

// The second triangle joins the collinear points (10, 0), (20, 0) and (30, 0), and the region
// reports pixels outside its triangles. Such a region takes the checked route even at a pose well
// inside the image. Output is captured only to keep whatever setControlPts prints out of the test
// log.
TEST(zelk_triangle_sampler, a_region_with_pixels_outside_its_triangles_always_checks)
{
  zelk_triangles_to_sample region;
  region.set_sampler(recording_sampler<float>());
  region.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(1, 3, 4)});
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  region.setControlPts(zelk_pts({{0, 0}, {10, 0}, {0, 10}, {20, 0}, {30, 0}}));
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_FALSE(region.all_inside());
  recording_sampler<float>& s = *static_cast<recording_sampler<float>*>(region.sampler());
  const fenk_image_2d_of<float> im = linear_image<float>(100, 80);
  run<float>(s, im, zelk_pts({{40, 30}, {50, 30}, {40, 40}, {60, 30}, {70, 30}}), 0);
  EXPECT_EQ(s.path, "checks");
}

// Unlike a NaN in the first coordinate, which throws, a NaN here still samples. The route becomes
// checks, no element is NaN, and only some elements read 0 — those whose positions depend on the
// NaN point.
TEST(zelk_triangle_sampler, nan_in_another_coordinate_samples_safely)
{
  house_region<float, recording_sampler<float>> h;
  const fenk_image_2d_of<float> im = linear_image<float>(100, 80);
  trov_points_2d pts = posed(1.0, 0.0, 40.0, 30.0);
  pts.vector()[4 + 5] = std::numeric_limits<double>::quiet_NaN();  // y of point 4, the roof top
  const vnl_vector<double> v = run<float>(h.sampler(), im, pts, 0);
  EXPECT_EQ(h.sampler().path, "checks");
  std::size_t zeros = 0;
  for (std::size_t k = 0; k < v.size(); ++k)
  {
    EXPECT_FALSE(std::isnan(v[k]));
    zeros += v[k] == 0.0;
  }
  EXPECT_GT(zeros, 0u);
  EXPECT_LT(zeros, v.size());
}

TEST(zelk_triangle_sampler, checked_rules_at_the_image_edges)
{
  // Table entry of the vertex (0, 0) of the triangle (0, 0), (10, 0), (0, 10): weights (1, 0, 0),
  // so its position is exactly point 0.
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_triangle_sampler<float>());
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(zelk_pts({{0, 0}, {10, 0}, {0, 10}}));
  // Stays -1 unless some table entry sits on vertex 0 with weights (1, 0, 0); the assert stops the
  // test otherwise.
  int vertex = -1;
  for (std::size_t k = 0; k < region.tri_coords().size(); ++k)
  {
    const lirn_tri_coord& e = region.tri_coords()[k];
    if (e.i1 == 0 && e.w1 == 1.0f && e.w2 == 0.0f && e.w3 == 0.0f)
      vertex = int(k);
  }
  ASSERT_GE(vertex, 0);
  zelk_triangle_sampler<float>& s = *static_cast<zelk_triangle_sampler<float>*>(region.sampler());

  // 6 columns, 4 rows: value 10 i + 1 + 100 j.
  fenk_image_2d_of<float> im(6, 4, 1);
  for (unsigned j = 0; j < 4; ++j)
    for (unsigned i = 0; i < 6; ++i)
      im.image()(i, j) = float(10 * i + 1 + 100 * j);

  const struct
  {
    int interp;
    double x, y, value;
  } cases[] = {
      {1, 0.0, 1.0, 101.0},  {1, -0.001, 1.0, 0.0}, {1, 5.0, 1.0, 151.0}, {1, 5.0001, 1.0, 0.0},
      {1, 2.5, 1.0, 126.0},  {1, 2.0, 3.0, 321.0},  {1, 2.0, 3.01, 0.0},  {1, 2.0, -0.5, 0.0},
      {0, -0.4, 1.0, 101.0}, {0, 5.4, 1.0, 151.0},  {0, -0.5, 1.0, 0.0},  {0, 5.5, 1.0, 0.0},
      {0, 2.5, 1.0, 131.0},  {0, 2.49, 1.0, 121.0}, {0, 1.0, 3.4, 311.0}, {0, 1.0, 3.5, 0.0},
      {0, 1.0, -0.5, 0.0},
  };
  for (const auto& c : cases)
  {
    s.set_sample_interp(c.interp);
    const trov_points_2d pts = zelk_pts({{c.x, c.y}, {c.x + 10, c.y}, {c.x, c.y + 10}});
    vnl_vector<double> sub;
    s.subSample(sub, std::vector<int>{vertex}, im, pts);
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0], c.value) << "interp " << c.interp << " at " << c.x << "," << c.y;
    vnl_vector<double> all(s.vector_size());
    s.sample1_checks(all.data_block(), im, pts);
    EXPECT_EQ(all[vertex], c.value) << "interp " << c.interp << " at " << c.x << "," << c.y;
  }
}

// subSample returns one block per plane, each holding the listed entries in list order. The
// duplicate 5 is repeated, and n - 1 checks the last entry, so 3 planes by 4 indices gives 12
// values.
TEST(zelk_triangle_sampler, sub_sampling_picks_listed_entries_plane_major)
{
  house_region<vxl_byte> h(3);
  const fenk_image_2d_of<vxl_byte> im = linear_image<vxl_byte>(70, 60, 3);
  const trov_points_2d pts = posed(1.0, 0.2, 30.0, 20.0);
  const vnl_vector<double> all = run(h.sampler(), im, pts, 0);
  const std::size_t n = h.region.n_pixels();
  const std::vector<int> idx{5, 0, int(n) - 1, 5};
  vnl_vector<double> sub;
  h.sampler().subSample(sub, idx, im, pts);
  ASSERT_EQ(sub.size(), 12u);
  for (std::size_t p = 0; p < 3; ++p)
    for (std::size_t k = 0; k < idx.size(); ++k)
      EXPECT_EQ(sub[p * idx.size() + k], all[p * n + std::size_t(idx[k])]);
}

// The degeneracy exception must carry this message and also be catchable as trov_exception and as
// std::runtime_error.
TEST(zelk_triangle_sampler, nan_first_coordinate_throws_degeneracy)
{
  house_region<vxl_byte> h;
  const fenk_image_2d_of<vxl_byte> im = linear_image<vxl_byte>(70, 60);
  trov_points_2d pts = posed(1.0, 0.0, 20.0, 20.0);
  pts.vector()[0] = std::numeric_limits<double>::quiet_NaN();
  vnl_vector<double> v;
  try
  {
    h.sampler().sample(v, im, pts);
    ADD_FAILURE() << "no exception";
  }
  catch (const trov_exception_instance_degeneracy& e)
  {
    EXPECT_STREQ(e.what(), "zelk_triangle_sampler<>: Points are NaNs.");
  }
  EXPECT_THROW(h.sampler().sample(v, im, pts), trov_exception);
  EXPECT_THROW(h.sampler().sample(v, im, pts), std::runtime_error);
}

// Each misuse must abort with its message. The cases are: a 3-plane image to a 1-plane sampler; 4
// points where the region has 5; one point to subSample; an index equal to n_pixels, one past the
// last entry; a float image to a byte sampler; a sampler never bound to a region; and a region
// whose control points were emptied.
TEST(zelk_triangle_sampler_death, misuse_aborts_with_a_message)
{
  house_region<vxl_byte> h;
  const fenk_image_2d_of<vxl_byte> im3 = linear_image<vxl_byte>(70, 60, 3);
  const fenk_image_2d_of<vxl_byte> im = linear_image<vxl_byte>(70, 60, 1);
  const fenk_image_2d_of<float> fim = linear_image<float>(70, 60, 1);
  vnl_vector<double> v;
  EXPECT_DEATH(h.sampler().sample(v, im3, posed(1.0, 0.0, 20.0, 20.0)),
               "zelk_triangle_sampler<T>::sample\\(\\) Expected 1-plane image got a 3-plane image.");
  EXPECT_DEATH(h.sampler().sample(v, im, zelk_pts({{1, 1}, {2, 2}, {3, 1}, {5, 5}})),
               "zelk_triangle_sampler<T>::sample\\(\\) Expected 5 points. Got 4\nImToVec\\(\\): "
               "zelk_triangles_to_sample: ");
  EXPECT_DEATH(h.sampler().subSample(v, std::vector<int>{0}, im, zelk_pts({{1, 1}})),
               "zelk_triangle_sampler<T>::subSample1\\(\\) Expected 5 points. Got 1");
  EXPECT_DEATH(h.sampler().subSample(v, std::vector<int>{int(h.region.n_pixels())}, im, posed(1, 0, 20, 20)),
               "outside the sample table");
  EXPECT_DEATH(h.sampler().sample(v, fim, posed(1.0, 0.0, 20.0, 20.0)),
               "Image must be a fenk_image_2d_of<vxl_byte>, not a fenk_image_2d_of<float>");
  zelk_triangle_sampler<vxl_byte> unbound;
  EXPECT_DEATH(unbound.sample(v, im, posed(1.0, 0.0, 20.0, 20.0)),
               "zelk_region_sampler::region\\(\\) No object defined.");
  // A region that was handed an empty point set keeps its tables but has nothing to place them.
  h.region.setControlPts(trov_points_2d());
  EXPECT_DEATH(h.sampler().sample(v, im, trov_points_2d()), "No points to place");
}

// reconstructDefault replaces the 3 by 3 by 2 image with a one-plane image 4 pixels larger than
// the region's box each way. World (0, 0) lands at 2 - box.min_x, leaving a 2-pixel border. Value
// k goes to texture pixel k. Fill pairs come in twos, and the first pixel of each pair takes the
// value of the second. Every other pixel must stay 0.
TEST(zelk_triangle_sampler, reconstruct_default_places_each_value_at_its_pixel)
{
  house_region<float> h;
  zelk_triangle_sampler<float>& s = h.sampler();
  const std::size_t n = h.region.n_pixels();
  vnl_vector<double> v(n);
  for (std::size_t k = 0; k < n; ++k)
    v[k] = k + 1.5;
  fenk_image_2d_of<float> im(3, 3, 2);
  s.reconstructDefault(im, v);

  const vgl_box_2d<int>& box = h.region.box();
  const vil_image_view<float>& view = im.image();
  ASSERT_EQ(view.nplanes(), 1u);
  ASSERT_EQ(int(view.ni()), box.max_x() - box.min_x() + 5);
  ASSERT_EQ(int(view.nj()), box.max_y() - box.min_y() + 5);
  const vgl_point_2d<double> origin = im.world_to_image()(0.0, 0.0);
  const int x0 = int(origin.x()), y0 = int(origin.y());
  EXPECT_EQ(x0, 2 - box.min_x());

  std::set<std::pair<int, int>> written;
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(h.region.chords());
  for (std::size_t k = 0; k < n; ++k)
  {
    EXPECT_EQ(view(x0 + px[k].first, y0 + px[k].second), float(k + 1.5)) << k;
    written.insert({x0 + px[k].first, y0 + px[k].second});
  }
  const std::vector<vgl_point_2d<int>>& fill = h.region.fill_pairs();
  ASSERT_FALSE(fill.empty());
  for (std::size_t i = 0; i < fill.size(); i += 2)
  {
    EXPECT_EQ(view(x0 + fill[i].x(), y0 + fill[i].y()), view(x0 + fill[i + 1].x(), y0 + fill[i + 1].y()));
    written.insert({x0 + fill[i].x(), y0 + fill[i].y()});
  }
  for (unsigned j = 0; j < view.nj(); ++j)
    for (unsigned i = 0; i < view.ni(); ++i)
      if (!written.count({int(i), int(j)}))
      {
        ASSERT_EQ(view(i, j), 0.0f) << i << "," << j;
      }
}

// The 2 by 2 right triangle covers 6 pixels. Byte output truncates toward zero and clamps to [0,
// 255]: 7.9 gives 7, 255.9 and 256 give 255, 1e9 gives 255, and -0.5 and -1 give 0.
TEST(zelk_triangle_sampler, byte_reconstruction_truncates_and_clamps)
{
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_triangle_sampler<vxl_byte>());
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(zelk_pts({{0, 0}, {2, 0}, {0, 2}}));
  ASSERT_EQ(region.n_pixels(), 6u);
  const double values[] = {256.0, -1.0, 255.9, 7.9, -0.5, 1e9};
  const vxl_byte expected[] = {255, 0, 255, 7, 0, 255};
  fenk_image_2d_of<vxl_byte> im;
  region.sampler()->reconstructDefault(im, vnl_vector<double>(values, 6));
  const vgl_point_2d<double> origin = im.world_to_image()(0.0, 0.0);
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(region.chords());
  for (std::size_t k = 0; k < 6; ++k)
    EXPECT_EQ(int(im.image()(unsigned(origin.x() + px[k].first), unsigned(origin.y() + px[k].second))),
              int(expected[k]))
        << values[k];
}

TYPED_TEST(zelk_triangle_sampler_typed, sample_then_reconstruct_gives_back_the_image_inside_the_region)
{
  // Nearest-pixel sampling at an integer offset reads the pixels themselves, and both warps put
  // them back exactly. Bilinear sampling sees the float weights of the table: positions a hair
  // off the pixels, values a hair off, and bytes truncate, so it comes back within 1.
  using T = TypeParam;
  for (int sample_interp : {0, 1})
    for (int warp_interp : {0, 1})
    {
      house_region<T> h(1, sample_interp);
      h.sampler().set_warp_interp(warp_interp);
      const fenk_image_2d_of<T> im = linear_image<T>(70, 60);
      const trov_points_2d pts = posed(1.0, 0.0, 23.0, 14.0);
      vnl_vector<double> v;
      h.sampler().sample(v, im, pts);

      fenk_image_2d_of<T> out(70, 60, 1);
      // Zero fill makes any write outside the sampled pixels show up as a nonzero value.
      out.image().fill(T(0));
      h.sampler().reconstruct(out, v, pts);
      std::set<std::pair<int, int>> inside;
      for (const std::pair<int, int>& p : zelk_pixels_in_sample_order(h.region.chords()))
        inside.insert({p.first + 23, p.second + 14});
      // Nearest sampling must come back exactly; bilinear within 1 for bytes and 1e-3 for floats.
      const double tolerance = sample_interp == 0 ? 0.0 : sizeof(T) == 1 ? 1.0 : 1e-3;
      for (unsigned j = 0; j < 60; ++j)
        for (unsigned i = 0; i < 70; ++i)
        {
          const double got = out.image()(i, j);
          if (inside.count({int(i), int(j)}))
          {
            ASSERT_NEAR(got, double(im.image()(i, j)), tolerance)
                << "sample " << sample_interp << " warp " << warp_interp << " at " << i << "," << j;
          }
          else
          {
            ASSERT_EQ(got, 0.0) << "sample " << sample_interp << " warp " << warp_interp << " at " << i << ","
                                << j;
          }
        }
    }
}

TEST(zelk_triangle_sampler, reconstruct_through_a_similarity_pose)
{
  // Away from the rim of the region the reference-frame texture is linear, so the bilinear warp
  // gives back the linear image.
  house_region<float> h;
  const fenk_image_2d_of<float> im = linear_image<float>(80, 70);
  const double s = 1.25, theta = 0.35, tx = 40.0, ty = 10.0;
  const trov_points_2d pts = posed(s, theta, tx, ty);
  vnl_vector<double> v;
  h.sampler().sample(v, im, pts);
  fenk_image_2d_of<float> out(80, 70, 1);
  out.image().fill(-1.0f);
  h.sampler().reconstruct(out, v, pts);

  std::set<std::pair<int, int>> covered;
  for (const std::pair<int, int>& p : zelk_pixels_in_sample_order(h.region.chords()))
    covered.insert(p);
  // The inverse of the pose: a reference position is the image offset from (tx, ty), turned by
  // -theta and divided by s.
  const double c = std::cos(theta) / s, sn = std::sin(theta) / s;
  int checked = 0;
  for (unsigned j = 0; j < 70; ++j)
    for (unsigned i = 0; i < 80; ++i)
    {
      // Reference-frame position of the pixel; all four pixels around it must be texture pixels.
      const double dx = i - tx, dy = j - ty;
      const double u = c * dx + sn * dy, w = -sn * dx + c * dy;
      const int iu = int(std::floor(u)), iw = int(std::floor(w));
      // A pixel is checked only when all four reference pixels around its position are texture
      // pixels; at least 200 such pixels must exist, so the test cannot pass by checking nothing.
      if (!(covered.count({iu, iw}) && covered.count({iu + 1, iw}) && covered.count({iu, iw + 1}) &&
            covered.count({iu + 1, iw + 1})))
        continue;
      ++checked;
      EXPECT_NEAR(out.image()(i, j), f(i, j), 1e-3) << i << "," << j;
    }
  EXPECT_GT(checked, 200);
}

// After the first sample and reconstruct, the sampler's reference points equal the house. Moving
// the region to a doubled pose and reconstructing again must not change them.
TEST(zelk_triangle_sampler, reference_points_are_taken_once)
{
  house_region<float> h;
  const fenk_image_2d_of<float> im = linear_image<float>(70, 60);
  const trov_points_2d pts = posed(1.0, 0.0, 20.0, 20.0);
  vnl_vector<double> v;
  h.sampler().sample(v, im, pts);
  fenk_image_2d_of<float> out(70, 60, 1);
  h.sampler().reconstruct(out, v, pts);
  ASSERT_EQ(h.sampler().reference_points().size(), house.size());
  EXPECT_EQ(h.sampler().reference_points()[1], house[1]);
  h.region.setControlPts(posed(2.0, 0.0, 0.0, 0.0));
  h.sampler().reconstruct(out, vnl_vector<double>(h.sampler().vector_size(), 0.0), pts);
  EXPECT_EQ(h.sampler().reference_points()[1], house[1]);
}

// The file holds two triangles on points 0 to 3. The block sets the file, nearest sampling and 3
// default planes, with nothing written to stderr. The region has no pixels until control points
// arrive, and then 21 by 16.
TEST(zelk_triangle_sampler, property_block_with_a_triangulation_file)
{
  {
    std::ofstream tri("house.tri");
    tri << "version: 1\nn_triangles: 2\n{\n { v1: 0 v2: 1 v3: 2 }\n { v1: 0 v2: 2 v3: 3 }\n}\n";
  }
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_triangle_sampler<float>());
  std::istringstream block("{\n  tri_filepath: house.tri\n  sample_interp: 0\n  n_default_planes: 3\n}\n");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(region.sampler()->init_from_stream(block, {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(region.sampler()->sample_interp(), 0);
  EXPECT_EQ(region.sampler()->n_default_planes(), 3u);
  EXPECT_EQ(region.triangles().size(), 2u);
  EXPECT_EQ(region.n_pixels(), 0u) << "the triangles take effect with the next control points";
  region.setControlPts(zelk_pts(house));
  EXPECT_EQ(region.n_pixels(), 21u * 16u);
  std::remove("house.tri");
}

// A missing triangulation file makes init fail with a message and leaves the region's triangles as
// they were. warp_interp still reads 0, the value the block gave before tri_filepath; its default
// is 1, as the record test shows. Unknown labels are listed, but labels passed in by the caller
// are not. A negative plane count fails and leaves 1.
TEST(zelk_triangle_sampler, property_block_failures)
{
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_triangle_sampler<float>());
  region.set_triangles(house_triangles);
  zelk_region_sampler& s = *region.sampler();

  std::istringstream missing("{\n  warp_interp: 0\n  tri_filepath: no_such.tri\n}\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.init_from_stream(missing, {}));
  std::string err = testing::internal::GetCapturedStderr();
  const std::string tail = "ERROR: zelk_triangle_sampler<T>::init_from_stream :\n"
                           "Can't read triangulation file \"no_such.tri\"\n\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
  EXPECT_EQ(region.triangles(), house_triangles) << "the region's triangles stay as they were";
  EXPECT_EQ(s.warp_interp(), 0);

  std::istringstream unknown("{\n  sample_interp: 0\n  colour: red\n}\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.init_from_stream(unknown, ozb_read_props_type{{"pose", "1"}}));
  err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("ERROR: zelk_triangle_sampler<T>::init_from_stream :\n"
                      "Some unknown property labels in  description \n"
                      "List of unknown properties is : \n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find("colour: red"), std::string::npos);
  EXPECT_EQ(err.find("pose"), std::string::npos) << "the caller's own labels are not unknown";
  EXPECT_EQ(s.sample_interp(), 0);

  std::istringstream planes("{\n  n_default_planes: -3\n}\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(s.init_from_stream(planes, {}));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.n_default_planes(), 1u);
}

// The record written by hand must match b_write byte for byte. Read back under each registered
// name, it must yield that class with these settings and warp_interp at its default of 1, and
// clone must keep the class.
TEST(zelk_triangle_sampler, record_written_by_hand_and_read_through_the_loader)
{
  register_prototypes();
  zelk_triangle_sampler<vxl_byte> s;
  s.set_sample_interp(0);
  s.set_n_default_planes(3);
  const std::string rec = zelk_bytes({0x82, 0x82, 0x80, 0x81, 0x83});  // versions 2, 2; 0, 1, 3
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); }), rec);

  const std::string names[] = {"zelk_triangle_sampler<vxl_byte>", "zelk_triangle_sampler<float>",
                               "zelk_triangle_sampler_byte", "zelk_triangle_sampler_float"};
  for (const std::string& name : names)
  {
    std::istringstream iss(zelk_stream_with(zelk_string_bytes(name) + rec));
    vsl_b_istream is(&iss);
    zelk_region_sampler* p = nullptr;
    vsl_b_read(is, p);
    ASSERT_TRUE(!!is) << name;
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->is_a(), name);
    EXPECT_EQ(p->sample_interp(), 0);
    EXPECT_EQ(p->warp_interp(), 1);
    EXPECT_EQ(p->n_default_planes(), 3u);
    EXPECT_EQ(p->values_per_pixel(), 1u);
    zelk_region_sampler* c = p->clone();
    EXPECT_EQ(c->is_a(), name);
    delete c;
    delete p;
  }

  // Version 1 carries nothing more; the settings stay as they were.
  zelk_triangle_sampler<float> t;
  t.set_warp_interp(0);
  t.set_n_default_planes(2);
  std::istringstream iss(zelk_stream_with(zelk_bytes({0x81})));
  vsl_b_istream is(&iss);
  t.b_read(is);
  EXPECT_TRUE(!!is);
  EXPECT_EQ(t.warp_interp(), 0);
  EXPECT_EQ(t.n_default_planes(), 2u);
}

// Version 3 is reported on stderr and marks the stream bad, and the sampler's settings are left
// unchanged.
TEST(zelk_triangle_sampler, unknown_record_version_is_reported_and_leaves_the_sampler)
{
  zelk_triangle_sampler<float> t;
  t.set_warp_interp(0);
  std::istringstream iss(zelk_stream_with(zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x81})));
  vsl_b_istream is(&iss);
  testing::internal::CaptureStderr();
  t.b_read(is);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelk_triangle_sampler<T>::b_read() Unexpected version number 3\n");
  EXPECT_TRUE(is.is().bad());
  EXPECT_EQ(t.warp_interp(), 0);
}

// The older class name samples exactly as the template does, and the region keeps the older class
// rather than a template copy.
TEST(zelk_triangle_sampler, older_names_sample_as_the_template)
{
  house_region<vxl_byte, zelk_triangle_sampler_byte> old;
  house_region<vxl_byte> current;
  EXPECT_EQ(old.sampler().is_a(), "zelk_triangle_sampler_byte");
  EXPECT_EQ(old.region.sampler()->is_a(), "zelk_triangle_sampler_byte") << "the region keeps the class";
  const fenk_image_2d_of<vxl_byte> im = linear_image<vxl_byte>(70, 60);
  const trov_points_2d pts = posed(1.1, 0.2, 25.0, 15.0);
  EXPECT_EQ(run<vxl_byte>(old.sampler(), im, pts, 0), run<vxl_byte>(current.sampler(), im, pts, 0));
}

// A clone keeps warp_interp and the reference points and points at the same region, not a copy of
// it. Its default image has the same width but its own pixel buffer. print_summary writes nothing.
TEST(zelk_triangle_sampler, clone_copies_settings_and_owns_its_default_image)
{
  house_region<float> h;
  zelk_triangle_sampler<float>& s = h.sampler();
  s.set_warp_interp(0);
  fenk_image_2d_of<float> im = linear_image<float>(70, 60);
  vnl_vector<double> v;
  s.sample(v, im, posed(1.0, 0.0, 20.0, 20.0));
  fenk_image_2d_of<float> out(70, 60);
  s.reconstruct(out, v, posed(1.0, 0.0, 20.0, 20.0));
  zelk_region_sampler* c = s.clone();
  auto* tc = static_cast<zelk_triangle_sampler<float>*>(c);
  EXPECT_EQ(tc->warp_interp(), 0);
  EXPECT_EQ(tc->region_ptr(), &h.region);
  EXPECT_EQ(tc->reference_points(), s.reference_points());
  ASSERT_EQ(tc->default_image().image().ni(), s.default_image().image().ni());
  EXPECT_NE(tc->default_image().image().top_left_ptr(), s.default_image().image().top_left_ptr());
  std::ostringstream os;
  c->print_summary(os);
  EXPECT_EQ(os.str(), "");
  delete c;
}
