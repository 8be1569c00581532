// The differential-invariant sampler: the window and scale of its invariant image, the layout of
// the vector and its normalisation in three groups per image plane, the paths, reconstruction,
// configuration and records.

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vil/vil_bilin_interp.h>
#include <vil/vil_plane.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_crop.h>
#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>

#include "../zelk_diff_invar_image.h"
#include "../zelk_normalise_samples.h"
#include "../zelk_tri_cart_diff_invar_sampler.h"
#include "zelk_house.h"
#include "zelk_test_util.h"

namespace
{
// A house region whose sampler is the differential-invariant sampler of pixel type T.
template <class T>
using invar_region = zelk_house_region<zelk_tri_cart_diff_invar_sampler<T>>;

//: Smooth structure in every direction (0..255).
template <class T>
fenk_image_2d_of<T> blob_image(unsigned ni, unsigned nj, unsigned np = 1)
{
  fenk_image_2d_of<T> im(ni, nj, np);
  for (unsigned p = 0; p < np; ++p)
    for (unsigned j = 0; j < nj; ++j)
      for (unsigned i = 0; i < ni; ++i)
      {
        // The bump is centred at (45 + 3p, 40) and is sheared by the x*y term. Each plane is
        // shifted 3 pixels so the planes differ. The floor makes byte and float images hold the
        // same integers. The largest value is below 60 + 150 + 0.3*99 = 239.7, which fits in a
        // byte.
        const double x = i - 45.0 - 3 * p, y = j - 40.0;
        im.image()(i, j, p) = T(std::floor(60 + 150 * std::exp(-(x * x + 2 * y * y + x * y) / 300.0) + 0.3 * i));
      }
  return im;
}

template <class T>
vnl_vector<double> sampled(zelk_tri_cart_diff_invar_sampler<T>& s, const fenk_image_2d_of<T>& im,
                           const trov_points_2d& pts)
{
  vnl_vector<double> v;
  s.sample(v, im, pts);
  return v;
}
} // namespace

TEST(zelk_tri_cart_diff_invar_sampler, the_invariant_image_covers_the_points_with_the_smoothing_margin)
{
  // Identity transform, the house at its own size: k = 1, sigma = the width, and a margin of
  // trunc(width + 2) pixels around the rounded box of the points.
  for (double width : {1.0, 2.6})
  {
    invar_region<vxl_byte> h;
    h.sampler().set_smoothing_width(width);
    const fenk_image_2d_of<vxl_byte> im = blob_image<vxl_byte>(100, 90);
    const double tx = 30.4, ty = 20.5;
    const trov_points_2d pts = zelk_posed_house(1.0, 0.0, tx, ty);
    sampled(h.sampler(), im, pts);

    // The ratio of the posed points' scale to the region's scale. It is 1 here because the pose
    // has scale 1.
    const double s = pts.scale() / h.region.scale();
    const double step = s * std::sqrt(0.5);
    // sqrt(2 * step^2) undoes the 1/sqrt(2) of the step, so sigma = s * width.
    const double sigma = std::sqrt(2 * step * step) * width;
    ASSERT_NEAR(sigma, width, 1e-12);
    // The margin is trunc(sigma + 2). Width 1 gives 3, and width 2.6 gives trunc(4.6) = 4.
    const int m = int(std::trunc(sigma + 2));
    // The house spans 20 by 25 units from (tx, ty). With width 1: round(30.4) = 30 and round(50.4)
    // = 50, so x runs 27..53 (27 columns). std::round takes 20.5 up to 21 and 45.5 up to 46, so y
    // runs 18..49 (32 rows).
    const int x0 = int(std::round(tx)) - m, x1 = int(std::round(tx + 20)) + m;
    const int y0 = int(std::round(ty)) - m, y1 = int(std::round(ty + 25)) + m;
    const fenk_image_2d_of<float>& inv = h.sampler().invariant_image();
    ASSERT_EQ(int(inv.image().ni()), x1 - x0 + 1) << width;
    ASSERT_EQ(int(inv.image().nj()), y1 - y0 + 1) << width;
    ASSERT_EQ(inv.image().nplanes(), 8u);
    // The world-to-image transform of the invariant image is a pure shift that puts the box corner
    // at the origin.
    EXPECT_EQ(inv.world_to_image()(0.0, 0.0), vgl_point_2d<double>(-x0, -y0));

    // The kernel size is the smaller box side, made odd by dropping one. For width 1 that is
    // min(27, 32) = 27, which is already odd.
    const unsigned side = unsigned(std::min(x1 - x0 + 1, y1 - y0 + 1));
    vil_image_view<float> expected;
    diff_invar_image(fenk_crop(im, x0, x1 - x0 + 1, y0, y1 - y0 + 1).image(), expected, sigma,
                     side % 2 == 1 ? side : side - 1);
    for (unsigned p = 0; p < 8; ++p)
      for (unsigned j = 0; j < expected.nj(); ++j)
        for (unsigned i = 0; i < expected.ni(); ++i)
          ASSERT_EQ(inv.image()(i, j, p), expected(i, j, p) * expected(i, j, p))
              << width << " plane " << p << " at " << i << "," << j;
  }
}

