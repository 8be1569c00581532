// Tests of the parts of a shape: index operations, records and the printed block form.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>

#include "../trov_parts.h"

namespace
{
// Builds a string from byte values so a test can spell out a binary record exactly; each int is
// narrowed to char, so values such as 0xFF keep their low eight bits.
std::string bytes(std::initializer_list<int> b)
{
  std::string s;
  for (int c : b)
    s.push_back(static_cast<char>(c));
  return s;
}

// Put in front of every record a test reads back, so the vsl_b_istream built over the string finds
// the same six leading bytes that record_of strips.
const std::string header = bytes({0x01, 0x00, 0x4E, 0x2C, 0x2B, 0x47});

// Writes x through vsl_b_write and returns only the record. The inner scope destroys the
// vsl_b_ostream before oss.str() is taken, and substr(6) drops the six leading bytes, the same
// count as header.
template <class T>
std::string record_of(const T& x)
{
  std::ostringstream oss;
  {
    vsl_b_ostream bos(&oss);
    vsl_b_write(bos, x);
  }
  return oss.str().substr(6);
}

// Builds a part with every field set through its setters; jagged defaults to 1, the value a new
// part has.
trov_part make_part(const std::string& name, std::vector<int> indices, int form, int jagged = 1)
{
  trov_part p;
  p.set_name(name);
  p.set_indices(indices);
  p.set_form(form);
  p.set_jagged(jagged);
  return p;
}
} // namespace

