// Profiles across the outline of a generated example face, sampled along the normals that a parts
// file gives: the strongest change along every profile lies within a pixel of the landmark.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fenk_image_2d_of.h>
#include <orvane_synthetic_face.h>
#include <trov_normals_from_parts_2d.h>
#include <trov_parts.h>
#include <trov_profile_sampler_2d.h>
#include <trov_wide_profile_sampler_2d.h>

#include "training_test_util.h"

namespace
{
// Four closed parts with consecutive index ranges cover points 0 to 27; the head is points 0 to
// 15.
const char* face_parts = "part \"head\" {\n"
                         "    indices(0..15)\n"
                         "    form closed_boundary\n"
                         "    point_density 1\n"
                         "    smooth\n"
                         "}\n\n"
                         "part \"left_eye\" {\n"
                         "    indices(16..19)\n"
                         "    form closed_boundary\n"
                         "    point_density 1\n"
                         "    smooth\n"
                         "}\n\n"
                         "part \"right_eye\" {\n"
                         "    indices(20..23)\n"
                         "    form closed_boundary\n"
                         "    point_density 1\n"
                         "    smooth\n"
                         "}\n\n"
                         "part \"mouth\" {\n"
                         "    indices(24..27)\n"
                         "    form closed_boundary\n"
                         "    point_density 1\n"
                         "    smooth\n"
                         "}\n";

//: The position along a profile of 2h+1 samples, counted from its centre, halfway between the two
//  neighbouring samples that differ most: where the profile crosses the strongest edge.
double strongest_edge(const vnl_vector<double>& prof, int h)
{
  // Finds the largest absolute step between adjacent samples. Starting best_step at -1 means the
  // first step is always taken, and the strict > keeps the earliest of equal steps.
  int best = 0;
  double best_step = -1;
  for (int k = 0; k + 1 < int(prof.size()); ++k)
  {
    const double step = std::fabs(prof[k + 1] - prof[k]);
    if (step > best_step)
    {
      best_step = step;
      best = k;
    }
  }
  // For example, with h = 6 and the largest step between samples 6 and 7, best is 6 and the result
  // is 0.5, half a sample past the centre.
  return best + 0.5 - h;
}
} // namespace

TEST(trov_profile_sampler, profiles_along_part_normals_find_the_head_outline_at_its_landmarks)
{
  training_test::write_file("face.parts", face_parts);
  trov_parts parts;
  ASSERT_TRUE(parts.read("face.parts"));
  ASSERT_EQ(parts.n_parts(), 4u);

  // Profiles of 2h + 1 = 13 samples, with the landmark at sample 6.
  const int h = 6;
  // The default face plus three random faces from fixed seeds, all 320 by 240.
  std::vector<orvane_synthetic_face> faces = {orvane_synthetic_face()};
  for (unsigned long seed : {3ul, 11ul, 29ul})
    faces.push_back(orvane_synthetic_face::random(seed, 320, 240));
  for (std::size_t f = 0; f < faces.size(); ++f)
  {
    SCOPED_TRACE("face " + std::to_string(f));
    const fenk_image_2d_of<vxl_byte> image(faces[f].render(320, 240, 1, 7), fenk_transform_2d());
    std::vector<trov_point> pts;
    for (const vgl_point_2d<double>& p : faces[f].image_points())
      pts.push_back(trov_point(p.x(), p.y()));

    trov_normals_from_parts_2d normals;
    normals.set_parts(parts);
    std::vector<trov_point> dirs;
    normals.compute_dirs(dirs, pts);
    ASSERT_EQ(dirs.size(), pts.size());

    trov_profile_sampler_2d<vxl_byte> avg;
    avg.set_width(3);
    trov_wide_profile_sampler_2d<vxl_byte> wide;
    for (unsigned i = 0; i < orvane_synthetic_face::n_outline_points; ++i)
    {
      SCOPED_TRACE("landmark " + std::to_string(i));
      EXPECT_NEAR(dirs[i].x * dirs[i].x + dirs[i].y * dirs[i].y, 1.0, 1e-12);
      // Starts h steps back along the normal, so the landmark falls on the centre sample.
      const trov_point start = pts[i] - double(h) * dirs[i];
      vnl_vector<double> a, b;
      avg.sample_profile(a, image, start, dirs[i], 2 * h + 1);
      wide.sample_profile(b, image, start, dirs[i], 2 * h + 1);
      // Both samplers must place the strongest edge within one sample of the landmark.
      EXPECT_LE(std::fabs(strongest_edge(a, h)), 1.0);
      EXPECT_LE(std::fabs(strongest_edge(b, h)), 1.0);
    }
  }
}
