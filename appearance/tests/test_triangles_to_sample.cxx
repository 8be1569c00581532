// The triangles region: its tables built from control points and triangles (or its own
// triangulation), the fill pairs, the record (nothing recomputed on reading, everything read
// checked), the summary.

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <lirn_tri_vertices.h>
#include <trov_points_1d.h>
#include <trov_points_2d.h>

#include "../zelk_triangle_sampler.h"
#include "../zelk_triangles_to_sample.h"
#include "zelk_test_util.h"

namespace
{
// Registers the sampler and the 2-d and 1-d point sets with the binary loader, which lets a read
// rebuild them from the class name written in the record. The static flag keeps each prototype to
// a single addition, however many tests call this.
void register_prototypes()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  vsl_add_to_binary_loader(zelk_triangle_sampler<vxl_byte>());
  vsl_add_to_binary_loader(trov_points_2d());
  vsl_add_to_binary_loader(trov_points_1d());
}

// True whenever stat succeeds, so a directory with this name counts as well. The file-writing
// tests depend on that.
bool file_exists(const char* path)
{
  struct stat st;
  return ::stat(path, &st) == 0;
}

//: The region of the triangle (0, 0), (10, 0), (0, 10).
zelk_triangles_to_sample one_triangle()
{
  // The triangles are set before the control points, so setControlPts builds from them and does no
  // triangulation of its own. Setting them afterwards would change nothing until the next
  // setControlPts.
  zelk_triangles_to_sample r;
  r.set_triangles({lirn_tri_vertices(0, 1, 2)});
  r.setControlPts(zelk_pts({{0, 0}, {10, 0}, {0, 10}}));
  return r;
}

// Gives the exact output of b_write. Tests use it to compare two regions byte for byte, and to
// show that a failed read left a region untouched.
std::string region_bytes(const zelk_triangles_to_sample& r)
{
  return zelk_record_bytes([&](vsl_b_ostream& os) { r.b_write(os); });
}

// Calls print_summary through the base class, so the text is whatever the region's own override
// prints.
std::string summary_of(const zelk_region_to_sample& r)
{
  std::ostringstream os;
  r.print_summary(os);
  return os.str();
}

//: Reads a region record into r; true when the stream is still good.
bool read_into(zelk_triangles_to_sample& r, const std::string& record)
{
  // The record goes through zelk_stream_with before reading, and the same wrapping is used for
  // every test record.
  std::istringstream iss(zelk_stream_with(record));
  vsl_b_istream is(&iss);
  r.b_read(is);
  // The double negation turns the stream state into a bool, so any failed read inside b_read shows
  // up as false.
  return !!is;
}