TEST(zelk_tri_cart_diff_invar_sampler, each_image_plane_is_normalised_in_three_groups)
{
  const fenk_image_2d_of<float> im = blob_image<float>(100, 90, 3);
  const trov_points_2d pts = zelk_posed_house(1.2, 0.3, 40, 25);
  invar_region<float> h(3);
  const vnl_vector<double> v = sampled(h.sampler(), im, pts);
  const std::size_t n = h.region.n_pixels();
  // Three planes, times 8 invariants, times n sample positions.
  ASSERT_EQ(v.size(), 24 * n);
  EXPECT_EQ(h.sampler().values_per_pixel(), 8u);

  // Block p of the vector is what a one-plane sampler gives for plane p alone.
  for (unsigned p = 0; p < 3; ++p)
  {
    invar_region<float> single;
    // A view of plane p alone, with the same world-to-image transform, so the poses land on the
    // same pixels.
    const fenk_image_2d_of<float> plane(vil_plane(im.image(), p), im.world_to_image());
    const vnl_vector<double> w = sampled(single.sampler(), plane, pts);
    for (std::size_t k = 0; k < 8 * n; ++k)
      ASSERT_EQ(v[8 * n * p + k], w[k]) << "plane " << p << " element " << k;
  }

  // Within a plane: invariant 0 against its own sum, invariants 1-3 and 4-7 against theirs. The
  // values before normalisation are the squared invariants read at the sample positions.
  vnl_vector<double> raw(8 * n);
  {
    invar_region<float> single;
    const fenk_image_2d_of<float> plane(vil_plane(im.image(), 0), im.world_to_image());
    sampled(single.sampler(), plane, pts);
    const fenk_image_2d_of<float> inv = single.sampler().invariant_image();
    std::vector<vgl_point_2d<double>> q;
    // The control points are moved into the invariant image's pixel frame, where the sampler
    // reads.
    pts.get_vgl_points(q);
    for (vgl_point_2d<double>& r : q)
      r = inv.world_to_image()(r.x(), r.y());
    for (std::size_t e = 0; e < n; ++e)
    {
      const lirn_tri_coord& c = single.region.tri_coords()[e];
      // Each sample position mixes three control points: indices i1..i3 with weights w1..w3.
      const double x = c.w1 * q[c.i1].x() + c.w2 * q[c.i2].x() + c.w3 * q[c.i3].x();
      const double y = c.w1 * q[c.i1].y() + c.w2 * q[c.i2].y() + c.w3 * q[c.i3].y();
      for (unsigned k = 0; k < 8; ++k)
        raw[k * n + e] = vil_bilin_interp_safe(inv.image(), x, y, k);
    }
  }
  // The groups start at invariants 0, 1 and 4 and hold 1, 3 and 4 invariants, so 1 + 3 + 4 = 8.
  // Each group is counts[g]*n consecutive elements.
  const unsigned starts[3] = {0, 1, 4}, counts[3] = {1, 3, 4};
  for (int method : {1, 2})
  {
    vnl_vector<double> expected = raw;
    std::vector<unsigned> index;
    for (unsigned g = 0; g < 3; ++g)
    {
      double* group = expected.data_block() + starts[g] * n;
      const unsigned c = unsigned(counts[g] * n);
      double sum = 0;
      for (unsigned k = 0; k < c; ++k)
        sum += group[k];
      // Method 1 (sigmoid) uses the group's sum. Method 2 (cdf) ranks within the group and needs
      // only the index scratch.
      if (method == 1)
        zelk_value_sigmoid(sum, group, c);
      else
        zelk_value_cdf(group, c, index);
    }
    invar_region<float> single;
    single.sampler().set_norm_method(method);
    const fenk_image_2d_of<float> plane(vil_plane(im.image(), 0), im.world_to_image());
    const vnl_vector<double> w = sampled(single.sampler(), plane, pts);
    for (std::size_t k = 0; k < 8 * n; ++k)
      ASSERT_NEAR(w[k], expected[k], 1e-12) << method << " element " << k;
  }
}

