// What the gradient, feature and differential-invariant samplers share: degenerate points throw
// the degeneracy exception, a sampling that misses the image throws the outside-image exception,
// clones own their images, record versions they do not know are bad streams while method codes they
// do not list are read and take their fallback, sub-sampling is not provided, and misuse aborts
// with a message.

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <fenk_image_2d_of.h>
#include <trov_points_2d.h>

#include "../trov_exception.h"
#include "../zelk_normalise_samples.h"
#include "../zelk_tri_cart_diff_invar_sampler.h"
#include "../zelk_tri_feature_sampler.h"
#include "../zelk_tri_grad_sampler.h"
#include "zelk_house.h"
#include "zelk_test_util.h"

namespace
{
const double inf = std::numeric_limits<double>::infinity();
const double not_a_number = std::numeric_limits<double>::quiet_NaN();

//: A house region with a sampler given by prototype (see zelk_make_house_region).
struct family_region
{
  zelk_triangles_to_sample region;
  family_region(const zelk_region_sampler& prototype, bool all_inside = true)
  {
    zelk_make_house_region(region, prototype, all_inside);
  }
  // The region's own sampler, which zelk_make_house_region installed from the prototype.
  zelk_region_sampler& sampler() { return *region.sampler(); }
  //: The region's control points under the similarity (s, theta, t).
  trov_points_2d points(double s, double tx, double ty, double theta = 0.0) const
  {
    // The region's own control points are posed, so the shape always matches the region's
    // triangles.
    std::vector<vgl_point_2d<double>> p;
    static_cast<const trov_points_2d&>(region.controlPts()).get_vgl_points(p);
    for (vgl_point_2d<double>& q : p)
      q = zelk_pose_point(s, theta, tx, ty, q.x(), q.y());
    return zelk_pts(p);
  }
};

// name is the class name without template arguments, as the exception messages use it. bytes
// selects the vxl_byte image rather than the float one.
struct family_member
{
  std::string name;
  std::shared_ptr<zelk_region_sampler> prototype;
  bool bytes;
};

// Three samplers, each for both pixel types: six members.
std::vector<family_member> family()
{
  return {{"zelk_tri_grad_sampler", std::make_shared<zelk_tri_grad_sampler<vxl_byte>>(), true},
          {"zelk_tri_grad_sampler", std::make_shared<zelk_tri_grad_sampler<float>>(), false},
          {"zelk_tri_feature_sampler", std::make_shared<zelk_tri_feature_sampler<vxl_byte>>(), true},
          {"zelk_tri_feature_sampler", std::make_shared<zelk_tri_feature_sampler<float>>(), false},
          {"zelk_tri_cart_diff_invar_sampler", std::make_shared<zelk_tri_cart_diff_invar_sampler<vxl_byte>>(), true},
          {"zelk_tri_cart_diff_invar_sampler", std::make_shared<zelk_tri_cart_diff_invar_sampler<float>>(), false}};
}

//: Samples with the image of the member's pixel type built from the linear image of ni x nj.
struct images
{
  fenk_image_2d_of<vxl_byte> bytes;
  fenk_image_2d_of<float> floats;
  images(unsigned ni, unsigned nj)
    : bytes(zelk_linear_image<vxl_byte>(ni, nj)), floats(zelk_linear_image<float>(ni, nj))
  {
  }
  const fenk_image& of(const family_member& m) const
  {
    // Each member samples the image of its own pixel type.
    return m.bytes ? static_cast<const fenk_image&>(bytes) : static_cast<const fenk_image&>(floats);
  }
};

// Returns "" when sampling succeeds. The "outside: " and "bad scale: " prefixes show which
// exception was caught. A degeneracy exception gives its bare message.
std::string degeneracy_message(zelk_region_sampler& s, const fenk_image& im, const trov_points& pts)
{
  vnl_vector<double> v;
  try
  {
    s.sample(v, im, pts);
  }
  catch (const trov_exception_instance_outside_image& e)
  {
    return std::string("outside: ") + e.what();
  }
  catch (const trov_exception_instance_has_bad_scale& e)
  {
    return std::string("bad scale: ") + e.what();
  }
  catch (const trov_exception_instance_degeneracy& e)
  {
    return e.what();
  }
  return "";
}
} // namespace