//: The record of a three-pixel region written out field by field: control points (0, 0),
//  (1, 0), (0, 1), triangle (0, 1, 2), pixels (0, 0), (1, 0) on row 0 and (0, 1) on row 1.
//  extra_int: the version-1 form with that int after the box; -1000: version 2.
std::string three_pixel_record(int extra_int = -1000, const std::string& fill = zelk_bytes({0x82, 0x80}))
{
  // An extra_int of -1000 is the marker for the version-2 form; any other value picks version 1
  // and is written after the box.
  const std::string one = zelk_float_bytes(1.0f), zero = zelk_float_bytes(0.0f);
  std::string s = zelk_bytes({extra_int == -1000 ? 0x82 : 0x81});
  // Base record: version, no sampler, the control points, scale, interpolations.
  s += zelk_bytes({0x81}) + zelk_string_bytes("VSL_NULL_PTR") + zelk_string_bytes("trov_points_2d") +
       zelk_bytes({0x81, 0x81}) + zelk_vector_bytes({0.0, 1.0, 0.0, 0.0, 0.0, 1.0}) + zelk_double_bytes(0.75) +
       zelk_bytes({0x81, 0x81});
  // Sample table: version 2, 3 entries, flag false; (0, 1) first, then (0, 0) and (1, 0).
  s += zelk_bytes({0x82, 0x83, 0x00});
  // Weights (0, 0, 1) fall entirely on point 2, which is (0, 1), so this first entry is pixel (0,
  // 1). Each entry is 16 bytes: three index bytes, three floats and a closing byte.
  s += zelk_bytes({0x80, 0x81, 0x82}) + zero + zero + one + zelk_bytes({0x80});
  // Weights (1, 0, 0) pick point 0, giving pixel (0, 0).
  s += zelk_bytes({0x80, 0x81, 0x82}) + one + zero + zero + zelk_bytes({0x80});
  // Weights (0, 1, 0) pick point 1, giving pixel (1, 0).
  s += zelk_bytes({0x80, 0x81, 0x82}) + zero + one + zero + zelk_bytes({0x80});
  // Triangles: one, (0, 1, 2).
  s += zelk_bytes({0x82, 0x81, 0x00, 0x80, 0x81, 0x82});
  // Chords: (0..1, 0) and (0..0, 1).
  s += zelk_bytes({0x82, 0x82, 0x00, 0x80, 0x81, 0x80, 0x80, 0x80, 0x81});
  // Box: version 1, (-1, -1)..(2, 2).
  s += zelk_bytes({0x81, 0xFF, 0xFF, 0x82, 0x82});
  // Only the version-1 form has this byte. For example, three_pixel_record(1) and
  // three_pixel_record(2) differ only here.
  if (extra_int != -1000)
    s += zelk_bytes({0x80 | extra_int});
  // All inside; the fill pairs.
  s += zelk_bytes({0xFF}) + fill;
  // With the default arguments this is exactly what b_write gives back for the region, and
  // record_written_by_hand depends on that.
  return s;
}
} // namespace

// A new region has an empty box with min 1 above max 0, and it counts as all inside. It already
// holds an empty 2-d control point set, so controlPts() can be called before any points are set.
TEST(zelk_triangles_to_sample, new_region)
{
  zelk_triangles_to_sample r;
  EXPECT_EQ(r.n_pixels(), 0u);
  EXPECT_TRUE(r.box().is_empty());
  EXPECT_EQ(r.box().min_x(), 1);
  EXPECT_EQ(r.box().max_x(), 0);
  EXPECT_TRUE(r.all_inside());
  ASSERT_TRUE(r.has_control_points());
  EXPECT_EQ(r.controlPts().is_a(), "trov_points_2d");
  EXPECT_EQ(r.controlPts().n_points(), 0);
  EXPECT_EQ(r.is_a(), "zelk_triangles_to_sample");
}

TEST(zelk_triangles_to_sample, one_triangle_tables)
{
  // Removing the file first means the check below sees only what this region wrote.
  std::remove("auto_tri.tri");
  const zelk_triangles_to_sample r = one_triangle();
  // The legs are 10 long, so rows y = 0..10 hold 11, 10, ..., 1 pixels, for 11*12/2 = 66 in total.
  EXPECT_EQ(r.n_pixels(), 66u);
  // One chord per row y = 0..10.
  EXPECT_EQ(r.chords().size(), 11u);
  // The box is the covered span 0..10 grown by one pixel on each side.
  EXPECT_EQ(r.box().min_x(), -1);
  EXPECT_EQ(r.box().min_y(), -1);
  EXPECT_EQ(r.box().max_x(), 11);
  EXPECT_EQ(r.box().max_y(), 11);
  EXPECT_TRUE(r.all_inside());
  EXPECT_FALSE(file_exists("auto_tri.tri")) << "given triangles are not written out";

  // Entry k is the pixel of the k-th chord pixel in sample order; sample 0 is (0, 10).
  const std::vector<std::pair<int, int>> px = zelk_pixels_in_sample_order(r.chords());
  ASSERT_EQ(px.size(), 66u);
  EXPECT_EQ(px[0], std::make_pair(0, 10));
  std::vector<vgl_point_2d<double>> P;
  static_cast<const trov_points_2d&>(r.controlPts()).get_vgl_points(P);
  // Applying each entry's weights to its three control points must rebuild the pixel it stands
  // for. This ties the order of the table to the order of the chord pixels.
  for (std::size_t k = 0; k < px.size(); ++k)
  {
    const lirn_tri_coord& e = r.tri_coords()[k];
    const double x = e.w1 * P[e.i1].x() + e.w2 * P[e.i2].x() + e.w3 * P[e.i3].x();
    const double y = e.w1 * P[e.i1].y() + e.w2 * P[e.i2].y() + e.w3 * P[e.i3].y();
    EXPECT_NEAR(x, px[k].first, 1e-5) << k;
    EXPECT_NEAR(y, px[k].second, 1e-5) << k;
  }

  // First fill pairs, by hand: column x = -1 from the top; (-1, -1) takes its diagonal (0, 0),
  // (-1, 0) its edge neighbour (0, 0) although (0, 1) is covered too.
  ASSERT_GE(r.fill_pairs().size(), 4u);
  // The pairs are stored flat, destination then source, so entries 2i and 2i+1 form one pair.
  EXPECT_EQ(r.fill_pairs()[0], vgl_point_2d<int>(-1, -1));
  EXPECT_EQ(r.fill_pairs()[1], vgl_point_2d<int>(0, 0));
  EXPECT_EQ(r.fill_pairs()[2], vgl_point_2d<int>(-1, 0));
  EXPECT_EQ(r.fill_pairs()[3], vgl_point_2d<int>(0, 0));
}

