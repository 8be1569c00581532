// The feature sampler: the responses against their definition, the layout of the vector, the
// scale limits, the paths, normalisation, reconstruction, configuration and records.

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vil/algo/vil_gauss_filter.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <fenk_transform_2d.h>
#include <trov_points_2d.h>

#include "../trov_exception.h"
#include "../zelk_normalise_samples.h"
#include "../zelk_tri_feature_sampler.h"
#include "zelk_house.h"
#include "zelk_test_util.h"

namespace
{
template <class T>
using feature_region = zelk_house_region<zelk_tri_feature_sampler<T>>;

//: A blob with corners and edges (0..255).
template <class T>
fenk_image_2d_of<T> structured_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  // The square's left and bottom edges move with the plane (i > 30 + 3p, j < 50 + 2p), so each
  // plane has its corners and edges in slightly different places and a plane mix-up would show in
  // the responses.
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        const bool in_square = i > 30 + 3 * p && i < 60 && j > 25 && j < 50 + 2 * p;
        // The values are whole numbers from 40 to 190, so byte and float images built here hold
        // the same values. For example, i = 31, j = 26 on plane 0 lies in the square: 180 + (217 +
        // 78) % 11 = 180 + 9 = 189.
        im.image()(i, j, p) = T((in_square ? 180 : 40) + (i * 7 + j * 3) % 11);
      }
  return im;
}

//: The responses of plane p at pixel (i, j) of the window win, computed from their definition.
struct reference_responses
{
  // The Gaussian-smoothed products of the gradients (xx, yy and xy), filled once by the
  // constructor and then read by corner and edge.
  vil_image_view<float> sxx, syy, sxy;
  template <class T>
  reference_responses(const vil_image_view<T>& win, unsigned p, double k)
  {
    const unsigned ni = win.ni(), nj = win.nj();
    vil_image_view<float> xx(ni, nj), yy(ni, nj), xy(ni, nj);
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        float gx = 0, gy = 0;
        // The outer ring of pixels lacks a neighbour on one side, so its gradient stays zero
        // rather than reading outside the window.
        if (i > 0 && j > 0 && i + 1 < ni && j + 1 < nj)
        {
          gx = 0.5f * float(win(i + 1, j, p)) - 0.5f * float(win(i - 1, j, p));
          gy = 0.5f * float(win(i, j + 1, p)) - 0.5f * float(win(i, j - 1, p));
        }
        gx = float(k * gx);
        gy = float(k * gy);
        xx(i, j) = gx * gx;
        yy(i, j) = gy * gy;
        xy(i, j) = gx * gy;
      }
    const vil_gauss_filter_5tap_params params(0.5 * k);
    vil_gauss_filter_5tap(xx, sxx, params);
    vil_gauss_filter_5tap(yy, syy, params);
    vil_gauss_filter_5tap(xy, sxy, params);
  }
  // The corner response is twice the determinant of the smoothed matrix. The max with zero keeps
  // the value from going negative when rounding makes a·b fall just below c².
  float corner(unsigned i, unsigned j) const
  {
    const double a = sxx(i, j), b = syy(i, j), c = sxy(i, j);
    return float(std::max(0.0, 2.0 * (a * b - c * c)));
  }
  float edge(unsigned i, unsigned j) const
  {
    const double a = sxx(i, j), b = syy(i, j), c = sxy(i, j);
    // The square root is the gap between the two eigenvalues of [[a, c], [c, b]], and a + b is
    // their sum. The edge response is their product, which is large where one direction dominates.
    return float(std::sqrt((a - b) * (a - b) + 4.0 * c * c) * (a + b));
  }
};

// Runs sample into a fresh vector and returns it, so a call fits inside an expectation.
template <class T>
vnl_vector<double> sampled(zelk_tri_feature_sampler<T>& s, const fenk_image_2d_of<T>& im, const trov_points_2d& pts)
{
  vnl_vector<double> v;
  s.sample(v, im, pts);
  return v;
}

