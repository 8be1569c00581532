// The gradient sampler: the differences across the squares on known images, the choice of the
// unchecked path, smoothing, normalisation, reconstruction, configuration and records.

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vil/algo/vil_gauss_filter.h>
#include <vil/vil_plane.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_crop.h>
#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>

#include "../zelk_normalise_samples.h"
#include "../zelk_tri_grad_sampler.h"
#include "zelk_house.h"
#include "zelk_test_util.h"

namespace
{
template <class T>
using grad_region = zelk_house_region<zelk_tri_grad_sampler<T>>;

// The same sampler, recording in path which sampling path it took.
template <class T>
using recording_grad = zelk_recording_sampler<zelk_tri_grad_sampler<T>>;

//: Values that vary in every direction without being linear (0..255).
template <class T>
fenk_image_2d_of<T> textured_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  // Values stay whole numbers from 0 to 255, so byte and float images agree. The i² and i·j terms
  // keep the gradient changing from pixel to pixel. For example, i = 2, j = 1, p = 0 gives 12 + 7
  // + 2 = 21.
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        im.image()(i, j, p) = T((i * i * 3 + j * 7 + i * j + 40 * p) % 256);
  return im;
}

// path 0 leaves the choice of path to the sampler; 1 and 2 are passed on to zelk_sample_by_path.
template <class T>
vnl_vector<double> sampled(zelk_tri_grad_sampler<T>& s, const fenk_image_2d_of<T>& im, const trov_points_2d& pts,
                           int path = 0)
{
  return zelk_sample_by_path(s, im, pts, path);
}

void register_prototypes()
{
  // The static flag means the loaders get the prototypes only once, however many tests call this.
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(zelk_tri_grad_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler<float>());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler_byte());
  vsl_add_to_binary_loader(zelk_tri_grad_sampler_float());
}
} // namespace

template <class T>
class zelk_tri_grad_sampler_typed : public testing::Test
{
};
using grad_pixel_types = testing::Types<vxl_byte, float>;
TYPED_TEST_SUITE(zelk_tri_grad_sampler_typed, grad_pixel_types);

TYPED_TEST(zelk_tri_grad_sampler_typed, a_ramp_gives_twice_its_slopes_times_the_scale)
{
  // value 1 + x + 2y + 30p: a = 1, b = 2. mod_pi with the sigmoid leaves the differences as they
  // are: 2 a s along x and 2 b s along y, whatever the rotation of the shape.
  using T = TypeParam;
  for (unsigned planes : {1u, 3u})
  {
    grad_region<T> h(planes);
    h.sampler().set_mod_pi(true);
    const fenk_image_2d_of<T> im = zelk_linear_image<T>(70, 60, planes);
    const struct
    {
      double s, theta, tx, ty;
    } poses[] = {{1.0, 0.0, 20.0, 15.0}, {1.3, 0.4, 35.0, 10.0}, {0.8, -0.25, 15.0, 25.0}};
    for (const auto& q : poses)
      for (int path = 0; path < 3; ++path)
      {
        const vnl_vector<double> v = sampled(h.sampler(), im, zelk_posed_house(q.s, q.theta, q.tx, q.ty), path);
        const std::size_t n = h.region.n_pixels();
        // Two values per pixel per plane: the x difference then the y difference, in pairs.
        ASSERT_EQ(v.size(), 2 * n * planes);
        for (std::size_t k = 0; k < n * planes; ++k)
        {
          // For s = 1.3 the x difference is 2 · 1 · 1.3 = 2.6 and the y difference 2 · 2 · 1.3 =
          // 5.2.
          ASSERT_NEAR(v[2 * k], 2 * 1.0 * q.s, 1e-9) << "pose " << q.s << " path " << path << " pair " << k;
          ASSERT_NEAR(v[2 * k + 1], 2 * 2.0 * q.s, 1e-9) << "pose " << q.s << " path " << path << " pair " << k;
        }
      }
  }
}