// Every uncovered pixel in the box with a covered 8-neighbour must get exactly one pair. Its
// source must be a covered neighbour, and a neighbour sharing its row or column is chosen whenever
// one exists.
TEST(zelk_triangles_to_sample, every_border_pixel_has_one_fill_pair_from_its_nearest_neighbour)
{
  // A region with a notch: two triangles meeting at one point, leaving uncovered pixels between.
  zelk_triangles_to_sample r;
  r.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(2, 3, 4)});
  r.setControlPts(zelk_pts({{0, 0}, {9, 1}, {5, 7}, {12, 14}, {1, 13}}));
  std::set<std::pair<int, int>> covered;
  for (const ozb_chord& c : r.chords())
    for (int x = c.start_x(); x <= c.end_x(); ++x)
      covered.insert({x, c.y()});
  std::map<std::pair<int, int>, std::pair<int, int>> pairs;
  const std::vector<vgl_point_2d<int>>& f = r.fill_pairs();
  // An odd length would leave a destination without a source.
  ASSERT_EQ(f.size() % 2, 0u);
  for (std::size_t i = 0; i < f.size(); i += 2)
  {
    // insert returns false in second when the destination is already a key, which would mean a
    // repeated destination.
    const bool fresh = pairs.insert({{f[i].x(), f[i].y()}, {f[i + 1].x(), f[i + 1].y()}}).second;
    EXPECT_TRUE(fresh) << "one pair per destination";
  }
  const vgl_box_2d<int>& b = r.box();
  std::size_t expected_pairs = 0;
  for (int x = b.min_x(); x <= b.max_x(); ++x)
    for (int y = b.min_y(); y <= b.max_y(); ++y)
    {
      if (covered.count({x, y}))
      {
        EXPECT_EQ(pairs.count({x, y}), 0u);
        continue;
      }
      // any records that some 8-neighbour is covered; edge records that one of them lies in the
      // same row or column.
      bool any = false, edge = false;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if ((dx || dy) && covered.count({x + dx, y + dy}))
          {
            any = true;
            edge = edge || dx == 0 || dy == 0;
          }
      if (!any)
      {
        EXPECT_EQ(pairs.count({x, y}), 0u);
        continue;
      }
      // Counted here, so the size check at the end proves no pairs exist beyond these.
      ++expected_pairs;
      ASSERT_EQ(pairs.count({x, y}), 1u) << x << "," << y;
      const std::pair<int, int> s = pairs[{x, y}];
      EXPECT_TRUE(covered.count(s));
      const int dx = s.first - x, dy = s.second - y;
      EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1);
      if (edge)
      {
        EXPECT_TRUE(dx == 0 || dy == 0) << x << "," << y;
      }
    }
  EXPECT_EQ(pairs.size(), expected_pairs);
}