// Returns the bad-scale exception's text, or an empty string when sampling succeeds. Any other
// exception passes through to the caller.
std::string bad_scale_message(zelk_region_sampler& s, const fenk_image& im, const trov_points& pts)
{
  vnl_vector<double> v;
  try
  {
    s.sample(v, im, pts);
  }
  catch (const trov_exception_instance_has_bad_scale& e)
  {
    return e.what();
  }
  return "";
}
} // namespace

TEST(zelk_tri_feature_sampler, the_feature_image_holds_corner_then_edge_responses_of_every_plane)
{
  // The house at 1.5 times its size on a zooming transform: k = 1.5 * 1.2.
  feature_region<vxl_byte> h(2);
  fenk_image_2d_of<vxl_byte> im = structured_image<vxl_byte>(100, 90, 2);
  im.world_to_image().set_zoom_only(1.2, 1.2, 3.0, -2.0);
  const trov_points_2d pts = zelk_posed_house(1.5, 0.1, 20, 25);
  sampled(h.sampler(), im, pts);

  const fenk_image_2d_of<float>& features = h.sampler().feature_image();
  // One output plane per response per input plane: the corner planes come first (0 and 1), then
  // the edge planes (2 and 3).
  ASSERT_EQ(features.image().nplanes(), 4u);
  // The window: its pixel (0, 0) is pixel (x0, y0) of the image.
  const vgl_point_2d<double> w0 = features.world_to_image()(0, 0), i0 = im.world_to_image()(0, 0);
  // Both transforms map the world origin. The difference between the two results is the image
  // pixel that sits at the window's pixel (0, 0).
  const int x0 = int(std::lround(i0.x() - w0.x())), y0 = int(std::lround(i0.y() - w0.y()));
  const unsigned ni = features.image().ni(), nj = features.image().nj();
  // Copies the image under the window so the reference is computed on exactly the pixels the
  // sampler filtered, including the zero-gradient border ring.
  vil_image_view<vxl_byte> win(ni, nj, 2);
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
        win(i, j, p) = im.image()(x0 + i, y0 + j, p);
  // Scale ratio 1.5 times sqrt(0.5) times zoom 1.2 gives a step of about 1.2728. k is the length
  // of the diagonal (step, step), which is 1.2728 · sqrt(2) = 1.8.
  const double step = pts.scale() / h.region.scale() * std::sqrt(0.5) * 1.2;
  const double k = std::sqrt(2 * step * step);
  ASSERT_NEAR(k, 1.8, 1e-12);
  for (unsigned p = 0; p < 2; ++p)
  {
    const reference_responses ref(win, p, k);
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        // ASSERT_FLOAT_EQ allows only a few units in the last place, so the reference must follow
        // the sampler's arithmetic closely, not just approximately.
        ASSERT_FLOAT_EQ(features.image()(i, j, p), ref.corner(i, j)) << "plane " << p << " at " << i << "," << j;
        ASSERT_FLOAT_EQ(features.image()(i, j, 2 + p), ref.edge(i, j)) << "plane " << p << " at " << i << "," << j;
      }
  }
}