TEST(zelk_tri_grad_sampler, byte_and_float_agree_on_integer_images_without_smoothing)
{
  const fenk_image_2d_of<vxl_byte> b = textured_image<vxl_byte>(90, 80, 2);
  const fenk_image_2d_of<float> f = textured_image<float>(90, 80, 2);
  for (int method : {1, 2})
    for (bool mod_pi : {false, true})
    {
      grad_region<vxl_byte> hb(2);
      grad_region<float> hf(2);
      for (zelk_tri_grad_sampler<vxl_byte>* s : {&hb.sampler()})
      {
        s->set_norm_method(method);
        s->set_mod_pi(mod_pi);
      }
      hf.sampler().set_norm_method(method);
      hf.sampler().set_mod_pi(mod_pi);
      // The second pose starts at x = -5, so part of the house lies outside and the checked path
      // is exercised.
      for (const trov_points_2d& pts : {zelk_posed_house(1.2, 0.3, 40, 20), zelk_posed_house(1.0, 0.0, -5, 60)})
        EXPECT_EQ(sampled(hb.sampler(), b, pts), sampled(hf.sampler(), f, pts)) << method << " " << mod_pi;
    }
}

TEST(zelk_tri_grad_sampler, checked_and_unchecked_paths_agree_where_all_reads_are_inside)
{
  const fenk_image_2d_of<float> im = textured_image<float>(100, 90, 3);
  for (double width : {0.0, 1.5})
  {
    grad_region<float> h(3);
    h.sampler().set_smoothing_width(width);
    for (const trov_points_2d& pts : {zelk_posed_house(1.0, 0.0, 40, 30), zelk_posed_house(1.17, 0.61, 50.3, 21.9)})
    {
      // sample prepares the sampled image; both paths then read it.
      sampled(h.sampler(), im, pts);
      // The prepared image, smoothed when a width is set, is what the two forced paths are
      // compared on.
      const fenk_image_2d_of<float> prepared = h.sampler().sampled_image();
      EXPECT_EQ(sampled(h.sampler(), prepared, pts, 1), sampled(h.sampler(), prepared, pts, 2)) << width;
    }
  }
}

TEST(zelk_tri_grad_sampler, the_unchecked_path_only_where_every_square_lies_inside)
{
  // A small reference triangle at 20 times its size: the squares reach 10 pixels beyond the
  // sample positions, more than the 5% margins of a 110 x 110 image.
  zelk_triangles_to_sample region;
  region.set_sampler(recording_grad<float>());
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(zelk_pts({{0, 0}, {4, 0}, {0, 4}}));
  // The region holds its own sampler, so the recorded path is read through a cast.
  recording_grad<float>& s = *static_cast<recording_grad<float>*>(region.sampler());
  const fenk_image_2d_of<float> im = textured_image<float>(110, 110);
  const struct
  {
    double t;
    const char* path;
  } cases[] = {{8.0, "checks"}, {10.5, "nochecks"}, {15.0, "nochecks"}, {18.5, "nochecks"}, {20.0, "checks"},
               {22.0, "checks"}};
  for (const auto& c : cases)
  {
    const trov_points_2d pts = zelk_pts({{c.t, c.t}, {c.t + 80, c.t}, {c.t, c.t + 80}});
    const vnl_vector<double> v = sampled<float>(s, im, pts);
    EXPECT_EQ(s.path, c.path) << c.t;
    // Whichever path is chosen, the vector equals the one from forced path 1.
    EXPECT_EQ(v, sampled<float>(s, im, pts, 1)) << c.t;
  }
}