// With no triangles held, setControlPts triangulates the points itself and saves the result to
// auto_tri.tri. The 8 by 8 square splits into 2 triangles covering 9*9 = 81 pixels.
TEST(zelk_triangles_to_sample, own_triangulation_is_written_once)
{
  std::remove("auto_tri.tri");
  zelk_triangles_to_sample r;
  const trov_points_2d square = zelk_pts({{0, 0}, {8, 0}, {0, 8}, {8, 8}});
  r.setControlPts(square);
  ASSERT_EQ(r.triangles().size(), 2u);
  EXPECT_EQ(r.n_pixels(), 81u);
  ASSERT_TRUE(file_exists("auto_tri.tri"));
  std::vector<lirn_tri_vertices> saved;
  ASSERT_TRUE(lirn_tri_vertices_io::load_the_tri("auto_tri.tri", saved));
  EXPECT_EQ(saved, r.triangles());

  std::remove("auto_tri.tri");
  // The triangles kept from the first call now span a 4 by 4 square, so 5*5 = 25 pixels.
  r.setControlPts(zelk_pts({{0, 0}, {4, 0}, {0, 4}, {4, 4}}));
  EXPECT_FALSE(file_exists("auto_tri.tri")) << "the held triangles are reused, nothing is written";
  EXPECT_EQ(r.n_pixels(), 25u);
}

TEST(zelk_triangles_to_sample, unwritable_auto_tri_file_is_reported_and_the_region_built)
{
  std::remove("auto_tri.tri");
  // A directory at this path makes opening the file for output fail.
  ASSERT_EQ(::mkdir("auto_tri.tri", 0755), 0);
  zelk_triangles_to_sample r;
  testing::internal::CaptureStderr();
  r.setControlPts(zelk_pts({{0, 0}, {8, 0}, {0, 8}}));
  const std::string err = testing::internal::GetCapturedStderr();
  ::rmdir("auto_tri.tri");
  EXPECT_NE(err.find("Cannot open file: auto_tri.tri for output"), std::string::npos) << err;
  EXPECT_EQ(r.triangles().size(), 1u);
  // Even though the save failed, the triangle with legs 8 is built: 9*10/2 = 45 pixels.
  EXPECT_EQ(r.n_pixels(), 45u);
}

TEST(zelk_triangles_to_sample, fewer_than_three_points_triangulate_to_nothing_each_time)
{
  std::remove("auto_tri.tri");
  zelk_triangles_to_sample r;
  // Two points give no triangles and no pixels, but an empty triangle file is still written and
  // can be loaded.
  r.setControlPts(zelk_pts({{0, 0}, {5, 5}}));
  EXPECT_EQ(r.n_pixels(), 0u);
  EXPECT_EQ(r.box().min_x(), 0);
  EXPECT_EQ(r.box().min_y(), 0);
  EXPECT_EQ(r.box().max_x(), 1);
  EXPECT_EQ(r.box().max_y(), 1);
  EXPECT_TRUE(r.fill_pairs().empty());
  EXPECT_TRUE(r.all_inside());
  std::vector<lirn_tri_vertices> saved{lirn_tri_vertices(7, 7, 7)};
  ASSERT_TRUE(lirn_tri_vertices_io::load_the_tri("auto_tri.tri", saved));
  EXPECT_EQ(saved.size(), 1u) << "a file of no triangles leaves the list as it was";

  std::remove("auto_tri.tri");
  // No triangles are held after the first call, so the triangulation runs and writes the file
  // again.
  r.setControlPts(zelk_pts({{1, 1}, {6, 6}}));
  EXPECT_TRUE(file_exists("auto_tri.tri"));
  std::remove("auto_tri.tri");
}

TEST(zelk_triangles_to_sample, new_triangles_wait_for_the_next_control_points)
{
  zelk_triangles_to_sample r = one_triangle();
  // set_triangles alone rebuilds nothing, so the pixel count stays at 66.
  r.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(1, 3, 2)});
  EXPECT_EQ(r.n_pixels(), 66u);
  r.setControlPts(zelk_pts({{0, 0}, {10, 0}, {0, 10}, {10, 10}}));
  // The second triangle completes the 10 by 10 square, giving 11*11 = 121 pixels.
  EXPECT_EQ(r.n_pixels(), 121u);
}