TEST(zelk_tri_feature_sampler, the_vector_reads_the_chosen_planes_at_the_sample_positions)
{
  // Integer offsets of the house place every sample on a pixel of the feature image.
  const fenk_image_2d_of<float> im = structured_image<float>(100, 90);
  const trov_points_2d pts = zelk_posed_house(1.0, 0.0, 31, 27);
  // The pixel offsets of the samples, in the order the vector holds them. They come from the
  // region's chords, using a separate region made inside the lambda.
  const std::vector<std::pair<int, int>> px = [] {
    feature_region<float> h;
    return zelk_pixels_in_sample_order(h.region.chords());
  }();
  const std::size_t n = px.size();
  feature_region<float> both;
  both.sampler().set_norm_method(0);  // no normalisation: the responses themselves
  const vnl_vector<double> v = sampled(both.sampler(), im, pts);
  // With both responses the vector holds all n corner values, then all n edge values. The loop
  // below reads entry e at v[e] and v[n + e].
  ASSERT_EQ(v.size(), 2 * n);
  EXPECT_EQ(both.sampler().values_per_pixel(), 2u);
  const fenk_image_2d_of<float> features = both.sampler().feature_image();
  const vgl_point_2d<double> origin = features.world_to_image()(0, 0);
  for (std::size_t e = 0; e < n; ++e)
  {
    // Feature-image pixel = window origin + the house's whole-number translation (31, 27) + the
    // sample's offset. Each lands on a pixel, so no interpolation blurs the comparison.
    const unsigned i = unsigned(std::lround(origin.x() + 31 + px[e].first));
    const unsigned j = unsigned(std::lround(origin.y() + 27 + px[e].second));
    // The tolerance grows with the value, since responses run to large magnitudes.
    ASSERT_NEAR(v[e], features.image()(i, j, 0), 1e-3 * (1 + features.image()(i, j, 0))) << "corner " << e;
    ASSERT_NEAR(v[n + e], features.image()(i, j, 1), 1e-3 * (1 + features.image()(i, j, 1))) << "edge " << e;
  }
  // Edge alone and corner alone give the two halves.
  for (int calc : {1, 2})
  {
    feature_region<float> one;
    one.sampler().set_norm_method(0);
    // Code 1 selects the edge response alone and code 2 the corner response alone. Each must equal
    // its half of the combined vector exactly: the second half for 1, the first half for 2.
    one.sampler().set_calc_what(calc);
    EXPECT_EQ(one.sampler().values_per_pixel(), 1u);
    const vnl_vector<double> w = sampled(one.sampler(), im, pts);
    ASSERT_EQ(w.size(), n);
    for (std::size_t e = 0; e < n; ++e)
      ASSERT_EQ(w[e], v[(calc == 1 ? n : 0) + e]) << calc << " entry " << e;
  }
}

TEST(zelk_tri_feature_sampler, responses_of_a_step_edge_and_of_a_uniform_image)
{
  feature_region<float> h;
  h.sampler().set_norm_method(0);
  // A vertical step from 20 to 200 at image column 50.
  fenk_image_2d_of<float> step(100, 90);
  for (unsigned j = 0; j < 90; ++j)
    for (unsigned i = 0; i < 100; ++i)
      step.image()(i, j) = i < 50 ? 20.0f : 200.0f;
  sampled(h.sampler(), step, zelk_posed_house(1.0, 0.0, 38, 30));
  const vil_image_view<float>& f = h.sampler().feature_image().image();
  // The window's first column is at -origin.x in the image, so the step lies at column 50 minus
  // that in the feature image.
  const int edge_column = 50 - int(std::lround(-h.sampler().feature_image().world_to_image()(0, 0).x()));
  float corner_max = 0, edge_max = 0, edge_at_step = 0;
  // Keeps five rows away from the top and bottom of the window, where the step meets the window's
  // border.
  for (unsigned j = 5; j + 5 < f.nj(); ++j)
    for (unsigned i = 0; i < f.ni(); ++i)
    {
      ASSERT_GE(f(i, j, 0), 0.0f);
      ASSERT_GE(f(i, j, 1), 0.0f);
      corner_max = std::max(corner_max, f(i, j, 0));
      edge_max = std::max(edge_max, f(i, j, 1));
      // Central differences see the jump at both columns next to the step, 49 and 50 in image
      // terms, so either may hold the peak.
      if (int(i) == edge_column || int(i) == edge_column - 1)
        edge_at_step = std::max(edge_at_step, f(i, j, 1));
    }
  EXPECT_GT(edge_max, 1e6f);
  EXPECT_EQ(edge_at_step, edge_max) << "the edge response peaks on the step";
  // Along a straight vertical step, gy is zero, so syy and sxy vanish and the determinant, and
  // with it the corner response, stays near zero.
  EXPECT_LT(corner_max, 1e-6f * edge_max) << "no corner along a straight edge";

  fenk_image_2d_of<vxl_byte> uniform(100, 90);
  uniform.image().fill(77);
  // A flat image has zero gradients everywhere. With or without the sigmoid, each entry must be
  // exactly 0, so a zero total must not turn into NaN.
  for (int method : {0, 1})
  {
    feature_region<vxl_byte> u;
    u.sampler().set_norm_method(method);
    const vnl_vector<double> v = sampled(u.sampler(), uniform, zelk_posed_house(1.0, 0.0, 38, 30));
    for (std::size_t k = 0; k < v.size(); ++k)
      ASSERT_EQ(v[k], 0.0) << method << " element " << k;
  }
}