TEST(zelk_tri_cart_diff_invar_sampler, a_uniform_image)
{
  fenk_image_2d_of<vxl_byte> im(90, 80, 2);
  im.image().fill(120);
  invar_region<vxl_byte> h(2);
  // A constant image has no derivatives, so every squared invariant is 0, and the sigmoid of zeros
  // with a zero sum stays 0.
  const vnl_vector<double> v = sampled(h.sampler(), im, zelk_posed_house(1.0, 0.2, 30, 25));
  for (std::size_t k = 0; k < v.size(); ++k)
    ASSERT_NEAR(v[k], 0.0, 1e-9) << k;

  // The cdf gives every group the ranks 0, 1/c, ..., (c-1)/c.
  h.sampler().set_norm_method(2);
  const vnl_vector<double> w = sampled(h.sampler(), im, zelk_posed_house(1.0, 0.2, 30, 25));
  const std::size_t n = h.region.n_pixels();
  const unsigned starts[3] = {0, 1, 4}, counts[3] = {1, 3, 4};
  for (unsigned p = 0; p < 2; ++p)
    for (unsigned g = 0; g < 3; ++g)
    {
      const std::size_t c = counts[g] * n;
      // A multiset, because tied values give no fixed order to their ranks. For group 0, with c =
      // n, the ranks are 0, 1/n, ..., (n-1)/n.
      std::multiset<double> ranks(w.begin() + 8 * n * p + starts[g] * n, w.begin() + 8 * n * p + starts[g] * n + c);
      std::multiset<double> expected;
      for (std::size_t i = 0; i < c; ++i)
        expected.insert(double(i) / c);
      EXPECT_EQ(ranks, expected) << "plane " << p << " group " << g;
    }
}

TEST(zelk_tri_cart_diff_invar_sampler, byte_and_float_agree_on_integer_images)
{
  const fenk_image_2d_of<vxl_byte> b = blob_image<vxl_byte>(100, 90, 2);
  const fenk_image_2d_of<float> f = blob_image<float>(100, 90, 2);
  // The second pose reaches past the left edge, so this equality also covers the off-image reads.
  for (const trov_points_2d& pts : {zelk_posed_house(1.3, 0.4, 40, 20), zelk_posed_house(1.0, 0.0, -5, 70)})
  {
    invar_region<vxl_byte> hb(2);
    invar_region<float> hf(2);
    // Exact equality holds because blob_image puts the same integers into both pixel types.
    EXPECT_EQ(sampled(hb.sampler(), b, pts), sampled(hf.sampler(), f, pts));
  }
}

TEST(zelk_tri_cart_diff_invar_sampler, checked_and_unchecked_paths_agree_where_all_reads_are_inside)
{
  const fenk_image_2d_of<float> im = blob_image<float>(100, 90, 2);
  invar_region<float> h(2);
  for (const trov_points_2d& pts : {zelk_posed_house(1.0, 0.0, 40, 30), zelk_posed_house(1.17, 0.61, 50.3, 21.9)})
  {
    sampled(h.sampler(), im, pts);
    const fenk_image_2d_of<float> inv = h.sampler().invariant_image();
    vnl_vector<double> a(h.sampler().vector_size()), b(h.sampler().vector_size());
    // Both paths read the invariant image directly, into buffers of vector_size elements. These
    // poses keep every read well inside that image, so the checked and raw reads must match
    // exactly. The second pose has a fractional scale, a rotation and a fractional offset.
    h.sampler().sample1_checks(a.data_block(), inv, pts);
    h.sampler().sample1_nochecks(b.data_block(), inv, pts);
    EXPECT_EQ(a, b);
  }
}

TEST(zelk_tri_cart_diff_invar_sampler, positions_off_the_invariant_image_read_zero_on_the_checked_path)
{
  // The house reaches past the left edge: its left samples read nothing; the others are values.
  invar_region<float> h;
  const fenk_image_2d_of<float> im = blob_image<float>(100, 90);
  const trov_points_2d pts = zelk_posed_house(1.0, 0.0, -10.5, 30);
  const vnl_vector<double> v = sampled(h.sampler(), im, pts);
  // The integer offset of each sample within the house, in vector order. The house is unrotated at
  // scale 1, so sample e lies at x = first - 10.5.
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(h.region.chords());
  const std::size_t n = px.size();
  std::size_t zeros = 0;
  for (std::size_t e = 0; e < n; ++e)
    if (px[e].first - 10.5 < 0)
    {
      for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ(v[k * n + e], 0.0) << "entry " << e << " invariant " << k;
      ++zeros;
    }
  // Some samples are zero and some are not, so the house really does straddle the edge.
  EXPECT_GT(zeros, 0u);
  EXPECT_LT(zeros, n);
}