TEST(zelk_triangles_to_sample, empty_points_leave_the_tables)
{
  zelk_triangles_to_sample r = one_triangle();
  const std::vector<lirn_tri_coord> table = r.tri_coords();
  // An empty point set replaces the control points but leaves the tables and the box from the last
  // build.
  r.setControlPts(trov_points_2d());
  EXPECT_EQ(r.controlPts().n_points(), 0);
  EXPECT_EQ(r.tri_coords(), table);
  EXPECT_EQ(r.box().max_x(), 11);
}

TEST(zelk_triangles_to_sample, pixels_of_no_triangle_clear_the_flag)
{
  // The flat triangle (1, 3, 4) covers the pixels of its segment but owns none of them; they take
  // the nearest proper triangle with weights outside [0, 1].
  zelk_triangles_to_sample r;
  r.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(1, 3, 4)});
  // The notice goes to stdout. stderr is captured only to keep it quiet and is thrown away below.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.setControlPts(zelk_pts({{0, 0}, {10, 0}, {0, 10}, {20, 0}, {30, 0}}));
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(r.all_inside());
  EXPECT_NE(out.find("zelk_triangles_to_sample::setControlPts() Not all points inside triangles.\n"),
            std::string::npos)
      << out;
}

TEST(zelk_triangles_to_sample_death, control_points_must_be_2d)
{
  zelk_triangles_to_sample r;
  trov_points_1d p;
  // Three values in a 1-d set; setControlPts must stop the process instead of using them.
  p.set(vnl_vector<double>(3, 1.0));
  EXPECT_DEATH(r.setControlPts(p), "zelk_triangles_to_sample::setControlPts\\(\\) Control points must be");
}