TEST(zelk_tri_feature_sampler, byte_and_float_agree_on_integer_images)
{
  const fenk_image_2d_of<vxl_byte> b = structured_image<vxl_byte>(100, 90, 3);
  const fenk_image_2d_of<float> f = structured_image<float>(100, 90, 3);
  for (int method : {1, 2})
  {
    feature_region<vxl_byte> hb(3);
    feature_region<float> hf(3);
    hb.sampler().set_norm_method(method);
    hf.sampler().set_norm_method(method);
    // The second pose starts at x = -5, so part of the house falls off the image and the border
    // handling is compared too.
    for (const trov_points_2d& pts : {zelk_posed_house(1.3, 0.4, 40, 20), zelk_posed_house(1.0, 0.0, -5, 70)})
      EXPECT_EQ(sampled(hb.sampler(), b, pts), sampled(hf.sampler(), f, pts)) << method;
  }
}

TEST(zelk_tri_feature_sampler, checked_and_unchecked_paths_agree_where_all_reads_are_inside)
{
  const fenk_image_2d_of<float> im = structured_image<float>(100, 90, 2);
  feature_region<float> h(2);
  for (const trov_points_2d& pts : {zelk_posed_house(1.0, 0.0, 40, 30), zelk_posed_house(1.17, 0.61, 50.3, 21.9)})
  {
    sampled(h.sampler(), im, pts);
    // The feature image prepared by sample is read again through both single-sample routines, each
    // filling a buffer of vector_size values.
    const fenk_image_2d_of<float> features = h.sampler().feature_image();
    vnl_vector<double> a(h.sampler().vector_size()), b(h.sampler().vector_size());
    h.sampler().sample1_checks(a.data_block(), features, pts);
    h.sampler().sample1_nochecks(b.data_block(), features, pts);
    EXPECT_EQ(a, b);
  }
}