TEST(zelk_tri_grad_sampler, corners_past_the_border_read_zero_on_the_checked_path)
{
  // The table entry of vertex (0, 0) lies exactly on point 0.
  zelk_triangles_to_sample region;
  zelk_tri_grad_sampler<float> prototype;
  // With mod_pi on and the default sigmoid the differences are left as they are, so the raw corner
  // sums can be checked.
  prototype.set_mod_pi(true);
  region.set_sampler(prototype);
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(zelk_pts({{0, 0}, {10, 0}, {0, 10}}));
  // The search for the entry that sits wholly on vertex 0 starts from n_pixels(), meaning not
  // found.
  std::size_t vertex = region.n_pixels();
  for (std::size_t k = 0; k < region.n_pixels(); ++k)
  {
    const lirn_tri_coord& e = region.tri_coords()[k];
    if (e.i1 == 0 && e.w1 == 1.0f)
      vertex = k;
  }
  ASSERT_LT(vertex, region.n_pixels());
  const fenk_image_2d_of<float> im = zelk_linear_image<float>(30, 30);
  // Point 0 at (0.2, 10): corners a (-0.3, 9.5) and c (-0.3, 10.5) read 0.
  vnl_vector<double> v;
  region.sampler()->sample(v, im, zelk_pts({{0.2, 10}, {10.2, 10}, {0.2, 20}}));
  // The square's corners are a (-0.3, 9.5), b (0.7, 9.5), c (-0.3, 10.5) and d (0.7, 10.5). With a
  // = c = 0, the x difference (b + d) − (a + c) is b + d, and the y difference (c + d) − (a + b)
  // is d − b.
  const double b = zelk_linear_value(0.7, 9.5), d = zelk_linear_value(0.7, 10.5);
  EXPECT_NEAR(v[2 * vertex], b + d, 1e-9);
  EXPECT_NEAR(v[2 * vertex + 1], d - b, 1e-9);
}

TEST(zelk_tri_grad_sampler, smoothing_sigma_follows_the_pixel_scale)
{
  // Identity transform, the house at twice its size: pixel scale 2, so a width of 1.5 smooths
  // with sigma 3 pixels, over the points' box grown by 5% and 4 pixels.
  grad_region<float> h;
  h.sampler().set_smoothing_width(1.5);
  const fenk_image_2d_of<float> im = textured_image<float>(120, 110);
  const double tx = 30.3, ty = 20.6;
  const trov_points_2d pts = zelk_posed_house(2.0, 0.0, tx, ty);
  sampled(h.sampler(), im, pts);
  // The sampler's own arithmetic for k (2 up to the rounding of the translated points' size).
  const double step = pts.scale() / h.region.scale() * std::sqrt(0.5);
  const double sigma = std::sqrt(step * step + step * step) * 1.5;
  ASSERT_NEAR(sigma, 3.0, 1e-12);

  // World box tx..tx+40, ty..ty+50 grown by 5%: 1 and 1.25 on each side; then 4 pixels.
  const int x0 = int(std::round(tx - 1.0)) - 4, x1 = int(std::round(tx + 41.0)) + 4;
  const int y0 = int(std::round(ty - 1.25)) - 4, y1 = int(std::round(ty + 51.25)) + 4;
  const fenk_image_2d_of<float>& got = h.sampler().sampled_image();
  ASSERT_EQ(int(got.image().ni()), x1 - x0 + 1);
  ASSERT_EQ(int(got.image().nj()), y1 - y0 + 1);
  const vgl_point_2d<double> origin = got.world_to_image()(0.0, 0.0);
  EXPECT_EQ(origin, vgl_point_2d<double>(-x0, -y0));

  vil_image_view<float> expected;
  // The reference is the crop smoothed with sigma 3, compared pixel for pixel and exactly.
  vil_gauss_filter_5tap(fenk_crop(im, x0, x1 - x0 + 1, y0, y1 - y0 + 1).image(), expected,
                        vil_gauss_filter_5tap_params(sigma));
  vil_image_view<float> other;
  // A sigma of 2.9 must give a different image somewhere, which shows the comparison can tell
  // nearby sigmas apart.
  vil_gauss_filter_5tap(fenk_crop(im, x0, x1 - x0 + 1, y0, y1 - y0 + 1).image(), other,
                        vil_gauss_filter_5tap_params(2.9));
  bool differs = false;
  for (unsigned j = 0; j < expected.nj(); ++j)
    for (unsigned i = 0; i < expected.ni(); ++i)
    {
      ASSERT_EQ(got.image()(i, j), expected(i, j)) << i << "," << j;
      differs = differs || other(i, j) != expected(i, j);
    }
  EXPECT_TRUE(differs);
}

TEST(zelk_tri_grad_sampler, without_smoothing_the_callers_image_is_read)
{
  const fenk_image_2d_of<vxl_byte> im = textured_image<vxl_byte>(100, 90);
  for (double width : {0.0, -2.0})
  {
    grad_region<vxl_byte> h;
    h.sampler().set_smoothing_width(width);
    sampled(h.sampler(), im, zelk_posed_house(1.0, 0.0, 40, 30));
    // With no smoothing (a width of zero or below), the sampled image shares the caller's pixels:
    // the same first pixel and the full width.
    EXPECT_EQ(h.sampler().sampled_image().image().top_left_ptr(), im.image().top_left_ptr()) << width;
    EXPECT_EQ(h.sampler().sampled_image().image().ni(), 100u) << width;
  }
}