TEST(zelk_tri_cart_diff_invar_sampler, reconstruction_shows_invariant_zero_of_every_plane)
{
  zelk_triangles_to_sample region;
  region.set_sampler(zelk_tri_cart_diff_invar_sampler<float>());
  region.sampler()->set_n_default_planes(2);
  region.set_triangles({lirn_tri_vertices(0, 1, 2)});
  // One right triangle with legs of 2.
  region.setControlPts(zelk_pts({{0, 0}, {2, 0}, {0, 2}}));
  const std::size_t n = region.n_pixels();
  // 16n elements, for 2 planes of 8 invariants. Each value is its own index, so a reconstructed
  // pixel shows which element it came from.
  vnl_vector<double> v(16 * n);
  for (std::size_t k = 0; k < v.size(); ++k)
    v[k] = double(k);
  fenk_image_2d_of<float> im;
  region.sampler()->reconstructDefault(im, v);
  ASSERT_EQ(im.image().nplanes(), 2u);
  // The image position of world (0, 0), used to offset the sample pixels.
  const vgl_point_2d<double> origin = im.world_to_image()(0.0, 0.0);
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(region.chords());
  for (unsigned p = 0; p < 2; ++p)
    for (std::size_t e = 0; e < n; ++e)
      EXPECT_EQ(im.image()(unsigned(origin.x() + px[e].first), unsigned(origin.y() + px[e].second), p),
                float(8 * n * p + e))
          << "plane " << p << " entry " << e;
}

TEST(zelk_tri_cart_diff_invar_sampler, records)
{
  // Both instantiations are registered, so a read by name can build either one.
  vsl_add_to_binary_loader(zelk_tri_cart_diff_invar_sampler<vxl_byte>());
  vsl_add_to_binary_loader(zelk_tri_cart_diff_invar_sampler<float>());
  zelk_tri_cart_diff_invar_sampler<float> s;
  s.set_n_default_planes(3);
  s.set_norm_method(2);
  s.set_smoothing_width(0.75);
  // short 3, the base record (short 2, ints 1 and 1, unsigned 3), int 2, double 0.75.
  const std::string rec = zelk_bytes({0x83, 0x82, 0x81, 0x81, 0x83, 0x82}) + zelk_double_bytes(0.75);
  EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { s.b_write(os); }), rec);
  for (const std::string name :
       {"zelk_tri_cart_diff_invar_sampler<vxl_byte>", "zelk_tri_cart_diff_invar_sampler<float>"})
  {
    // The class name comes first. vsl_b_read of the base pointer uses the name to pick the
    // prototype, clones it, and then reads the record.
    std::istringstream iss(zelk_stream_with(zelk_string_bytes(name) + rec));
    vsl_b_istream is(&iss);
    zelk_region_sampler* p = nullptr;
    vsl_b_read(is, p);
    ASSERT_TRUE(!!is) << name;
    ASSERT_NE(p, nullptr) << name;
    std::unique_ptr<zelk_region_sampler> owned(p);
    EXPECT_EQ(p->is_a(), name);
    EXPECT_EQ(p->n_default_planes(), 3u);
    std::ostringstream summary;
    p->print_summary(summary);
    // The summary shows the method and the width but not the plane count.
    EXPECT_EQ(summary.str(), "Normalise with: cdf, smoothing width: 0.75");
  }

  // The base record with version 2, interps 1 and 1, and one plane.
  const std::string base = zelk_bytes({0x82, 0x81, 0x81, 0x81});
  const struct
  {
    std::string bytes;
    bool ok;
    const char* summary;
  } cases[] = {
      {zelk_bytes({0x81}) + base + zelk_bytes({0x82}), true, "Normalise with: cdf, smoothing width: 1"},
      {zelk_bytes({0x82}) + base + zelk_bytes({0x82, 0x87}) + zelk_double_bytes(2.5), true,
       "Normalise with: cdf, smoothing width: 2.5"},
      {zelk_bytes({0x83}) + base + zelk_bytes({0x81}) + zelk_double_bytes(-1.5), true,
       "Normalise with: sigmoid, smoothing width: -1.5"},
      // A method the sampler does not list is kept (the summary leaves its word out).
      {zelk_bytes({0x83}) + base + zelk_bytes({0x83}) + zelk_double_bytes(2.0), true,
       "Normalise with: , smoothing width: 2"},
      {zelk_bytes({0x83}) + base + zelk_bytes({0x81}) + zelk_double_bytes(HUGE_VAL), false,
       "Normalise with: sigmoid, smoothing width: 3"},
      {zelk_bytes({0x83}) + base + zelk_bytes({0x81}) + zelk_double_bytes(2.0).substr(0, 7), false,
       "Normalise with: sigmoid, smoothing width: 3"},
  };
  for (const auto& c : cases)
  {
    zelk_tri_cart_diff_invar_sampler<vxl_byte> t;
    t.set_smoothing_width(3.0);
    std::istringstream iss(zelk_stream_with(c.bytes));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    t.b_read(is);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(!!is, c.ok) << c.summary;
    std::ostringstream summary;
    t.print_summary(summary);
    EXPECT_EQ(summary.str(), c.summary);
  }
}