TEST(zelk_tri_feature_sampler, scale_limits)
{
  // k is the size of one reference-frame pixel in the image: the zoom of the transform for the
  // house at its own size. The limits 0.0825 and 12 are accepted.
  const struct
  {
    double zoom_x, zoom_y;
    const char* message;
  } cases[] = {
      {0.0825, 0.0825, ""},
      {11.99999999999998, 12.000000000000018, ""},  // k = 12 exactly
      {1.0, 1.0, ""},
      {0.05, 0.05, "zelk_tri_feature_sampler<>: relative scale = 0.050000. Is too far from 1.0"},
      {13.0, 13.0, "zelk_tri_feature_sampler<>: relative scale = 13.000000. Is too far from 1.0"},
      {12.0, 12.0, "zelk_tri_feature_sampler<>: relative scale = 12.000000. Is too far from 1.0"},
  };
  const fenk_image_2d_of<float> base = structured_image<float>(100, 90);
  for (const auto& c : cases)
  {
    feature_region<float> h;
    fenk_image_2d_of<float> im = base;
    im.world_to_image().set_zoom_only(c.zoom_x, c.zoom_y, 2.0, 2.0);
    // k is the image length of the diagonal reference step (sqrt(0.5), sqrt(0.5)). For an equal
    // zoom z it is z, e.g. zoom 1 maps the step to (0.707, 0.707), whose length is 1.
    const double h_step = std::sqrt(0.5);
    const vgl_vector_2d<double> d = im.world_to_image().delta(vgl_point_2d<double>(0, 0),
                                                              vgl_vector_2d<double>(h_step, h_step));
    const double k = std::sqrt(d.x() * d.x() + d.y() * d.y());
    // The message text, printed with six decimals, is compared exactly. An empty expectation means
    // the scale was accepted.
    EXPECT_EQ(bad_scale_message(h.sampler(), im, zelk_pts(zelk_house())), c.message) << "k = " << k;
    if (c.zoom_x == 11.99999999999998)
    {
      EXPECT_EQ(k, 12.0);
    }
    if (c.zoom_x == 0.0825)
    {
      EXPECT_EQ(k, 0.0825);
    }
  }
  // The exception is a degeneracy.
  feature_region<float> h;
  // At a size of 0.05 on the identity transform, k is 0.05, below the lower limit, and the
  // exception is caught as a degeneracy.
  const trov_points_2d tiny = zelk_posed_house(0.05, 0.0, 40, 30);
  vnl_vector<double> v;
  EXPECT_THROW(h.sampler().sample(v, base, tiny), trov_exception_instance_degeneracy);
}

TEST(zelk_tri_feature_sampler, the_window_that_misses_the_image_is_named)
{
  feature_region<float> h;
  const fenk_image_2d_of<float> im = structured_image<float>(100, 90);
  vnl_vector<double> v;
  try
  {
    // At x = 200 the house lies wholly to the right of the 100-pixel-wide image.
    h.sampler().sample(v, im, zelk_posed_house(1.0, 0.0, 200, 30));
    ADD_FAILURE() << "no exception";
  }
  catch (const trov_exception_instance_outside_image& e)
  {
    EXPECT_STREQ(e.what(), "zelk_tri_feature_sampler<>: Sampling completely outside image.");
  }
}

TEST(zelk_tri_feature_sampler, a_feature_image_without_pixels_gives_zeros)
{
  feature_region<float> h;
  // Pre-filled with 5 so the check proves every entry was overwritten with zero.
  vnl_vector<double> v(h.sampler().vector_size(), 5.0);
  h.sampler().sample1_checks(v.data_block(), fenk_image_2d_of<float>(), zelk_posed_house(1.0, 0.0, 0, 0));
  EXPECT_EQ(v, vnl_vector<double>(v.size(), 0.0));
}

TEST(zelk_tri_feature_sampler, normalisation_over_the_whole_vector)
{
  const fenk_image_2d_of<float> im = structured_image<float>(100, 90);
  const trov_points_2d pts = zelk_posed_house(1.1, 0.2, 35, 25);
  feature_region<float> raw_region;
  raw_region.sampler().set_norm_method(0);
  const vnl_vector<double> raw = sampled(raw_region.sampler(), im, pts);
  // The raw responses are summed and handed to the sigmoid, which normalises over the whole vector
  // at once.
  double total = 0;
  for (std::size_t k = 0; k < raw.size(); ++k)
    total += raw[k];
  vnl_vector<double> sigmoid = raw, cdf = raw;
  zelk_value_sigmoid(total, sigmoid.data_block(), unsigned(raw.size()));
  std::vector<unsigned> index;
  // The cdf works on the whole vector, using index as scratch space.
  zelk_value_cdf(cdf.data_block(), unsigned(raw.size()), index);
  for (int method : {1, 2})
  {
    feature_region<float> h;
    h.sampler().set_norm_method(method);
    const vnl_vector<double> v = sampled(h.sampler(), im, pts);
    const vnl_vector<double>& expected = method == 1 ? sigmoid : cdf;
    for (std::size_t k = 0; k < v.size(); ++k)
      ASSERT_NEAR(v[k], expected[k], 1e-12) << method << " element " << k;
  }
}