TEST(zelk_tri_grad_sampler, smoothing_never_writes_into_the_callers_image)
{
  // A region with samples outside its triangles smooths the whole image, a window of the
  // caller's size: the smoothed pixels must go to memory of the sampler's own, even just after a
  // call that read the caller's image itself.
  zelk_triangles_to_sample region;
  // false gives a region with samples outside its triangles, as the assertion below checks.
  zelk_make_house_region(region, zelk_tri_grad_sampler<float>(), false);
  std::vector<vgl_point_2d<double>> ref;
  static_cast<const trov_points_2d&>(region.controlPts()).get_vgl_points(ref);
  ASSERT_FALSE(region.all_inside());
  auto& s = *static_cast<zelk_tri_grad_sampler<float>*>(region.sampler());

  const fenk_image_2d_of<float> im = textured_image<float>(80, 70);
  fenk_image_2d_of<float> before;
  before.deep_copy(im);
  std::vector<vgl_point_2d<double>> p = ref;
  for (vgl_point_2d<double>& q : p)
    q = vgl_point_2d<double>(q.x() + 30, q.y() + 20);
  vnl_vector<double> v;
  // The first call reads the caller's image directly. The second, with width 2, must smooth into
  // separate memory rather than into that shared view.
  s.sample(v, im, zelk_pts(p));
  s.set_smoothing_width(2.0);
  s.sample(v, im, zelk_pts(p));
  EXPECT_NE(s.sampled_image().image().top_left_ptr(), im.image().top_left_ptr());
  // Every pixel must still equal the deep copy taken before sampling.
  for (unsigned j = 0; j < 70; ++j)
    for (unsigned i = 0; i < 80; ++i)
      ASSERT_EQ(im.image()(i, j), before.image()(i, j)) << i << "," << j;
}

TEST(zelk_tri_grad_sampler, a_uniform_image_gives_zeros_never_nans)
{
  // Bytes: smoothing keeps the value exactly.
  fenk_image_2d_of<vxl_byte> im(80, 70);
  im.image().fill(93);
  for (int method : {1, 2})
    for (bool mod_pi : {false, true})
      for (double width : {0.0, 1.0})
      {
        grad_region<vxl_byte> h;
        h.sampler().set_norm_method(method);
        h.sampler().set_mod_pi(mod_pi);
        h.sampler().set_smoothing_width(width);
        // ASSERT_EQ against 0 also fails on NaN, so a zero total or pair length must give zeros.
        const vnl_vector<double> v = sampled(h.sampler(), im, zelk_posed_house(1.1, 0.2, 30, 20));
        for (std::size_t k = 0; k < v.size(); ++k)
          ASSERT_EQ(v[k], 0.0) << method << " " << mod_pi << " " << width << " element " << k;
      }
}

TEST(zelk_tri_grad_sampler, normalisation_follows_mod_pi_and_the_method)
{
  const fenk_image_2d_of<float> im = textured_image<float>(90, 80, 2);
  const trov_points_2d pts = zelk_posed_house(1.1, 0.3, 35, 20);
  grad_region<float> raw_region(2);
  raw_region.sampler().set_mod_pi(true);
  // mod_pi with the default sigmoid leaves the differences raw, as the ramp test shows.
  const vnl_vector<double> raw = sampled(raw_region.sampler(), im, pts);
  const int n_pairs = int(raw.size() / 2);
  double total = 0.0;
  for (std::size_t k = 0; k < raw.size(); ++k)
    total += std::fabs(raw[k]);
  vnl_vector<double> sigmoid = raw, cdf = raw;
  zelk_pair_sigmoid(sigmoid.data_block(), n_pairs, total);
  std::vector<unsigned> index;
  std::vector<double> length;
  zelk_pair_cdf(n_pairs, cdf.data_block(), index, length);
  // Both normalisations must change the vector, or the cases below could not tell them apart.
  ASSERT_NE(sigmoid, raw);
  ASSERT_NE(cdf, raw);

  const struct
  {
    bool mod_pi;
    int method;
    const vnl_vector<double>* expected;
  } cases[] = {{false, 1, &sigmoid}, {false, 2, &cdf}, {true, 1, &raw}, {true, 2, &cdf}, {false, 5, &raw}};
  for (const auto& c : cases)
  {
    grad_region<float> h(2);
    h.sampler().set_mod_pi(c.mod_pi);
    h.sampler().set_norm_method(c.method);
    const vnl_vector<double> v = sampled(h.sampler(), im, pts);
    ASSERT_EQ(v.size(), c.expected->size());
    for (std::size_t k = 0; k < v.size(); ++k)
      ASSERT_NEAR(v[k], (*c.expected)[k], 1e-12) << c.mod_pi << " " << c.method << " element " << k;
  }
}