TEST(zelk_triangles_to_sample, summary)
{
  const zelk_triangles_to_sample r = one_triangle();
  const std::string s = summary_of(r);
  // The summary ends with the triangle count and the box, written as [min..max] for x and then y.
  const std::string tail = "\nNumber of triangles: 1\nSamples bounded by: [-1..11][-1..11]";
  ASSERT_GT(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
  EXPECT_NE(s.find("Number of control points : 3\n"), std::string::npos);
}

TEST(zelk_triangles_to_sample, record_round_trip_restores_everything)
{
  // Needed because reading rebuilds the sampler and control points from their class names.
  register_prototypes();
  zelk_triangles_to_sample r;
  zelk_triangle_sampler<vxl_byte> s;
  s.set_sample_interp(0);
  r.set_sampler(s);
  r.set_triangles({lirn_tri_vertices(0, 1, 2), lirn_tri_vertices(1, 3, 2)});
  r.setControlPts(zelk_pts({{0, 0}, {7, 1}, {1, 6}, {8, 8}}));
  // Set after setControlPts, and expected back as 0 after the read.
  r.set_warp_interp(0);

  zelk_triangles_to_sample t;
  ASSERT_TRUE(read_into(t, region_bytes(r)));
  EXPECT_EQ(t.tri_coords(), r.tri_coords());
  EXPECT_EQ(t.triangles(), r.triangles());
  EXPECT_EQ(t.chords(), r.chords());
  EXPECT_EQ(t.fill_pairs(), r.fill_pairs());
  EXPECT_EQ(t.box().min_x(), r.box().min_x());
  EXPECT_EQ(t.box().max_y(), r.box().max_y());
  EXPECT_EQ(t.all_inside(), r.all_inside());
  EXPECT_EQ(t.warp_interp(), 0);
  ASSERT_NE(t.sampler(), nullptr);
  EXPECT_EQ(t.sampler()->is_a(), "zelk_triangle_sampler<vxl_byte>");
  // The rebuilt sampler points at the region that was read, not at r.
  EXPECT_EQ(t.sampler()->region_ptr(), &t);
  EXPECT_EQ(t.sampler()->sample_interp(), 0);
  EXPECT_EQ(summary_of(t), summary_of(r));
  // Writing the region that was read gives r's bytes back exactly.
  EXPECT_EQ(region_bytes(t), region_bytes(r));

  // A clone carries the same tables and its own sampler.
  zelk_region_to_sample* c = r.clone();
  EXPECT_EQ(static_cast<zelk_triangles_to_sample*>(c)->tri_coords(), r.tri_coords());
  EXPECT_EQ(c->sampler()->region_ptr(), c);
  delete c;
}

TEST(zelk_triangles_to_sample, record_written_by_hand)
{
  register_prototypes();
  zelk_triangles_to_sample r;
  ASSERT_TRUE(read_into(r, three_pixel_record()));
  // The record holds the null-pointer name instead of a sampler.
  EXPECT_EQ(r.sampler(), nullptr);
  EXPECT_EQ(r.controlPts().n_points(), 3);
  EXPECT_EQ(r.scale(), 0.75);
  ASSERT_EQ(r.n_pixels(), 3u);
  // Entry 0 is pixel (0, 1), which has all its weight on the third point.
  EXPECT_EQ(r.tri_coords()[0].w3, 1.0f);
  EXPECT_EQ(r.tri_coords()[2].w2, 1.0f);
  EXPECT_EQ(r.triangles(), std::vector<lirn_tri_vertices>{lirn_tri_vertices(0, 1, 2)});
  ASSERT_EQ(r.chords().size(), 2u);
  EXPECT_EQ(r.chords()[1], ozb_chord(0, 0, 1));
  EXPECT_EQ(r.box().min_x(), -1);
  EXPECT_EQ(r.box().max_y(), 2);
  EXPECT_TRUE(r.all_inside());
  // The record carries no fill pairs, and reading does not derive them from the chords.
  EXPECT_TRUE(r.fill_pairs().empty()) << "stored tables are taken as they are, not recomputed";
  // The writer gives back the same bytes.
  EXPECT_EQ(region_bytes(r), three_pixel_record());

  // The fill pairs carry a point record each: short 1, x, y.
  const std::string with_fill =
      three_pixel_record(-1000, zelk_bytes({0x82, 0x82, 0x00, 0x81, 0xFF, 0x80, 0x81, 0x80, 0x80}));
  // A second region, so this read does not start from the state left by the first.
  zelk_triangles_to_sample f;
  ASSERT_TRUE(read_into(f, with_fill));
  ASSERT_EQ(f.fill_pairs().size(), 2u);
  // The first point is the destination (-1, 0), just outside the chord span. The second, (0, 0),
  // is its source.
  EXPECT_EQ(f.fill_pairs()[0], vgl_point_2d<int>(-1, 0));
  EXPECT_EQ(f.fill_pairs()[1], vgl_point_2d<int>(0, 0));
  EXPECT_EQ(region_bytes(f), with_fill);
}

TEST(zelk_triangles_to_sample, version_1_record_warns_about_its_extra_int)
{
  register_prototypes();
  zelk_triangles_to_sample r;
  testing::internal::CaptureStderr();
  // A version-1 record whose extra int is 1 is read without any message.
  ASSERT_TRUE(read_into(r, three_pixel_record(1)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(r.n_pixels(), 3u);

  zelk_triangles_to_sample t;
  testing::internal::CaptureStderr();
  // Any other extra int produces the warning, but the tables are still read.
  ASSERT_TRUE(read_into(t, three_pixel_record(2)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: zelk_triangles_to_sample::b_read\n"
            "This loaded model may not be correct due to a code change on 12June2002.\n"
            "You are advised to rebuild your model from scratch.\n\n");
  EXPECT_EQ(t.n_pixels(), 3u);
  // The version-2 writer drops the extra int, so the bytes match the default record.
  EXPECT_EQ(region_bytes(t), three_pixel_record()) << "written back as version 2";
}

TEST(zelk_triangles_to_sample, unknown_version_is_reported_and_leaves_the_region)
{
  register_prototypes();
  zelk_triangles_to_sample r;
  ASSERT_TRUE(read_into(r, three_pixel_record()));
  std::string rec = three_pixel_record();
  // Byte 0 is the region's version.
  rec[0] = char(0x83);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(read_into(r, rec));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zelk_triangles_to_sample::b_read() Unexpected version number 3\n");
  // A refused version leaves the three-pixel tables read just before.
  EXPECT_EQ(r.n_pixels(), 3u);
  EXPECT_EQ(region_bytes(r), three_pixel_record());
}

TEST(zelk_triangles_to_sample, damaged_records_are_refused_and_change_nothing)
{
  register_prototypes();
  const std::string good = three_pixel_record();
  const std::string one = zelk_float_bytes(1.0f), zero = zelk_float_bytes(0.0f);
  const std::string table_start = zelk_bytes({0x82, 0x83, 0x00});
  // The table is located by its header of version, count and flag. Offsets below are taken from
  // there.
  const std::size_t table_at = good.find(table_start, 40);
  ASSERT_NE(table_at, std::string::npos);
  const std::size_t entry0 = table_at + 3;
  // Three index bytes, three 4-byte floats and one closing byte, as written in three_pixel_record.
  const std::size_t entry_size = 3 + 12 + 1;
  // The triangle block is six bytes: version, count, flag and three vertex indices.
  const std::size_t triangles_at = entry0 + 3 * entry_size;
  // The chord block is nine bytes: version, count, flag and two chords of three bytes each.
  const std::size_t chords_at = triangles_at + 6;
  const std::size_t box_at = chords_at + 9;

  struct damage
  {
    const char* what;
    std::string record;
  };
  std::vector<damage> cases;
  {
    std::string r = good;
    // Changes the third index of entry 0.
    r[entry0 + 2] = char(0x83);  // point index 3 of 3 points
    cases.push_back({"table index out of range", r});
  }
  {
    std::string r = good;
    r[entry0] = char(0xFF);  // point index -1
    cases.push_back({"table index -1", r});
  }
  {
    std::string r = good;
    // Changes the last vertex index of the single triangle.
    r[triangles_at + 5] = char(0x85);
    cases.push_back({"triangle index out of range", r});
  }
  {
    std::string r = good;
    r[chords_at + 7] = char(0x81);  // second chord 0..1: four pixels for three entries
    cases.push_back({"chords and table disagree", r});
  }
  {
    std::string r = good;
    // Changes one of the box's stored bounds so it no longer matches the chords.
    r[box_at + 3] = char(0x85);  // box max_x 5
    cases.push_back({"box not the chords' box", r});
  }
  {
    std::string r = good;
    // Changes the weights of entry 0, which still sum to 1 while the all-inside flag stays set.
    r.replace(entry0 + 3, 12, zelk_float_bytes(-0.5f) + zero + zelk_float_bytes(1.5f));
    cases.push_back({"weights outside the triangle of a table said to be inside", r});
  }
  cases.push_back({"fill pixel outside the box",
                   three_pixel_record(-1000, zelk_bytes({0x82, 0x82, 0x00, 0x81, 0x89, 0x80, 0x81, 0x80, 0x80}))});
  cases.push_back({"odd number of fill points",
                   three_pixel_record(-1000, zelk_bytes({0x82, 0x81, 0x00, 0x81, 0xFF, 0x80}))});
  {
    std::string r = good;
    const std::size_t at = r.find("trov_points_2d");
    ASSERT_NE(at, std::string::npos);
    // A 1-d set of six values in place of the 2-d set.
    r.replace(at - 1, 15, zelk_string_bytes("trov_points_1d"));
    cases.push_back({"control points not 2-d", r});
  }
  // Dropping the last three bytes cuts into the fill pairs. This case alone is not expected to
  // print an I/O ERROR line.
  cases.push_back({"truncated", good.substr(0, good.size() - 3)});

  for (const damage& d : cases)
  {
    // Each case starts from the one-triangle region, so a read that changed anything shows up as
    // different bytes.
    zelk_triangles_to_sample r = one_triangle();
    const std::string before = region_bytes(r);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(read_into(r, d.record)) << d.what;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(region_bytes(r), before) << d.what;
    // Every damaged case except truncation must print an I/O ERROR line.
    if (std::string(d.what) != "truncated")
    {
      EXPECT_NE(err.find("I/O ERROR: "), std::string::npos) << d.what << ": " << err;
    }
  }
}