TEST(zelk_tri_feature_sampler, reconstruction_shows_the_edge_responses_when_both_are_sampled)
{
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_tri_feature_sampler<float>());
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  region.setControlPts(zelk_pts({{0, 0}, {2, 0}, {0, 2}}));
  const std::size_t n = region.n_pixels();
  // Each value is 100 plus its position, so every pixel of a reconstruction shows which entry it
  // came from.
  vnl_vector<double> v(2 * n);
  for (std::size_t k = 0; k < 2 * n; ++k)
    v[k] = 100.0 + k;
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(region.chords());
  for (int calc : {3, 1})
  {
    // sampler() hands back the base type, so a cast is needed to change which responses are
    // calculated.
    static_cast<zelk_tri_feature_sampler<float>*>(region.sampler())->set_calc_what(calc);
    // With both responses the whole vector is used; with edge alone, only its first n values.
    const vnl_vector<double> w = calc == 3 ? v : v.extract(n);
    fenk_image_2d_of<float> im;
    region.sampler()->reconstructDefault(im, w);
    const vgl_point_2d<double> origin = im.world_to_image()(0.0, 0.0);
    // When both are sampled, the reconstruction shows the edge half (entries n to 2n−1). With edge
    // alone, it shows the n values themselves.
    for (std::size_t e = 0; e < n; ++e)
      EXPECT_EQ(im.image()(unsigned(origin.x() + px[e].first), unsigned(origin.y() + px[e].second)),
                float(calc == 3 ? 100.0 + n + e : 100.0 + e))
          << calc << " entry " << e;
  }
}

TEST(zelk_tri_feature_sampler, records)
{
  // Registers prototypes so vsl_b_read can create either type from the name in the stream.
  vsl_add_to_binary_loader(zelk_tri_feature_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_tri_feature_sampler<float>());
  zelk_tri_feature_sampler<vxl_byte> s;
  s.set_warp_interp(0);
  s.set_calc_what(2);
  s.set_norm_method(2);
  // short 3, the base record (short 2, ints 1 and 0, unsigned 1), int 2, int 2.
  const std::string rec = zelk_bytes({0x83, 0x82, 0x81, 0x80, 0x81, 0x82, 0x82});
  // The writer must produce exactly these bytes.
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); }), rec);
  // The same record body is read under both type names, and the loader builds the type the name
  // selects.
  for (const std::string name : {"zelk_tri_feature_sampler<vxl_byte>", "zelk_tri_feature_sampler<float>"})
  {
    std::istringstream iss(zelk_stream_with(zelk_string_bytes(name) + rec));
    vsl_b_istream is(&iss);
    zelk_region_sampler* p = nullptr;
    vsl_b_read(is, p);
    ASSERT_TRUE(!!is) << name;
    ASSERT_NE(p, nullptr) << name;
    std::unique_ptr<zelk_region_sampler> owned(p);
    EXPECT_EQ(p->is_a(), name);
    EXPECT_EQ(p->warp_interp(), 0);
    // Corner alone gives one value per pixel.
    EXPECT_EQ(p->values_per_pixel(), 1u);
    std::ostringstream summary;
    p->print_summary(summary);
    EXPECT_EQ(summary.str(), "Calculate: corner, Normalise with: cdf");
  }

  const struct
  {
    std::string bytes;
    bool ok;
    const char* summary;
  } cases[] = {
      {zelk_bytes({0x81, 0x82, 0x81, 0x81, 0x81}), true, "Calculate: edge_and_corner, Normalise with: sigmoid"},
      {zelk_bytes({0x82, 0x82, 0x81, 0x81, 0x81, 0x81}), true, "Calculate: edge, Normalise with: sigmoid"},
      // Codes the sampler does not list are kept (the summary leaves their words out).
      {zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x81, 0x84, 0x81}), true, "Calculate: , Normalise with: sigmoid"},
      {zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x81, 0x80, 0x81}), true, "Calculate: , Normalise with: sigmoid"},
      {zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x81, 0x81, 0x83}), true, "Calculate: edge, Normalise with: "},
      {zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x81, 0x81}), false, "Calculate: corner, Normalise with: cdf"},
  };
  // Each read starts from corner and cdf. The last case fails and leaves both unchanged. The first
  // two show that older records reset the fields they lack to edge_and_corner and sigmoid.
  for (const auto& c : cases)
  {
    zelk_tri_feature_sampler<float> t;
    t.set_calc_what(2);
    t.set_norm_method(2);
    std::istringstream iss(zelk_stream_with(c.bytes));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    t.b_read(is);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(!!is, c.ok) << c.summary;
    // A failed read is not required to print anything, but whatever it prints must begin with this
    // prefix. rfind(text, 0) == 0 tests for "starts with".
    if (!c.ok && err.size() > 0)
    {
      EXPECT_EQ(err.rfind("I/O ERROR: zelk_tri_feature_sampler<T>::b_read()\n           unknown ", 0), 0u) << err;
    }
    std::ostringstream summary;
    t.print_summary(summary);
    EXPECT_EQ(summary.str(), c.summary);
  }
}