TEST(zelk_tri_grad_sampler, reconstruction_shows_the_second_value_of_every_pair)
{
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_tri_grad_sampler<vxl_byte>());
  region.sampler()->set_n_default_planes(2);
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(zelk_pts({{0, 0}, {2, 0}, {0, 2}}));
  const std::size_t n = region.n_pixels();
  ASSERT_EQ(n, 6u);
  // Second values: plane 0 -1, 256, 7.9, 0.5, 300, 2; plane 1 the entry's index + 10.
  const double seconds[2][6] = {{-1.0, 256.0, 7.9, 0.5, 300.0, 2.0}, {10, 11, 12, 13, 14, 15}};
  // Second values are clamped to 0..255 and truncated for bytes: -1 → 0, 256 → 255, 7.9 → 7, 0.5 →
  // 0, 300 → 255.
  const int expected[2][6] = {{0, 255, 7, 0, 255, 2}, {10, 11, 12, 13, 14, 15}};
  // The first value of each pair is 99 and must not appear. Plane p's pairs start at 2np, and
  // entry e's second value is at 2e + 1.
  vnl_vector<double> v(4 * n, 99.0);
  for (std::size_t p = 0; p < 2; ++p)
    for (std::size_t e = 0; e < n; ++e)
      v[2 * n * p + 2 * e + 1] = seconds[p][e];
  fenk_image_2d_of<vxl_byte> im;
  region.sampler()->reconstructDefault(im, v);
  ASSERT_EQ(im.image().nplanes(), 2u);
  const vgl_point_2d<double> origin = im.world_to_image()(0.0, 0.0);
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(region.chords());
  for (unsigned p = 0; p < 2; ++p)
    for (std::size_t e = 0; e < n; ++e)
      EXPECT_EQ(int(im.image()(unsigned(origin.x() + px[e].first), unsigned(origin.y() + px[e].second), p)),
                expected[p][e])
          << "plane " << p << " entry " << e;
}

TEST(zelk_tri_grad_sampler, reconstruct_warps_the_reference_frame_onto_the_points)
{
  // A vector whose second values are 50 everywhere reconstructs to 50 inside the shape.
  grad_region<float> h;
  vnl_vector<double> v(h.sampler().vector_size(), 50.0);
  fenk_image_2d_of<float> out(80, 70);
  out.image().fill(0.0f);
  const trov_points_2d pts = zelk_posed_house(1.0, 0.0, 30, 20);
  h.sampler().reconstruct(out, v, pts);
  // (40, 30) lies inside the placed house. (5, 5) is outside and keeps the 0 it was filled with.
  EXPECT_EQ(out.image()(40, 30), 50.0f);
  EXPECT_EQ(out.image()(5, 5), 0.0f);
  EXPECT_EQ(h.sampler().reference_points(), zelk_house());
}