TEST(zelk_tri_family, degenerate_geometry_throws_the_degeneracy_exception)
{
  const images im(100, 80);
  for (const family_member& m : family())
    for (bool all_inside : {true, false})
    {
      family_region r(*m.prototype, all_inside);
      const std::string what = r.sampler().is_a() + (all_inside ? "" : " (not all inside)");
      const trov_points_2d good = r.points(1.0, 40, 30);
      EXPECT_EQ(degeneracy_message(r.sampler(), im.of(m), good), "") << what;

      const struct
      {
        std::size_t element;
        double value;
      } spoilt[] = {{0, not_a_number},
                    {7, not_a_number},
                    {3, inf},
                    {std::size_t(r.region.controlPts().n_points()) + 2, -inf}};
      for (const auto& c : spoilt)
      {
        trov_points_2d p = good;
        p.vector()[c.element] = c.value;
        EXPECT_EQ(degeneracy_message(r.sampler(), im.of(m), p), m.name + "<>: Points are not finite.")
            << what << " element " << c.element << " = " << c.value;
      }

      // Finite points that a transform carries beyond the doubles.
      fenk_image_2d_of<vxl_byte> far_b = im.bytes;
      fenk_image_2d_of<float> far_f = im.floats;
      // Zoom 1e300 with points of scale 1e10 pushes every transformed coordinate past the largest
      // double (about 1.8e308), so finite inputs become infinite.
      far_b.world_to_image().set_zoom_only(1e300, 0, 0);
      far_f.world_to_image().set_zoom_only(1e300, 0, 0);
      const fenk_image& far = m.bytes ? static_cast<const fenk_image&>(far_b) : static_cast<const fenk_image&>(far_f);
      EXPECT_EQ(degeneracy_message(r.sampler(), far, r.points(1e10, 40, 30)), m.name + "<>: Points are not finite.")
          << what;

      // Control points of no size.
      family_region flat(*m.prototype, all_inside);
      std::vector<vgl_point_2d<double>> same(flat.region.controlPts().n_points(), vgl_point_2d<double>(3, 3));
      // The base class is named, so its setControlPts runs and not any version in the derived
      // region. All points at (3, 3) give the region's control points zero scale.
      flat.region.zelk_region_to_sample::setControlPts(zelk_pts(same));
      EXPECT_EQ(degeneracy_message(flat.sampler(), im.of(m), good), m.name + "<>: Control points have no scale.")
          << what;
    }
}

TEST(zelk_tri_family, a_sampling_that_misses_the_image_throws_the_outside_image_exception)
{
  const images im(100, 80);
  for (const family_member& m : family())
    for (bool all_inside : {true, false})
    {
      family_region r(*m.prototype, all_inside);
      const std::string what = r.sampler().is_a() + (all_inside ? "" : " (not all inside)");
      const std::string outside = "outside: " + m.name + "<>: Sampling completely outside image.";
      // Wholly beyond each edge, and far beyond.
      for (const trov_points_2d& p : {r.points(1.0, -60, 30), r.points(1.0, 130, 30), r.points(1.0, 40, -70),
                                       r.points(1.0, 40, 110), r.points(1.0, 1e6, -1e7)})
        EXPECT_EQ(degeneracy_message(r.sampler(), im.of(m), p), outside) << what;
      // Overlapping an edge: sampled.
      EXPECT_EQ(degeneracy_message(r.sampler(), im.of(m), r.points(1.0, -15, 30)), "") << what;
      EXPECT_EQ(degeneracy_message(r.sampler(), im.of(m), r.points(1.0, 90, 70)), "") << what;
    }
}