TEST(trov_part, defaults_and_largest_index_rules)
{
  trov_part p;
  // A new part has no indices and reports -1. Yet a parts list holding it reports 0 as its
  // maximum, and an explicitly empty index list also reports 0, so the two empty states differ.
  EXPECT_EQ(p.largest_index(), -1);
  EXPECT_EQ(p.jagged(), 1);
  EXPECT_FALSE(p.is_smooth());
  EXPECT_EQ(p.form(), trov_part::open_boundary);
  EXPECT_EQ(p.name(), "Part0");
  EXPECT_EQ(p.is_a(), "trov_part");

  trov_parts only_new;
  only_new.parts().push_back(p);
  EXPECT_EQ(only_new.max_index(), 0);

  p.set_indices({});
  EXPECT_EQ(p.largest_index(), 0);
  // The largest index is the maximum over the list, wherever it sits: of 3, -2, 9 and 1 it is 9.
  p.set_indices({3, -2, 9, 1});
  EXPECT_EQ(p.largest_index(), 9);

  // set_closed_range(n) fills 0..n-1 and switches the form to closed_boundary. With n = 0 the list
  // is empty and the largest index goes back to -1.
  EXPECT_TRUE(p.set_closed_range(4));
  EXPECT_EQ(p.indices(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(p.largest_index(), 3);
  EXPECT_EQ(p.form(), trov_part::closed_boundary);
  EXPECT_TRUE(p.set_closed_range(0));
  EXPECT_EQ(p.largest_index(), -1);
}

TEST(trov_part, equality_ignores_the_largest_index)
{
  trov_part a = make_part("eye", {1, 2, 3}, trov_part::closed_boundary);
  trov_part b = a;
  // A record read back keeps the largest index as stored (99 here).
  std::istringstream iss(header + bytes({0x81, 0x82, 0x83, 0xFF, 0x83, 0x81, 0x82, 0x83, 0x63, 0x80, 0x81, 0x81,
                                         0x83, 'e', 'y', 'e'}));
  vsl_b_istream is(&iss);
  b.b_read(is);
  ASSERT_TRUE(!!is);
  EXPECT_EQ(b.largest_index(), 99);
  // Equality holds although b's largest index is 99 and a's is 3, while a change to the jagged
  // flag alone breaks it.
  EXPECT_TRUE(a == b);
  b.set_jagged(0);
  EXPECT_FALSE(a == b);
}

TEST(trov_parts, reindex_and_point_subset)
{
  trov_parts parts;
  parts.parts().push_back(make_part("a", {4, 7, 4}, trov_part::open_boundary));
  parts.parts().push_back(make_part("b", {7, 9, -1}, trov_part::set_of_points));

  // The 42 already in subset must not survive. point_subset replaces the contents with the
  // distinct non-negative indices of all parts in ascending order: here 4, 7 and 9, from {4,7,4}
  // and {7,9,-1}.
  std::vector<unsigned> subset = {42};
  parts.point_subset(subset);
  EXPECT_EQ(subset, (std::vector<unsigned>{4, 7, 9}));
  EXPECT_EQ(parts.max_index(), 9);

  // Reindexing numbers each index by its position in that subset, so 4 becomes 0, 7 becomes 1 and
  // 9 becomes 2. Each part's largest index is then recomputed from its new list.
  parts.reindex();
  EXPECT_EQ(parts.part(0).indices(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(parts.part(1).indices(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(parts.part(0).largest_index(), 1);
  EXPECT_EQ(parts.part(1).largest_index(), 3);
}

TEST(trov_parts, reindex_of_parts_without_indices_only_sets_largest_index)
{
  trov_parts empty;
  // An empty list stays empty. Parts built by resize have no indices and end with largest index 0,
  // not the -1 a new part starts with.
  empty.reindex();
  EXPECT_EQ(empty.n_parts(), 0u);

  trov_parts parts;
  parts.parts().resize(2);
  parts.reindex();
  EXPECT_TRUE(parts.part(0).indices().empty());
  EXPECT_EQ(parts.part(0).largest_index(), 0);
  EXPECT_EQ(parts.part(1).largest_index(), 0);
}

TEST(trov_parts, point_subset_trims_spare_room)
{
  trov_parts parts;
  // 500 copies of one index collapse to a single entry, and the capacity bound checks that the
  // vector left behind does not keep room for all 500.
  parts.parts().push_back(make_part("many", std::vector<int>(500, 3), trov_part::set_of_points));
  std::vector<unsigned> subset;
  parts.point_subset(subset);
  EXPECT_EQ(subset, (std::vector<unsigned>{3}));
  EXPECT_LE(subset.capacity(), 101u);
}

TEST(trov_parts, set_single_part_keeps_the_first_part)
{
  trov_parts parts;
  // On an empty list, set_single_part creates one part with the default name and indices 0..n-1,
  // here 0, 1 and 2.
  EXPECT_TRUE(parts.set_single_part(3));
  ASSERT_EQ(parts.n_parts(), 1u);
  EXPECT_EQ(parts.part(0).name(), "Part0");
  EXPECT_EQ(parts.part(0).indices(), (std::vector<int>{0, 1, 2}));

  parts.parts().clear();
  parts.parts().push_back(make_part("outline", {9, 8}, trov_part::set_of_points, 0));
  parts.parts().push_back(make_part("other", {1}, trov_part::open_boundary));
  // With two parts only the first survives. Its name stays, its indices become 0 and 1, its form
  // becomes closed_boundary and its jagged flag is reset to 1.
  parts.set_single_part(2);
  ASSERT_EQ(parts.n_parts(), 1u);
  EXPECT_EQ(parts.part(0).name(), "outline");
  EXPECT_EQ(parts.part(0).indices(), (std::vector<int>{0, 1}));
  EXPECT_EQ(parts.part(0).form(), trov_part::closed_boundary);
  EXPECT_EQ(parts.part(0).jagged(), 1);
}

TEST(trov_parts, printed_blocks)
{
  trov_parts parts;
  parts.parts().push_back(make_part("left eye", {1, 2, 3}, trov_part::closed_boundary, 0));
  parts.parts().push_back(make_part("dots", {}, trov_part::set_of_points));
  std::ostringstream oss;
  // print_summary prints each part's block followed by two blank lines. A set_of_points block has
  // no point_density or curve line, and a jagged flag of 0 prints as smooth.
  parts.print_summary(oss);
  EXPECT_EQ(oss.str(),
            "part \"left eye\" {\n"
            "    indices(1,2,3)\n"
            "    form closed_boundary\n"
            "    point_density 1\n"
            "    smooth\n"
            "}\n"
            "\n"
            "\n"
            "part \"dots\" {\n"
            "    indices()\n"
            "    form set_of_points\n"
            "}\n"
            "\n"
            "\n");

  std::ostringstream one;
  // A single part streamed by operator<< ends its block with only one blank line, and jagged 1
  // prints as jagged.
  one << make_part("chin", {5}, trov_part::open_boundary);
  EXPECT_EQ(one.str(), "part \"chin\" {\n    indices(5)\n    form open_boundary\n    point_density 1\n    jagged\n}\n\n");

  std::ostringstream named;
  // A parts list streamed by operator<< prints only its class name and a colon, even when the list
  // is empty.
  named << trov_parts();
  EXPECT_EQ(named.str(), "trov_parts: \n");
}

TEST(trov_parts, record_bytes_written_by_hand)
{
  trov_parts parts;
  parts.parts().push_back(make_part("ab", {4, 7}, trov_part::open_boundary));
  // parts version 1; list version 2, count 1, form flag false; part version 1, index list
  // (version 2, count 2, int block: flag true, 2 bytes, 4, 7), largest 7, jagged 1, form 0,
  // name of 2 characters.
  const std::string expected =
    bytes({0x81, 0x82, 0x81, 0x00, 0x81, 0x82, 0x82, 0xFF, 0x82, 0x84, 0x87, 0x87, 0x81, 0x80, 0x82, 'a', 'b'});
  EXPECT_EQ(record_of(parts), expected);
  // An empty list is written as its version, the list version and a count of zero.
  EXPECT_EQ(record_of(trov_parts()), bytes({0x81, 0x82, 0x80}));

  std::istringstream iss(header + expected);
  vsl_b_istream is(&iss);
  trov_parts back;
  back.b_read(is);
  ASSERT_TRUE(!!is);
  // Reading the record back gives an equal list, and the stored largest index 7 is restored.
  EXPECT_TRUE(back == parts);
  EXPECT_EQ(back.part(0).largest_index(), 7);
}

TEST(trov_parts, round_trip_of_several_parts)
{
  trov_parts parts;
  parts.parts().push_back(make_part("one", {0, 1, 2, 3}, trov_part::closed_boundary, 0));
  parts.parts().push_back(make_part("two", {}, trov_part::set_of_points));
  parts.parts().push_back(make_part("three with blanks", {-1, 300, 70000}, trov_part::open_boundary));
  std::istringstream iss(header + record_of(parts));
  vsl_b_istream is(&iss);
  trov_parts back;
  // back starts with seven parts, so the test shows that reading replaces the list rather than
  // appending to it. The parts cover a closed, an empty and an open part, negative and multi-byte
  // indices, and a name with blanks.
  back.parts().resize(7);
  vsl_b_read(is, back);
  ASSERT_TRUE(!!is);
  EXPECT_TRUE(back == parts);
}

TEST(trov_parts, version_1_list_is_read)
{
  // parts version 1; list version 1, count 1, the part record with no form flag.
  const std::string rec = bytes({0x81, 0x81, 0x81, 0x81, 0x82, 0x80, 0x80, 0x81, 0x82, 0x80});
  std::istringstream iss(header + rec);
  vsl_b_istream is(&iss);
  trov_parts back;
  // Standard error is captured only to keep the run quiet; the test checks the parts, not any
  // message.
  testing::internal::CaptureStderr();
  back.b_read(is);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(!!is);
  ASSERT_EQ(back.n_parts(), 1u);
  EXPECT_TRUE(back.part(0).indices().empty());
  // The older list layout still reads: the part comes back with no indices, form set_of_points and
  // an empty name.
  EXPECT_EQ(back.part(0).form(), trov_part::set_of_points);
  EXPECT_EQ(back.part(0).name(), "");
}

TEST(trov_parts, damaged_records_leave_the_list_as_it_was)
{
  trov_parts original;
  original.parts().push_back(make_part("kept", {1, 2}, trov_part::open_boundary));

  struct bad_case
  {
    const char* what;
    std::string rec;
    const char* message;
  };
  // Each record fails at a different point. For every case the list must stay equal to original,
  // the stream must be failed, and the error stream must contain the given text.
  const std::vector<bad_case> cases = {
    {"list version 3", bytes({0x81, 0x83, 0x81}), "Unknown version number 3"},
    {"form flag true", bytes({0x81, 0x82, 0x81, 0xFF}), "vsl_block_binary_read"},
    {"count beyond the data", bytes({0x81, 0x82, 0x00, 0x00, 0x00, 0x00, 0x81, 0x00, 0x81}),
     "more than the stream holds"},
    {"truncated part", bytes({0x81, 0x82, 0x81, 0x00, 0x81, 0x82, 0x80, 0x81, 0x81}), ""},
    {"unknown form code", bytes({0x81, 0x82, 0x81, 0x00, 0x81, 0x82, 0x80, 0x80, 0x81, 0x87, 0x80}),
     "Unknown form code 7"},
  };
  for (const bad_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    trov_parts parts = original;
    std::istringstream iss(header + c.rec);
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    parts.b_read(is);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(!!is);
    EXPECT_TRUE(parts == original);
    // For the truncated part the expected text is empty, and find of an empty string returns 0, so
    // that case checks only the failed stream and the unchanged list.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(trov_parts, unknown_versions_are_reported_and_leave_the_parts)
{
  trov_parts original;
  original.parts().push_back(make_part("kept", {1, 2}, trov_part::open_boundary));
  trov_parts parts = original;
  trov_part part = original.parts()[0];
  const trov_part part_before = part;
  // Both readers get the same two bytes, the first a version neither accepts. Each reader must
  // print exactly its message and set badbit on the underlying stream.
  const struct
  {
    std::function<void(vsl_b_istream&)> read;
    const char* message;
  } cases[] = {
      {[&](vsl_b_istream& is) { parts.b_read(is); }, "trov_parts::b_read() Unexpected version number 2\n"},
      {[&](vsl_b_istream& is) { part.b_read(is); }, "trov_part::b_read() Unexpected version number 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::istringstream iss(header + bytes({0x82, 0x80}));
    vsl_b_istream is(&iss);
    testing::internal::CaptureStderr();
    c.read(is);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_TRUE(is.is().bad());
  }
  // Neither failed read changed the list or the part.
  EXPECT_TRUE(parts == original);
  EXPECT_TRUE(part == part_before);
}
