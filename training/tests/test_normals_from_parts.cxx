// Profile directions from parts: the neighbour tables, segment and corner normals, search types,
// indices outside the points, misuse, printing and the binary record.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>

#include <trov_normals_from_parts_2d.h>
#include <trov_parts.h>

#include "training_test_util.h"

using training_test::bytes;
using training_test::read_record_into;
using training_test::record_of;

namespace
{
typedef trov_normals_from_parts_2d normals;

// Sets the indices before the form, and the form is a plain int, so a test can also pass a value
// such as the unknown form 7 used below.
trov_part part(std::vector<int> indices, int form)
{
  trov_part p;
  p.set_indices(indices);
  p.set_form(form);
  return p;
}

// Replaces the whole list through the parts() reference and keeps the given order. Order matters
// below: a point shared by two parts keeps the neighbours of the earlier part.
trov_parts parts_of(std::vector<trov_part> list)
{
  trov_parts ps;
  ps.parts() = list;
  return ps;
}

// Point i of the result comes from pair i, so the indices in a part name positions in this list;
// for example {{0, 0}, {1, 0}} puts point 1 at (1, 0).
std::vector<trov_point> points(std::vector<std::pair<double, double>> xy)
{
  std::vector<trov_point> r;
  for (const auto& p : xy)
    r.push_back(trov_point(p.first, p.second));
  return r;
}

//: Directions of the points for the parts, tables built at the first compute_dirs.
std::vector<trov_point> dirs_of(const trov_parts& ps, const std::vector<trov_point>& pts, normals* out = nullptr)
{
  // A fresh computer on each call, so no tables from an earlier call are reused. It is copied to
  // *out only after compute_dirs, so the caller sees the neighbour tables and search types that
  // this call built.
  normals n;
  n.set_parts(ps);
  std::vector<trov_point> d;
  n.compute_dirs(d, pts);
  if (out)
    *out = n;
  return d;
}

// A tolerance of 1e-12 is enough because every expected direction is a unit vector whose
// components are 0, 1 or r2.
void expect_dir(const trov_point& d, double x, double y)
{
  EXPECT_NEAR(d.x, x, 1e-12);
  EXPECT_NEAR(d.y, y, 1e-12);
}

//: The search types of a record, written element by element as ints after a false flag.
bytes& types(bytes& b, const std::vector<int>& t)
{
  // For an empty list only the version 2 and a zero count are written, with no flag; this is how a
  // record with empty tables carries its types.
  b.sint(2).uint(t.size());
  if (!t.empty())
  {
    b.flag(false);
    for (int v : t)
      b.sint(v);
  }
  return b;
}

// Lays out a record field by field: version, previous neighbours, next neighbours, search types,
// then the count of points in no part. Any version other than 2 leaves off the parts, so the same
// helper makes the version 1 record and the records whose versions the reader refuses.
std::string record(const std::vector<int>& prev, const std::vector<int>& next, const std::vector<int>& t,
                   int no_part, short version = 2)
{
  bytes b;
  b.sint(version).ints(prev).ints(next);
  types(b, t).sint(no_part);
  if (version == 2)
    b.sint(1).sint(2).uint(0); // no parts: trov_parts version 1, an empty list
  return b.b;
}

// Each component of a unit vector at 45 degrees, so (r2, r2) has length 1 and bisects a right
// angle.
const double r2 = std::sqrt(0.5);
} // namespace