TEST(zelk_tri_grad_sampler, record_written_by_hand_and_read_through_the_loader)
{
  register_prototypes();
  zelk_tri_grad_sampler<float> s;
  s.set_sample_interp(0);
  s.set_n_default_planes(3);
  s.set_mod_pi(true);
  s.set_smoothing_width(2.5);
  s.set_norm_method(2);
  // short 4, the base record (short 2, ints 0 and 1, unsigned 3), bool (FF), double, int.
  const std::string rec =
      zelk_bytes({0x84, 0x82, 0x80, 0x81, 0x83, 0xFF}) + zelk_double_bytes(2.5) + zelk_bytes({0x82});
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); }), rec);

  // Each of the four registered names must load the same record and keep its name through clone.
  for (const std::string name : {"zelk_tri_grad_sampler<vxl_byte>", "zelk_tri_grad_sampler<float>",
                                 "zelk_tri_grad_sampler_byte", "zelk_tri_grad_sampler_float"})
  {
    std::istringstream iss(zelk_stream_with(zelk_string_bytes(name) + rec));
    vsl_b_istream is(&iss);
    zelk_region_sampler* p = nullptr;
    vsl_b_read(is, p);
    ASSERT_TRUE(!!is) << name;
    ASSERT_NE(p, nullptr) << name;
    std::unique_ptr<zelk_region_sampler> owned(p);
    EXPECT_EQ(p->is_a(), name);
    EXPECT_EQ(p->sample_interp(), 0);
    EXPECT_EQ(p->n_default_planes(), 3u);
    // Two values per pixel whatever the settings.
    EXPECT_EQ(p->values_per_pixel(), 2u);
    std::ostringstream summary;
    p->print_summary(summary);
    EXPECT_EQ(summary.str(), "Mod Pi: 1, Smoothing width.2.5, Normalise with: cdf") << name;
    std::unique_ptr<zelk_region_sampler> c(p->clone());
    EXPECT_EQ(c->is_a(), name);
  }
}

TEST(zelk_tri_grad_sampler, older_record_versions)
{
  const struct
  {
    const char* what;
    std::string bytes;
    int sample_interp;
    const char* summary;
  } cases[] = {
      {"version 1", zelk_bytes({0x81}), 0, "Mod Pi: 0, No smoothing., Normalise with: sigmoid"},
      {"version 2", zelk_bytes({0x82, 0x82, 0x81, 0x81, 0x81}), 1, "Mod Pi: 0, No smoothing., Normalise with: sigmoid"},
      {"version 3", zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x81, 0x01}) + zelk_double_bytes(-1.0), 1,
       "Mod Pi: 1, Smoothing width.-1, Normalise with: sigmoid"},
  };
  for (const auto& c : cases)
  {
    // The sampler starts from values other than the defaults. Fields a version lacks must end as
    // no smoothing and sigmoid (and mod_pi 0 for versions 1 and 2), not as the values set here.
    zelk_tri_grad_sampler<vxl_byte> s;
    s.set_sample_interp(0);
    s.set_mod_pi(true);
    s.set_smoothing_width(3.0);
    s.set_norm_method(2);
    std::istringstream iss(zelk_stream_with(c.bytes));
    vsl_b_istream is(&iss);
    s.b_read(is);
    ASSERT_TRUE(!!is) << c.what;
    EXPECT_EQ(s.sample_interp(), c.sample_interp) << c.what;
    std::ostringstream summary;
    s.print_summary(summary);
    EXPECT_EQ(summary.str(), c.summary) << c.what;
  }
}

TEST(zelk_tri_grad_sampler, records_that_fail_leave_the_sampler_as_it_was)
{
  // The base-record bytes shared by the failing cases.
  const std::string base = zelk_bytes({0x82, 0x80, 0x80, 0x82});
  const struct
  {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"width not a number", zelk_bytes({0x84}) + base + zelk_bytes({0x00}) + zelk_double_bytes(std::nan("")) +
                                 zelk_bytes({0x81}),
       "I/O ERROR: zelk_tri_grad_sampler<T>::b_read()\n           smoothing width nan is not finite\n"},
      {"infinite width", zelk_bytes({0x84}) + base + zelk_bytes({0x00}) + zelk_double_bytes(HUGE_VAL) +
                             zelk_bytes({0x81}),
       "I/O ERROR: zelk_tri_grad_sampler<T>::b_read()\n           smoothing width inf is not finite\n"},
      {"truncated", zelk_bytes({0x84}) + base + zelk_bytes({0x00}) + zelk_double_bytes(1.0).substr(0, 5), ""},
  };
  for (const auto& c : cases)
  {
    zelk_tri_grad_sampler<float> s;
    s.set_smoothing_width(0.5);
    // A snapshot of the sampler's record. After the failed read its record must be byte for byte
    // the same, so no field changed.
    std::ostringstream before;
    vsl_b_ostream bos(&before);
    s.b_write(bos);
    std::istringstream iss(zelk_stream_with(c.bytes));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    s.b_read(is);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_FALSE(is) << c.what;
    std::ostringstream after;
    vsl_b_ostream aos(&after);
    s.b_write(aos);
    EXPECT_EQ(after.str(), before.str()) << c.what;
  }
}