TEST(zelk_tri_family, an_image_without_pixels_is_missed)
{
  const fenk_image_2d_of<vxl_byte> none_b;
  const fenk_image_2d_of<float> none_f;
  for (const family_member& m : family())
  {
    family_region r(*m.prototype);
    const fenk_image& none = m.bytes ? static_cast<const fenk_image&>(none_b) : static_cast<const fenk_image&>(none_f);
    // A default image has no pixels, so even points at the origin miss it.
    EXPECT_EQ(degeneracy_message(r.sampler(), none, r.points(1.0, 0, 0)),
              "outside: " + m.name + "<>: Sampling completely outside image.")
        << r.sampler().is_a();
  }
}

TEST(zelk_tri_family, clones_own_their_images)
{
  const images im(100, 80);
  for (const family_member& m : family())
  {
    family_region r(*m.prototype);
    const trov_points_2d pts = r.points(1.0, 40, 30);
    vnl_vector<double> v, w;
    r.sampler().sample(v, im.of(m), pts);
    std::unique_ptr<zelk_region_sampler> c(r.sampler().clone());
    EXPECT_EQ(c->is_a(), r.sampler().is_a());
    // A clone keeps the region pointer of the sampler it came from.
    EXPECT_EQ(c->region_ptr(), &r.region);
    // The clone samples on its own, and its work does not disturb the original's.
    c->sample(w, im.of(m), r.points(1.1, 35, 25));
    vnl_vector<double> again;
    r.sampler().sample(again, im.of(m), pts);
    EXPECT_EQ(v, again) << m.prototype->is_a();
    // At the original pose, the clone reproduces v exactly.
    c->sample(w, im.of(m), pts);
    EXPECT_EQ(v, w) << m.prototype->is_a();
  }
  // The work images of a clone are its own.
  zelk_house_region<zelk_tri_grad_sampler<float>> g;
  g.sampler().set_smoothing_width(1.0);
  vnl_vector<double> v;
  g.sampler().sample(v, im.floats, zelk_posed_house(1.0, 0.0, 40, 30));
  std::unique_ptr<zelk_tri_grad_sampler<float>> gc(static_cast<zelk_tri_grad_sampler<float>*>(g.sampler().clone()));
  ASSERT_GT(gc->sampled_image().image().size(), 0u);
  // A plain copy of a vil image view shares the same pixel memory. Distinct top-left pointers show
  // the clone holds its own pixels.
  EXPECT_NE(gc->sampled_image().image().top_left_ptr(), g.sampler().sampled_image().image().top_left_ptr());

  zelk_house_region<zelk_tri_feature_sampler<float>> f;
  f.sampler().sample(v, im.floats, zelk_posed_house(1.0, 0.0, 40, 30));
  std::unique_ptr<zelk_tri_feature_sampler<float>> fc(
      static_cast<zelk_tri_feature_sampler<float>*>(f.sampler().clone()));
  ASSERT_GT(fc->feature_image().image().size(), 0u);
  EXPECT_NE(fc->feature_image().image().top_left_ptr(), f.sampler().feature_image().image().top_left_ptr());

  zelk_house_region<zelk_tri_cart_diff_invar_sampler<float>> d;
  d.sampler().sample(v, im.floats, zelk_posed_house(1.0, 0.0, 40, 30));
  std::unique_ptr<zelk_tri_cart_diff_invar_sampler<float>> dc(
      static_cast<zelk_tri_cart_diff_invar_sampler<float>*>(d.sampler().clone()));
  ASSERT_GT(dc->invariant_image().image().size(), 0u);
  EXPECT_NE(dc->invariant_image().image().top_left_ptr(), d.sampler().invariant_image().image().top_left_ptr());
}

TEST(zelk_tri_family, sub_sampling_is_not_provided)
{
  const images im(100, 80);
  for (const family_member& m : family())
  {
    family_region r(*m.prototype);
    vnl_vector<double> v(3, 7.0);
    testing::internal::CaptureStderr();
    r.sampler().subSample1(v.data_block(), std::vector<int>{0, 1, 2}, im.of(m), r.points(1.0, 40, 30));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              r.sampler().is_a().substr(0, r.sampler().is_a().find('<')) +
                  "<T>::subSample1() Not implemented. Sorry.\n");
    // The buffer keeps its 7s, so nothing was written.
    EXPECT_EQ(v, vnl_vector<double>(3, 7.0));
  }
}