TEST(trov_normals_from_parts_2d, an_open_line_along_x_points_up)
{
  normals n;
  // The path runs in +x, and each direction is the travel direction turned a quarter turn to the
  // left: (1, 0) becomes (0, 1).
  const std::vector<trov_point> d =
      dirs_of(parts_of({part({0, 1, 2}, trov_part::open_boundary)}), points({{0, 0}, {1, 0}, {2, 0}}), &n);
  ASSERT_EQ(d.size(), 3u);
  for (const trov_point& p : d)
    expect_dir(p, 0, 1);
  EXPECT_EQ(n.search_types(), (std::vector<normals::search_type>{normals::search_1d, normals::search_1d,
                                                                  normals::search_1d}));
  // Neighbours follow the index list, with -1 where the open part ends: point 0 has no previous
  // neighbour and point 2 no next one.
  EXPECT_EQ(n.prev_neighbours(), (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(n.next_neighbours(), (std::vector<int>{1, 2, -1}));
  EXPECT_EQ(n.n_no_part(), 0);
  EXPECT_EQ(n.parts().n_parts(), 0u); // emptied once the tables are built
}

TEST(trov_normals_from_parts_2d, corners_of_a_closed_square_are_bisected_inwards)
{
  const std::vector<trov_point> d =
      dirs_of(parts_of({part({0, 1, 2, 3}, trov_part::closed_boundary)}), points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  ASSERT_EQ(d.size(), 4u);
  expect_dir(d[0], r2, r2);   // 45 degrees
  expect_dir(d[1], -r2, r2);  // 135 degrees
  expect_dir(d[2], -r2, -r2); // 225 degrees
  expect_dir(d[3], r2, -r2);  // 315 degrees: the half-turn correction
  // A corner of 90 degrees at (3, 1) on a path from (2, 1) up to (3, 4): turning left.
  const std::vector<trov_point> e =
      dirs_of(parts_of({part({0, 1, 2}, trov_part::open_boundary)}), points({{2, 1}, {3, 1}, {3, 4}}));
  // By the same rule, the normal (0, 1) of the segment along x and the normal (-1, 0) of the
  // segment up y sum to (-1, 1), scaled here to (-r2, r2); each end point has only one segment.
  expect_dir(e[1], -r2, r2);
  expect_dir(e[0], 0, 1);  // the first segment's normal
  expect_dir(e[2], -1, 0); // the last segment's normal
}

TEST(trov_normals_from_parts_2d, search_types_and_neighbours_from_several_parts)
{
  // Points: 0-1-2 open, 2-3-4 open (2 met twice), 5 in no part, 6 and 1 in a set of points, 7-8
  // coincident at the end of an open part.
  const trov_parts ps = parts_of({part({0, 1, 2}, trov_part::open_boundary), part({3, 2, 4}, trov_part::open_boundary),
                                  part({6, 1}, trov_part::set_of_points), part({7, 8}, trov_part::open_boundary),
                                  part({5}, 7 /* unknown form: ignored */)});
  normals n;
  const std::vector<trov_point> d = dirs_of(
      ps, points({{0, 0}, {1, 0}, {2, 0}, {2, 5}, {2, 9}, {4, 4}, {6, 6}, {3, 3}, {3, 3}}), &n);
  // Read from the expected values: a point in one open part is searched in 1D, a point met by two
  // parts or by a set of points is searched in 2D, and a point found only in the part of unknown
  // form is not searched.
  EXPECT_EQ(n.search_types(),
            (std::vector<normals::search_type>{normals::search_1d, normals::search_2d, normals::search_2d,
                                               normals::search_1d, normals::search_1d, normals::no_search,
                                               normals::search_2d, normals::search_1d, normals::search_1d}));
  // Point 2 keeps its neighbours from the first part; point 1 loses its previous neighbour to the
  // set of points and keeps the next one.
  EXPECT_EQ(n.prev_neighbours(), (std::vector<int>{-1, -1, 1, -1, 2, -1, -1, -1, 7}));
  EXPECT_EQ(n.next_neighbours(), (std::vector<int>{1, 2, -1, 2, -1, -1, -1, 8, -1}));
  // Only point 5 is counted, because the part of unknown form does not place it in a part.
  EXPECT_EQ(n.n_no_part(), 1);
  expect_dir(d[2], 0, 1);  // from 1 to 2 along x
  expect_dir(d[1], 0, 1);  // from 1 to 2
  // None of these points has a segment of non-zero length to turn, and each of them gets (1, 0).
  expect_dir(d[5], 1, 0);  // in no part
  expect_dir(d[6], 1, 0);  // only in a set of points
  expect_dir(d[7], 1, 0);  // coincident neighbours
  expect_dir(d[8], 1, 0);
}

TEST(trov_normals_from_parts_2d, indices_outside_the_points_are_skipped_with_a_warning)
{
  normals n;
  // With 3 points, indices -1 and 5 are out of range; each is dropped with its own warning, while
  // 0 and 1 are kept.
  n.set_parts(parts_of({part({0, -1, 1, 5}, trov_part::open_boundary)}));
  std::vector<trov_point> d;
  testing::internal::CaptureStderr();
  n.compute_dirs(d, points({{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: trov_normals_from_parts_2d: Part index -1 skipped: there are 3 points.\n"
            "WARNING: trov_normals_from_parts_2d: Part index 5 skipped: there are 3 points.\n");
  ASSERT_EQ(d.size(), 3u);
  // No link survives, because each kept index sits next to a skipped one in the list (0 before -1,
  // and 1 between -1 and 5). Points 0 and 1 are therefore in the part but have no neighbours, and
  // they take (1, 0).
  EXPECT_EQ(n.prev_neighbours(), (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(n.next_neighbours(), (std::vector<int>{-1, -1, -1}));
  // Point 2 never appears in the part.
  EXPECT_EQ(n.n_no_part(), 1);
  for (const trov_point& p : d)
    expect_dir(p, 1, 0);
}

TEST(trov_normals_from_parts_2d, tables_keep_their_size_until_the_parts_change)
{
  normals n;
  n.set_parts(parts_of({part({0, 1}, trov_part::open_boundary)}));
  // Seven filler entries: the result is resized to the size of the tables, not appended to.
  std::vector<trov_point> d(7, trov_point(5, 5, 5, 5));
  // The tables are built here for 3 points. Point 0's segment runs along (0, 1), so its direction
  // is (-1, 0).
  n.compute_dirs(d, points({{0, 0}, {0, 1}, {9, 9}}));
  ASSERT_EQ(d.size(), 3u);
  expect_dir(d[0], -1, 0);
  // Five points are given now, but the tables built for three remain, so only three directions
  // come back.
  n.compute_dirs(d, points({{0, 0}, {0, 1}, {9, 9}, {7, 7}, {8, 8}}));
  EXPECT_EQ(d.size(), 3u);

  // set rebuilds the tables for 2 points at once. Part {1, 0} runs from (0, 1) down to (0, 0),
  // which turns point 0's normal to (1, 0).
  n.set(parts_of({part({1, 0}, trov_part::open_boundary)}), 2);
  EXPECT_EQ(n.search_types().size(), 2u);
  n.compute_dirs(d, points({{0, 0}, {0, 1}, {9, 9}}));
  ASSERT_EQ(d.size(), 2u);
  expect_dir(d[0], 1, 0);
}

TEST(trov_normals_from_parts_2d, no_parts_give_a_warning_and_no_directions)
{
  const char* warning = "WARNING: trov_normals_from_parts_2d: Empty parts supplied!!!\n";
  normals n;
  testing::internal::CaptureStderr();
  // The warning comes from set_parts itself, before any compute_dirs.
  n.set_parts(trov_parts());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
  std::vector<trov_point> d(2);
  // The empty parts give tables of size 0, so d is emptied even though two points are given.
  n.compute_dirs(d, points({{0, 0}, {1, 1}}));
  EXPECT_TRUE(d.empty());

  testing::internal::CaptureStderr();
  n.set(trov_parts(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), warning);
  // After set with 0 points an empty point list is enough, and no point is counted as in no part.
  n.compute_dirs(d, {});
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(n.n_no_part(), 0);
}

TEST(trov_normals_from_parts_2d, subset_directions_are_appended_in_list_order)
{
  normals n;
  // set builds tables for 4 points; point 3 is in no part.
  n.set(parts_of({part({0, 1, 2}, trov_part::open_boundary)}), 4);
  std::vector<trov_point> d = {trov_point(7, 7)};
  // One direction is appended for each listed index, in list order, after what d already holds, so
  // the first entry (7, 7) stays.
  n.compute_subset_dirs(d, points({{0, 0}, {1, 0}, {1, 1}, {5, 5}}), {3, 0, 2});
  ASSERT_EQ(d.size(), 4u);
  expect_dir(d[0], 7, 7);
  expect_dir(d[1], 1, 0);  // point 3: in no part
  expect_dir(d[2], 0, 1);  // point 0
  // Point 2 ends the part: its segment from (1, 0) to (1, 1) runs along (0, 1), so its normal is
  // (-1, 0).
  expect_dir(d[3], -1, 0); // point 2
}

TEST(trov_normals_from_parts_2dDeathTest, misuse_aborts)
{
  normals n;
  // With 4 points the highest allowed index is 3, so index 4 aborts inside set. The message is
  // matched as a regular expression.
  EXPECT_DEATH(n.set(parts_of({part({0, 4, 1}, trov_part::open_boundary)}), 4),
               "trov_normals_from_parts_2d::set Parts refers to index 4 which is higher than 3");
  n.set(parts_of({part({0, 1, 2}, trov_part::open_boundary)}), 3);
  std::vector<trov_point> d;
  // The tables were built for 3 points, so giving 2 points aborts.
  EXPECT_DEATH(n.compute_dirs(d, points({{0, 0}, {1, 0}})),
               "trov_normals_from_parts_2d::compute_dirs\\(\\) 2 points given, the parts need at least 3");
  // Index 3 is not below the 3 computed directions, so the subset call aborts; the parentheses are
  // escaped because the pattern is a regular expression.
  EXPECT_DEATH(n.compute_subset_dirs(d, points({{0, 0}, {1, 0}, {2, 0}}), {0, 3}),
               "trov_compute_dir::compute_subset_dirs\\(\\) Index 3 is not below the 3 directions computed");
}

TEST(trov_normals_from_parts_2d, printed_forms)
{
  normals n;
  // Point 1 is in both the open part and the set of points; point 2 is in no part.
  n.set(parts_of({part({0, 1}, trov_part::open_boundary), part({1}, trov_part::set_of_points)}), 3);
  std::ostringstream os;
  // A null trov_compute_dir pointer prints a fixed text instead of an object.
  os << n << '|' << static_cast<const trov_compute_dir*>(nullptr);
  // One line per point: index, search type, then previous and next neighbour. Point 1 has lost its
  // previous neighbour 0 to the set of points, as in the several-parts test.
  EXPECT_EQ(os.str(), "trov_normals_from_parts_2d: \n"
                      "0)  Search 1D Neighbours: -1,1\n"
                      "1)  Search 2D Neighbours: -1,-1\n"
                      "2)  No Search Neighbours: -1,-1\n"
                      "|No trov_compute_dir defined.");
}

TEST(trov_normals_from_parts_2d, records_by_hand)
{
  normals n;
  n.set(parts_of({part({0, 1}, trov_part::open_boundary)}), 3);
  // Tables {-1, 0, -1} and {1, -1, -1}, types {1, 1, 0} and one point in no part: the two 1D
  // points are written as 1 and point 2, which is not searched, as 0.
  const std::string rec = record({-1, 0, -1}, {1, -1, -1}, {1, 1, 0}, 1);
  EXPECT_EQ(record_of(n), rec);
  // The search types {1, 1, 0}: version 2, count 3, flag false, then each int.
  EXPECT_NE(rec.find(std::string("\x82\x83\x00\x81\x81\x80", 6)), std::string::npos);

  // Version 1 holds no parts; reading it drops parts that were waiting.
  normals back;
  back.set_parts(parts_of({part({0, 1}, trov_part::closed_boundary)}));
  ASSERT_TRUE(read_record_into(back, record({-1, 0, -1}, {1, -1, -1}, {1, 1, 0}, 1, 1)));
  EXPECT_EQ(back.parts().n_parts(), 0u);
  // Written again, the object comes out as version 2 with the now empty parts appended, which
  // gives the same bytes as rec.
  EXPECT_EQ(record_of(back), rec);
}

TEST(trov_normals_from_parts_2d, new_parts_after_built_tables_write_a_record_that_reads_back)
{
  // set(parts, n), then set_parts(other parts), then b_write: the tables are empty and the count
  // of points in no part is still that of the tables built by set.
  const trov_parts waiting = parts_of({part({0, 1, 2}, trov_part::open_boundary)});
  const struct
  {
    const char* what;
    // Parts given to set; set_parts then puts the waiting parts in their place.
    trov_parts parts;
    int n;
    // Points out of the n that these parts leave out; for example, 5 points with only point 1 in a
    // set of points leave 4.
    int no_part;
  } cases[] = {
      {"every point in a part", parts_of({part({0, 1, 2}, trov_part::closed_boundary)}), 3, 0},
      {"one point in no part", parts_of({part({0, 1}, trov_part::open_boundary)}), 3, 1},
      {"four points in no part", parts_of({part({1}, trov_part::set_of_points)}), 5, 4},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    normals n;
    n.set(c.parts, c.n);
    ASSERT_EQ(n.n_no_part(), c.no_part);
    // set_parts empties the tables but leaves the count from set unchanged.
    n.set_parts(waiting);
    EXPECT_EQ(n.n_no_part(), c.no_part);
    bytes expected;
    // The record therefore holds empty tables, a types list with no flag, the old count, and then
    // the waiting parts' own record.
    expected.sint(2).ints({}).ints({}); // no previous neighbours, no next ones
    types(expected, {}).sint(c.no_part);
    const std::string rec = record_of(n);
    EXPECT_EQ(rec, expected.b + record_of(waiting));

    normals back;
    // A non-zero count with empty tables reads back without complaint for 1 and 4; the
    // damaged-records test shows that -1 is refused.
    ASSERT_TRUE(read_record_into(back, rec));
    EXPECT_EQ(back.n_no_part(), c.no_part);
    EXPECT_EQ(back.parts(), waiting);
    EXPECT_EQ(record_of(back), rec);
    // The waiting parts are built at the first compute_dirs.
    std::vector<trov_point> d;
    // All three points are in the one open part, so the count drops to 0 once the tables are
    // built.
    back.compute_dirs(d, points({{0, 0}, {1, 0}, {2, 0}}));
    ASSERT_EQ(d.size(), 3u);
    expect_dir(d[1], 0, 1);
    EXPECT_EQ(back.n_no_part(), 0);
  }
}

TEST(trov_normals_from_parts_2d, waiting_parts_survive_a_round_trip_through_the_loader)
{
  // Registers a prototype so that a record read through a trov_compute_dir pointer can be turned
  // into this class by its name.
  vsl_add_to_binary_loader(normals());
  normals n;
  n.set_parts(parts_of({part({0, 1, 2, 3}, trov_part::closed_boundary)}));
  const std::unique_ptr<trov_compute_dir> r = training_test::pointer_round_trip(static_cast<const trov_compute_dir*>(&n));
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->is_a(), "trov_normals_from_parts_2d");
  EXPECT_EQ(static_cast<normals*>(r.get())->parts(), n.parts());
  std::vector<trov_point> d;
  // The same square as in the corners test, built only now from the parts that came through the
  // record.
  r->compute_dirs(d, points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  ASSERT_EQ(d.size(), 4u);
  expect_dir(d[0], r2, r2);
}

TEST(trov_normals_from_parts_2d, damaged_records_leave_the_computer_as_it_was)
{
  // Prefix that the reader writes before each consistency message; version errors have their own
  // text.
  const std::string io = "I/O ERROR: trov_normals_from_parts_2d::b_read(vsl_b_istream&)\n           ";
  // Each case breaks one rule the reader checks: an unknown version, tables of unequal length, a
  // neighbour below -1 or not below the number of points, a search type of 3 or -1, or a no-part
  // count that does not match the types (2 where the types hold a single 0, or -1).
  const struct
  {
    const char* what;
    std::string record;
    std::string message;
  } cases[] = {
      {"version 3", record({-1}, {-1}, {0}, 1, 3), "trov_normals_from_parts_2d::b_read() Unexpected version number 3\n"},
      {"version 0", record({-1}, {-1}, {0}, 1, 0), "trov_normals_from_parts_2d::b_read() Unexpected version number 0\n"},
      {"lengths", record({-1, -1}, {-1}, {0, 0}, 2), io + "The neighbour tables and the search types differ in length\n"},
      {"neighbour beyond", record({-1, 2}, {1, -1}, {1, 1}, 0), io + "A neighbour index lies outside the points\n"},
      {"neighbour below -1", record({-2, 0}, {1, -1}, {1, 1}, 0), io + "A neighbour index lies outside the points\n"},
      {"search type 3", record({-1}, {-1}, {3}, 0), io + "Unknown search type\n"},
      {"search type -1", record({-1}, {-1}, {-1}, 0), io + "Unknown search type\n"},
      {"no-part count", record({-1, -1}, {-1, -1}, {0, 2}, 2),
       io + "The number of points in no part does not match the search types\n"},
      {"negative count, no tables", record({}, {}, {}, -1),
       io + "The number of points in no part does not match the search types\n"},
      {"truncated", record({-1, 0}, {1, -1}, {1, 1}, 0).substr(0, 9), ""},
  };
  normals n;
  // Tables built for 2 points; their record is kept so it can be compared after each failed read.
  n.set(parts_of({part({0, 1}, trov_part::closed_boundary)}), 2);
  const std::string before = record_of(n);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string err;
    EXPECT_FALSE(read_record_into(n, c.record, &err));
    // Only the truncated case, cut to 9 bytes, has no fixed message to match.
    if (!c.message.empty()) {
      EXPECT_EQ(err, c.message);
    }
    // After each failure the object writes exactly the record it had before, so a rejected record
    // changes nothing.
    EXPECT_EQ(record_of(n), before);
  }
}