TEST(zelk_tri_feature_sampler, property_block_keys_and_summaries)
{
  const struct
  {
    const char* block;
    bool ok;
    int calc, method;
    const char* err;
  } cases[] = {
      {"{\n calc_what: edge\n norm_method: cdf\n}\n", true, 1, 2, ""},
      {"{\n calc_what: corner\n}\n", true, 2, 1, ""},
      {"{\n calc_what: Edge\n norm_method: cdf\n}\n", false, 3, 1,
       "ERROR: zelk_tri_feature_sampler<T>::init_from_stream\nUnknown calc_type \"Edge\"\n"},
      {"{\n calc_what: edge\n norm_method: rank\n}\n", false, 1, 1,
       "ERROR zelk_tri_feature_sampler<T>::init_from_stream\nUnknown norm_type \"rank\"\n"},
      {"{\n calc_what: edge\n smoothing_width: 2\n}\n", false, 1, 1,
       "ERROR: zelk_tri_feature_sampler<T>::init_from_stream :\nSome unknown property labels in  description \n"},
  };
  for (const auto& c : cases)
  {
    feature_region<float> h;
    std::istringstream block(c.block);
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.sampler().init_from_stream(block, {}), c.ok) << c.block;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << c.block << err;
    EXPECT_EQ(err.empty(), std::string(c.err).empty()) << c.block;
    EXPECT_EQ(h.sampler().calc_what(), c.calc) << c.block;
    EXPECT_EQ(h.sampler().norm_method(), c.method) << c.block;
  }

  zelk_tri_feature_sampler<float> s;
  std::ostringstream os;
  s.print_summary(os);
  // The defaults are edge_and_corner and sigmoid.
  EXPECT_EQ(os.str(), "Calculate: edge_and_corner, Normalise with: sigmoid");
  // Codes 9 and 0 have no words. Each draws a warning, leaves its word out of the summary and
  // makes values_per_pixel 0.
  s.set_calc_what(9);
  s.set_norm_method(0);
  std::ostringstream unknown;
  testing::internal::CaptureStderr();
  s.print_summary(unknown);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING zelk_tri_feature_sampler<T>::print_summary()\nUnknown calc_type.\n"
            "WARNING zelk_tri_feature_sampler<T>::print_summary()\nUnknown norm_type.\n");
  EXPECT_EQ(unknown.str(), "Calculate: , Normalise with: ");
  EXPECT_EQ(s.values_per_pixel(), 0u);
}