TEST(zelk_tri_family, unknown_record_versions_are_bad_streams)
{
  for (const family_member& m : family())
    for (int version : {0, 5, 50})
    {
      std::unique_ptr<zelk_region_sampler> s(m.prototype->clone());
      s->set_warp_interp(0);
      std::ostringstream expected;
      s->print_summary(expected);
      // 0x80 | version is a one-byte vsl integer, since 0, 5 and 50 fit in 7 bits. The bytes after
      // it would make a valid base record.
      std::istringstream iss(zelk_stream_with(zelk_bytes({0x80 | version, 0x82, 0x81, 0x81, 0x81, 0x81, 0x81})));
      vsl_b_istream is(&iss);
      testing::internal::CaptureStderr();
      s->b_read(is);
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(is) << s->is_a() << " version " << version;
      EXPECT_EQ(err, m.name + "<T>::b_read() Unexpected version number " + std::to_string(version) + "\n");
      // warp_interp stays 0 and the summary is unchanged, so nothing after the rejected version
      // was applied.
      EXPECT_EQ(s->warp_interp(), 0);
      EXPECT_EQ(s->sample_interp(), 1);
      std::ostringstream after;
      s->print_summary(after);
      EXPECT_EQ(after.str(), expected.str());
    }
}

namespace
{
//: A byte image with structure everywhere, so that every sampler gives values that vary.
fenk_image_2d_of<vxl_byte> textured_image(unsigned ni, unsigned nj)
{
  fenk_image_2d_of<vxl_byte> im(ni, nj, 1);
  for (unsigned j = 0; j < nj; ++j)
    for (unsigned i = 0; i < ni; ++i)
      im.image()(i, j) = vxl_byte((i * i + 3 * j * j + 5 * i * j) % 251);
  return im;
}

//: The vector that a house region with a sampler like s gives at the points (scale 1, at 40, 30).
vnl_vector<double> house_vector(const zelk_region_sampler& s, const fenk_image& im)
{
  // A new house region with a clone of s, sampled at scale 1 at (40, 30).
  family_region r(s);
  vnl_vector<double> v;
  r.sampler().sample(v, im, r.points(1.0, 40, 30));
  return v;
}
} // namespace