TEST(zelk_tri_cart_diff_invar_sampler, property_block_keys_and_summaries)
{
  const struct
  {
    const char* block;
    bool ok;
    int method;
    double width;
    const char* err;
  } cases[] = {
      {"{\n norm_method: cdf\n smoothing_width: 2.5\n}\n", true, 2, 2.5, ""},
      {"{\n smoothing_width: -3\n}\n", true, 1, 0.0, ""},
      {"{\n norm_method: CDF\n smoothing_width: 2\n}\n", false, 1, 1.0,
       "ERROR zelk_tri_cart_diff_invar_sampler<T>::init_from_stream\nUnknown norm_type \"CDF\"\n"},
      {"{\n smoothing_width: 2\n tri_filepath: none.tri\n}\n", false, 1, 2.0,
       "ERROR: zelk_tri_cart_diff_invar_sampler<T>::init_from_stream :\n"
       "Can't read triangulation file \"none.tri\"\n\n"},
      {"{\n mod_pi: 1\n}\n", false, 1, 1.0,
       "ERROR: zelk_tri_cart_diff_invar_sampler<T>::init_from_stream :\n"
       "Some unknown property labels in  description \n"},
  };
  for (const auto& c : cases)
  {
    invar_region<float> h;
    std::istringstream block(c.block);
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.sampler().init_from_stream(block, {}), c.ok) << c.block;
    const std::string err = testing::internal::GetCapturedStderr();
    // The expected message must appear, and stderr must be empty exactly when no error is
    // expected.
    EXPECT_NE(err.find(c.err), std::string::npos) << c.block << err;
    EXPECT_EQ(err.empty(), std::string(c.err).empty()) << c.block;
    EXPECT_EQ(h.sampler().norm_method(), c.method) << c.block;
    EXPECT_EQ(h.sampler().smoothing_width(), c.width) << c.block;
  }

  zelk_tri_cart_diff_invar_sampler<vxl_byte> s;
  std::ostringstream os;
  s.print_summary(os);
  EXPECT_EQ(os.str(), "Normalise with: sigmoid, smoothing width: 1");
  // Code 7 is not listed: print_summary warns on stderr and leaves the method word empty.
  s.set_norm_method(7);
  std::ostringstream unknown;
  testing::internal::CaptureStderr();
  s.print_summary(unknown);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING zelk_tri_cart_diff_invar_sampler<T>::print_summary()\nUnknown norm_type.\n");
  EXPECT_EQ(unknown.str(), "Normalise with: , smoothing width: 1");
}

TEST(zelk_tri_cart_diff_invar_sampler, a_width_that_is_not_positive_gives_single_tap_kernels)
{
  // Single taps have no derivatives: every invariant is 0.
  const fenk_image_2d_of<float> im = blob_image<float>(100, 90);
  for (double width : {0.0, -2.0})
  {
    invar_region<float> h;
    h.sampler().set_smoothing_width(width);
    const vnl_vector<double> v = sampled(h.sampler(), im, zelk_posed_house(1.0, 0.0, 40, 30));
    for (std::size_t k = 0; k < v.size(); ++k)
      ASSERT_EQ(v[k], 0.0) << width << " element " << k;
    // The margin is then 2 pixels.
    EXPECT_EQ(h.sampler().invariant_image().image().ni(), 25u) << width;
  }
}