TEST(zelk_tri_grad_sampler, round_trip)
{
  zelk_tri_grad_sampler<vxl_byte> s;
  s.set_warp_interp(0);
  s.set_smoothing_width(1.75);
  s.set_norm_method(2);
  const std::string bytes = zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); });
  zelk_tri_grad_sampler<vxl_byte> t;
  std::istringstream iss(zelk_stream_with(bytes));
  vsl_b_istream is(&iss);
  t.b_read(is);
  ASSERT_TRUE(!!is);
  // Writing the read-back sampler must reproduce the original bytes.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { t.b_write(os); }), bytes);
  EXPECT_EQ(t.smoothing_width(), 1.75);
  EXPECT_EQ(t.warp_interp(), 0);
}

TEST(zelk_tri_grad_sampler, property_block_keys)
{
  const struct
  {
    const char* block;
    bool ok;
    bool mod_pi;
    double width;
    int method;
    const char* err;
  } cases[] = {
      {"{\n mod_pi: Yes\n}\n", true, true, 0.0, 1, ""},
      {"{\n mod_pi:  on  \n smoothing_width: 2.5x\n}\n", true, true, 2.5, 1, ""},
      {"{\n mod_pi: 2\n norm_method: cdf\n}\n", true, false, 0.0, 2, ""},
      {"{\n smoothing_width: -1\n}\n", true, false, -1.0, 1, ""},
      {"{\n norm_method: Sigmoid\n}\n", false, false, 0.0, 1,
       "ERROR: zelk_tri_grad_sampler<T>::init_from_stream\nUnknown norm_type \"Sigmoid\"\n"},
      {"{\n mod_pi: true\n colour: red\n}\n", false, true, 0.0, 1,
       "ERROR: zelk_tri_grad_sampler<T>::init_from_stream :\nSome unknown property labels in  description \n"
       "List of unknown properties is : \n"},
      {"{\n mod_pi: yes\n tri_filepath: no_such.tri\n}\n", false, false, 0.0, 1,
       "ERROR: zelk_tri_grad_sampler<T>::init_from_stream :\nCan't read triangulation file \"no_such.tri\"\n\n"},
  };
  for (const auto& c : cases)
  {
    grad_region<float> h;
    std::istringstream block(c.block);
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.sampler().init_from_stream(block, {}), c.ok) << c.block;
    const std::string err = testing::internal::GetCapturedStderr();
    // Here the error text need only appear somewhere in stderr.
    EXPECT_NE(err.find(c.err), std::string::npos) << c.block << "\n" << err;
    EXPECT_EQ(err.empty(), std::string(c.err).empty()) << c.block;
    EXPECT_EQ(h.sampler().mod_pi(), c.mod_pi) << c.block;
    EXPECT_EQ(h.sampler().smoothing_width(), c.width) << c.block;
    EXPECT_EQ(h.sampler().norm_method(), c.method) << c.block;
  }
}

TEST(zelk_tri_grad_sampler, summaries)
{
  zelk_tri_grad_sampler<float> s;
  std::ostringstream os;
  s.print_summary(os);
  EXPECT_EQ(os.str(), "Mod Pi: 0, No smoothing., Normalise with: sigmoid");
  // An unknown norm method draws a warning and drops the whole "Normalise with:" part from the
  // summary.
  s.set_norm_method(4);
  std::ostringstream unknown;
  testing::internal::CaptureStderr();
  s.print_summary(unknown);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING zelk_tri_grad_sampler<T>::print_summary()\nUnknown norm_type.\n");
  EXPECT_EQ(unknown.str(), "Mod Pi: 0, No smoothing.");
}