TEST(zelk_tri_family, stored_codes_the_samplers_do_not_list_read_and_take_their_fallback)
{
  const fenk_image_2d_of<vxl_byte> im = textured_image(100, 80);
  auto grad = [](bool mod_pi, int method) {
    auto s = std::make_shared<zelk_tri_grad_sampler<vxl_byte>>();
    s->set_mod_pi(mod_pi);
    s->set_norm_method(method);
    return s;
  };
  auto feature = [](int calc, int method) {
    auto s = std::make_shared<zelk_tri_feature_sampler<vxl_byte>>();
    s->set_calc_what(calc);
    s->set_norm_method(method);
    return s;
  };
  auto invariants = [](int method) {
    auto s = std::make_shared<zelk_tri_cart_diff_invar_sampler<vxl_byte>>();
    s->set_norm_method(method);
    return s;
  };
  // Each stored sampler against a sampler of listed codes that gives the same vector (fallback
  // "none" equals the gradient sampler's mod_pi with the sigmoid), or, for "unnormalised", whose
  // vector the value sigmoid of the stored sampler's vector is.
  const struct
  {
    const char* what;
    std::shared_ptr<zelk_region_sampler> stored;
    // fresh has settings that differ from stored, so the read must replace them. listed is null
    // when no sampler gives any values.
    std::shared_ptr<zelk_region_sampler> fresh;
    std::shared_ptr<zelk_region_sampler> listed;
    bool unnormalised;
    const char* summary;
  } cases[] = {
      {"gradient, method 3: unnormalised", grad(false, 3), grad(false, 1), grad(true, 1), false,
       "Mod Pi: 0, No smoothing."},
      {"gradient, method -1, mod_pi: unnormalised", grad(true, -1), grad(false, 2), grad(true, 1), false,
       "Mod Pi: 1, No smoothing."},
      {"feature, method 0: unnormalised", feature(3, 0), feature(3, 2), feature(3, 1), true,
       "Calculate: edge_and_corner, Normalise with: "},
      {"feature, calc_what 4: no values", feature(4, 1), feature(3, 2), nullptr, false,
       "Calculate: , Normalise with: sigmoid"},
      {"feature, calc_what 0: no values", feature(0, 2), feature(3, 1), nullptr, false,
       "Calculate: , Normalise with: cdf"},
      {"invariants, method 7: sigmoid", invariants(7), invariants(2), invariants(1), false,
       "Normalise with: , smoothing width: 1"},
      {"invariants, method -4: sigmoid", invariants(-4), invariants(2), invariants(1), false,
       "Normalise with: , smoothing width: 1"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::string record = zelk_record_bytes([&](vsl_b_ostream& os) { c.stored->b_write(os); });
    std::unique_ptr<zelk_region_sampler> read(c.fresh->clone());
    std::istringstream iss(zelk_stream_with(record));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    read->b_read(is);
    // Reading is silent; the warning comes only from print_summary.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(!!is);
    // Writing gives back the same bytes, so unlisted codes are kept exactly as stored.
    EXPECT_EQ(zelk_record_bytes([&](vsl_b_ostream& os) { read->b_write(os); }), record);
    std::ostringstream summary;
    testing::internal::CaptureStderr();
    read->print_summary(summary);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING "), std::string::npos);
    EXPECT_EQ(summary.str(), c.summary);

    const vnl_vector<double> v = house_vector(*read, im);
    if (c.listed == nullptr)
    {
      // An unlisted calc_what gives zero values per pixel, and so an empty vector.
      EXPECT_EQ(read->values_per_pixel(), 0u);
      EXPECT_EQ(v.size(), 0u);
      continue;
    }
    const vnl_vector<double> expected = house_vector(*c.listed, im);
    ASSERT_EQ(v.size(), expected.size());
    ASSERT_GT(v.size(), 0u);
    if (!c.unnormalised)
    {
      EXPECT_EQ(v, expected);
      continue;
    }
    EXPECT_NE(v, expected);
    vnl_vector<double> normalised = v;
    // A value sigmoid over the whole vector, using its sum, turns the stored sampler's vector into
    // the listed one. Feature method 0 therefore leaves the values raw.
    zelk_value_sigmoid(v.sum(), normalised.data_block(), normalised.size());
    for (unsigned i = 0; i < v.size(); ++i)
      EXPECT_NEAR(normalised[i], expected[i], 1e-12) << i;
  }
}

TEST(zelk_tri_family_death, misuse_aborts_with_a_message)
{
  const images im(100, 80);
  for (const family_member& m : family())
  {
    // A clone of the unbound prototype has no region, so sampling dies in region().
    std::unique_ptr<zelk_region_sampler> unbound(m.prototype->clone());
    family_region r(*m.prototype);
    vnl_vector<double> v;
    EXPECT_DEATH(unbound->sample(v, im.of(m), r.points(1.0, 40, 30)),
                 "zelk_region_sampler::region\\(\\) No object defined.");
    // Three points, where the house region expects five.
    EXPECT_DEATH(r.sampler().sample(v, im.of(m), zelk_pts({{40, 30}, {50, 30}, {45, 40}})),
                 "Expected 5 points. Got 3\nImToVec\\(\\): zelk_triangles_to_sample: ");
    r.sampler().set_n_default_planes(2);
    // The sampler now expects two planes, but the image has one.
    EXPECT_DEATH(r.sampler().sample(v, im.of(m), r.points(1.0, 40, 30)), "-plane image got a ");
  }
}
