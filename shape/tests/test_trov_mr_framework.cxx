// Points pyramids, the same-points pyramid builder and the multi-resolution model base: ownership
// of the three framework objects, the link from the level changer to the points-pyramid builder,
// records written by hand, and reading and writing files.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_pyramid.h>
#include <fenk_image_pyramid_builder.h>

#include "../trov_ami_level_changer.h"
#include "../trov_app_model_base.h"
#include "../trov_mr_app_model_base.h"
#include "../trov_mram_builder_base.h"
#include "../trov_points_pyramid.h"
#include "../trov_points_pyramid_builder.h"
#include "../trov_same_points_pyramid_builder.h"
#include "trov_test_util.h"

namespace
{
// A 2-d point set that counts the objects alive, to show what a pyramid deletes.
class counted_points : public trov_points_2d
{
 public:
  // Shared by every test in this file. Each test checks that it is back to zero once its pyramids
  // leave scope, so a level deleted twice or never deleted shows up as a count other than zero.
  static int alive;
  counted_points() { ++alive; }
  // The copy constructor counts too, so clones made by clone() below are included in the count.
  counted_points(const counted_points& p) : trov_points_2d(p) { ++alive; }
  ~counted_points() override { --alive; }
  std::string is_a() const override { return "counted_points"; }
  // Clones keep the counted class, so objects a pyramid clones from a prototype are counted as
  // well.
  trov_points* clone() const override { return new counted_points(*this); }
};
int counted_points::alive = 0;

// Builds a temporary counted_points from (x, y) pairs. The returned object is itself counted while
// it lives, so counts checked after a build see only the objects the pyramid kept.
counted_points counted(std::initializer_list<std::pair<double, double>> pts)
{
  counted_points p;
  p.set(trov_pts2(pts).vector());
  return p;
}

// ---------------------------------------------------------------------------------------------
// Points pyramids

TEST(points_pyramid, built_by_the_same_points_builder_shares_one_object)
{
  {
    trov_points_pyramid pyr;
    trov_same_points_pyramid_builder builder;
    // The builder's default of five levels (checked at 192) gives five levels. The given points
    // are cloned once, and every level refers to that one clone.
    builder.build(pyr, counted({{1, 2}, {3, 4}}));
    ASSERT_EQ(5, pyr.n_levels());
    EXPECT_TRUE(pyr.shared());
    for (int L = 1; L < 5; ++L)
      EXPECT_EQ(&pyr.points(0), &pyr.points(L));
    // The vector holds all x values and then all y values: the pairs {1,2},{3,4} give {1,3,2,4}.
    EXPECT_EQ(trov_vec({1, 3, 2, 4}), pyr.points(4).vector());
    // The temporary from counted() is gone by now, so the one live object is the pyramid's clone.
    // A count of 1 shows the shared object was not cloned once per level.
    EXPECT_EQ(1, counted_points::alive); // one clone, owned once

    // Building again replaces the levels.
    builder.set_n_levels(2);
    // Rebuilding deletes the previous shared clone, so the count stays at 1 instead of rising to
    // 2.
    builder.build(pyr, counted({{5, 6}}));
    EXPECT_EQ(2, pyr.n_levels());
    EXPECT_EQ(1, counted_points::alive);
  }
  // The pyramid's destructor deleted its one shared object exactly once, not once for each of the
  // two levels.
  EXPECT_EQ(0, counted_points::alive);
}

TEST(points_pyramid, copies_keep_sharing)
{
  {
    trov_points_pyramid shared;
    trov_same_points_pyramid_builder().build(shared, counted({{1, 2}}));
    // Copying a shared pyramid clones its object once and points every level of the copy at that
    // clone. The count therefore goes from 1 to 2.
    trov_points_pyramid copy(shared);
    EXPECT_TRUE(copy.shared());
    EXPECT_NE(&shared.points(0), &copy.points(0));
    EXPECT_EQ(&copy.points(0), &copy.points(4));
    EXPECT_EQ(2, counted_points::alive);

    trov_points_pyramid separate;
    // set_levels takes ownership of the raw pointers. Each new object copies a temporary that dies
    // at the end of the statement, so two objects stay alive.
    separate.set_levels({new counted_points(counted({{1, 1}})), new counted_points(counted({{2, 2}}))});
    EXPECT_FALSE(separate.shared());
    // Assigning from an unshared pyramid clones each level on its own. The copy's earlier shared
    // object is deleted.
    copy = separate;
    EXPECT_FALSE(copy.shared());
    EXPECT_NE(&copy.points(0), &copy.points(1));
    EXPECT_NE(&separate.points(1), &copy.points(1));
    EXPECT_EQ(trov_vec({2, 2}), copy.points(1).vector());
    const auto& same_copy = copy;
    copy = same_copy;  // to itself
    EXPECT_EQ(2, copy.n_levels());
    // One object for shared, two for separate and two for copy. Assigning copy to itself neither
    // freed nor duplicated its levels.
    EXPECT_EQ(1 + 2 + 2, counted_points::alive);
  }
  EXPECT_EQ(0, counted_points::alive);
}

TEST(points_pyramid, set_levels_decides_sharing_and_owns_each_object_once)
{
  {
    trov_points_pyramid pyr;
    counted_points* a = new counted_points;
    // The same pointer on every level makes the pyramid shared, and it owns that object once.
    pyr.set_levels({a, a, a});
    EXPECT_TRUE(pyr.shared());
    // Replacing the levels deletes a only once, although it filled three levels.
    pyr.set_levels({new counted_points, new counted_points, new counted_points});
    EXPECT_FALSE(pyr.shared());
    EXPECT_EQ(3, counted_points::alive);
    // An object repeated among others is still deleted only once.
    counted_points* b = new counted_points;
    // The levels are not all the same pointer, so the pyramid is not shared. The three previous
    // objects are gone, and b plus the new object leave 2 alive.
    pyr.set_levels({b, b, new counted_points});
    EXPECT_FALSE(pyr.shared());
    EXPECT_EQ(2, counted_points::alive);
    // An empty level list counts as shared, and both remaining objects are deleted here.
    pyr.set_levels({});
    EXPECT_TRUE(pyr.shared());
    EXPECT_EQ(0, pyr.n_levels());
  }
  EXPECT_EQ(0, counted_points::alive);
}

TEST(points_pyramid, resize_keeps_levels_of_the_prototype_class)
{
  {
    const counted_points proto = counted({{7, 8}});
    trov_points_pyramid pyr;
    counted_points* a = new counted_points;
    pyr.set_levels({a, a, a});
    // Same size, and level 0 already has the prototype's class. The existing objects and the
    // sharing are kept, so a is still on level 2.
    pyr.resize(3, proto);
    EXPECT_TRUE(pyr.shared());
    EXPECT_EQ(a, &pyr.points(2));

    // A new level count replaces the levels with separate clones of the prototype. Every level
    // then carries the prototype's values (7, 8).
    pyr.resize(2, proto);
    EXPECT_FALSE(pyr.shared());
    ASSERT_EQ(2, pyr.n_levels());
    EXPECT_NE(&pyr.points(0), &pyr.points(1));
    EXPECT_EQ(trov_vec({7, 8}), pyr.points(1).vector());

    // Another class on level 0 is replaced even with the same number of levels.
    trov_points_2d plain;
    // A level-0 class that differs from the prototype (checked by is_a()) forces new clones even
    // at the same size. The counted levels are deleted, and only proto stays alive.
    pyr.resize(2, plain);
    EXPECT_EQ("trov_points_2d", pyr.points(0).is_a());
    EXPECT_EQ(1, counted_points::alive); // the prototype only

    // Resizing to zero empties the pyramid but leaves the shared flag as it was.
    pyr.resize(0, plain);
    EXPECT_EQ(0, pyr.n_levels());
    EXPECT_FALSE(pyr.shared()); // keeps its value
  }
  EXPECT_EQ(0, counted_points::alive);
}

TEST(points_pyramid, print)
{
  trov_points_pyramid pyr;
  std::ostringstream empty;
  empty << pyr;
  EXPECT_EQ("Levels: none\n", empty.str());

  trov_same_points_pyramid_builder builder;
  builder.set_n_levels(2);
  const trov_points_2d pts = trov_pts2({{1, 2}});
  builder.build(pyr, pts);
  std::ostringstream points_line;
  // The expected line per level is built from the points' own pointer output, so the check does
  // not depend on how points print.
  points_line << static_cast<const trov_points*>(&pts);
  std::ostringstream oss;
  // The pointer form prints the same text as the object form. A null pyramid pointer prints NULL.
  oss << &pyr;
  EXPECT_EQ("Levels: 0 .. 1\nPoints at level 0 : " + points_line.str() + "\nPoints at level 1 : " +
              points_line.str() + "\n",
            oss.str());
  std::ostringstream null;
  null << static_cast<const trov_points_pyramid*>(nullptr);
  EXPECT_EQ("NULL", null.str());
}

// ---------------------------------------------------------------------------------------------
// The same-points builder

class points_pyramid_builder_test : public ::testing::Test
{
 protected:
  // Runs once before the suite. Registering the builder lets vsl_b_read into a base-class pointer
  // create a trov_same_points_pyramid_builder from its stored name.
  static void SetUpTestSuite() { vsl_add_to_binary_loader(trov_same_points_pyramid_builder()); }
};

TEST_F(points_pyramid_builder_test, carries_coordinates_between_levels_unchanged)
{
  const trov_same_points_pyramid_builder builder;
  EXPECT_EQ(5, builder.n_levels());
  EXPECT_TRUE(builder.same_on_all_levels());
  const trov_points_2d in = trov_pts2({{1, 2}, {3, 4}, {5, 6}});
  trov_points_2d out = trov_pts2({{9, 9}});
  // out is replaced wholly: its single (9, 9) point is gone and it takes all three points of in.
  builder.coarser_points(out, in, 0);
  EXPECT_EQ(3, out.n_points());
  EXPECT_EQ(in.vector(), out.vector());
  trov_points_2d finer;
  // A level beyond n_levels() is still accepted, and the points come back unchanged.
  builder.finer_points(finer, in, 7);
  EXPECT_EQ(in.vector(), finer.vector());
}

TEST_F(points_pyramid_builder_test, prints)
{
  trov_same_points_pyramid_builder builder;
  builder.set_n_levels(4);
  std::ostringstream summary, by_ref, null;
  // print_summary writes only the level count. The reference form at 211 puts is_a() and ": "
  // before it.
  builder.print_summary(summary);
  EXPECT_EQ("N.Levels: 4", summary.str());
  by_ref << static_cast<const trov_points_pyramid_builder&>(builder);
  EXPECT_EQ("trov_same_points_pyramid_builder: N.Levels: 4", by_ref.str());
  null << static_cast<const trov_points_pyramid_builder*>(nullptr);
  EXPECT_EQ("No trov_points_pyramid_builder defined.", null.str());
}

TEST_F(points_pyramid_builder_test, record_bytes_and_pointer_round_trip)
{
  trov_same_points_pyramid_builder builder;
  builder.set_n_levels(4);
  // The builder's own record is its version followed by its level count, one byte each here.
  EXPECT_EQ(std::string("\x81\x84", 2), trov_record_bytes([&](vsl_b_ostream& os) { builder.b_write(os); }));

  const std::string name = "trov_same_points_pyramid_builder";
  // The pointer form writes the class name first, then the record. The name's length fits in the
  // one byte shown because the name has 32 characters.
  const std::string ptr_bytes = std::string(1, char(0x80 | name.size())) + name + "\x81\x84";
  const trov_points_pyramid_builder* p = &builder;
  EXPECT_EQ(ptr_bytes, trov_record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, p); }));

  std::istringstream iss(trov_stream_with(ptr_bytes));
  vsl_b_istream bis(&iss);
  trov_points_pyramid_builder* read = nullptr;
  // The loader matches the stored name, creates a new builder and reads its record into it. The
  // caller owns the result and deletes it at 236.
  vsl_b_read(bis, read);
  ASSERT_TRUE(bis.is().good());
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(name, read->is_a());
  EXPECT_EQ(4, read->n_levels());
  delete read;
}

TEST_F(points_pyramid_builder_test, stored_level_count_out_of_range_is_refused)
{
  // Both a negative count and 1025 must be refused when read.
  for (int n : {-1, 1025})
  {
    trov_same_points_pyramid_builder stored;
    // set_n_levels does not check the value, so a record with an out-of-range count can be
    // written.
    stored.set_n_levels(n);
    std::istringstream iss(trov_stream_with(trov_record_bytes([&](vsl_b_ostream& os) { stored.b_write(os); })));
    vsl_b_istream bis(&iss);
    trov_same_points_pyramid_builder builder;
    builder.set_n_levels(3);
    ::testing::internal::CaptureStderr();
    // On a refused count, b_read prints an I/O error to stderr and puts the stream in its failed
    // state. The builder keeps the 3 levels it had.
    builder.b_read(bis);
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(
                                   "I/O ERROR: trov_same_points_pyramid_builder::b_read(vsl_b_istream&)"));
    EXPECT_TRUE(!bis);
    EXPECT_EQ(3, builder.n_levels());
  }
}

TEST_F(points_pyramid_builder_test, unknown_version_is_reported_and_leaves_the_builder)
{
  trov_same_points_pyramid_builder builder;
  builder.set_n_levels(3);
  bool bad = false;
  // The version is checked first. Version 2 is reported with this message, and the following count
  // is not applied, so the builder keeps 3 levels.
  EXPECT_EQ(trov_read_reporting("\x82\x84", [&](vsl_b_istream& is) { builder.b_read(is); }, bad),
            "trov_same_points_pyramid_builder::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  EXPECT_EQ(3, builder.n_levels());
}

// ---------------------------------------------------------------------------------------------
// The multi-resolution base, through small stand-ins for a model and a level changer.

class test_changer : public trov_ami_level_changer
{
 public:
  void set_allow_mean_changes(bool) override {}
  // Stores the pointer without owning it. The owning model sets it and keeps it pointing at its
  // own builder.
  void setPointsPyrBuilder(const trov_points_pyramid_builder* b) override { builder_ = b; }
  const trov_points_pyramid_builder* pointsPyrBuilder() const override { return builder_; }
  void change_level(trov_app_model_instance_base&, int, const trov_app_model_instance_base&, int,
                    const fenk_image_pyramid&) const override
  {
  }
  std::string is_a() const override { return "test_changer"; }
  trov_ami_level_changer* clone() const override { return new test_changer(*this); }
  void print_summary(std::ostream& os) const override { os << "tag " << tag; }
  void b_write(vsl_b_ostream& bfs) const override { vsl_b_write(bfs, tag); }
  void b_read(vsl_b_istream& bfs) override
  {
    // The record holds only the tag, so reading drops the link. The owning model has to link the
    // changer again, which the test at 427 checks.
    builder_ = nullptr;
    vsl_b_read(bfs, tag);
  }
  // The tag is the whole record. It lets tests tell which changer object a model holds after
  // copies and reads.
  int tag = 0;

 private:
  const trov_points_pyramid_builder* builder_ = nullptr;
};

class test_mr_model : public trov_mr_app_model_base
{
 public:
  test_mr_model() = default;
  // Any call to level() aborts the test process.
  trov_app_model_base& level(int) override { std::abort(); }
  const trov_app_model_base& level(int) const override { std::abort(); }
  int min_level() const override { return 0; }
  // With min_level 0 and max_level 4, n_levels() is 5 (checked at 366).
  int max_level() const override { return 4; }
  std::string is_a() const override { return "test_mr_model"; }
  trov_mr_app_model_base* clone() const override { return new test_mr_model(*this); }
  const trov_points_pyramid_builder* held_builder() const
  {
    // Turns the accessor, which aborts on a missing builder, into a null check so that tests can
    // compare addresses.
    return has_points_pyr_builder() ? &pointsPyrBuilder() : nullptr;
  }
  const test_changer* changer() const
  {
    // The cast gives access to tag. It yields null when the model holds no changer.
    return has_level_changer() ? dynamic_cast<const test_changer*>(&levelChanger()) : nullptr;
  }
};

class mr_base_test : public ::testing::Test
{
 protected:
  static void SetUpTestSuite()
  {
    // Registers each class the model's record may name, so reading the pointers can create them.
    vsl_add_to_binary_loader(trov_same_points_pyramid_builder());
    vsl_add_to_binary_loader(test_changer());
    vsl_add_to_binary_loader(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  }

  static trov_same_points_pyramid_builder builder(int n)
  {
    trov_same_points_pyramid_builder b;
    b.set_n_levels(n);
    return b;
  }
  static test_changer changer(int tag)
  {
    test_changer c;
    c.tag = tag;
    return c;
  }
};

TEST_F(mr_base_test, setters_clone_and_link_the_changer_to_the_builder)
{
  test_mr_model m;
  const trov_same_points_pyramid_builder b3 = builder(3);
  // The setter stores a clone. The model owns the clone, not b3.
  m.setPointsPyrBuilder(b3);
  const test_changer c = changer(7);
  // A changer set after a builder exists is cloned and its clone is linked to the model's builder
  // clone.
  m.setLevelChanger(c);
  ASSERT_NE(nullptr, m.changer());
  EXPECT_NE(&c, m.changer());
  EXPECT_NE(&b3, m.held_builder());
  // The changer points at the model's own clone of the builder, not at b3.
  EXPECT_EQ(m.held_builder(), m.changer()->pointsPyrBuilder());

  const trov_points_pyramid_builder* old = m.held_builder();
  // Replacing the builder links the changer again, so it never keeps pointing at the replaced
  // builder.
  m.setPointsPyrBuilder(builder(4));
  EXPECT_NE(old, m.held_builder());
  EXPECT_EQ(4, m.pointsPyrBuilder().n_levels());
  EXPECT_EQ(m.held_builder(), m.changer()->pointsPyrBuilder());
  // Only the model's clone of the changer was linked; the object passed in never was.
  EXPECT_EQ(nullptr, c.pointsPyrBuilder()); // what the caller passed is untouched

  // A changer set before any builder stays unlinked until one comes.
  test_mr_model n;
  n.setLevelChanger(c);
  EXPECT_EQ(nullptr, n.changer()->pointsPyrBuilder());
  n.setPointsPyrBuilder(b3);
  EXPECT_EQ(n.held_builder(), n.changer()->pointsPyrBuilder());
  // n_levels() is max_level - min_level + 1 = 4 - 0 + 1 = 5, whatever the builder's own count of
  // 3.
  EXPECT_EQ(5, n.n_levels());
}

TEST_F(mr_base_test, copies_hold_their_own_linked_clones)
{
  test_mr_model m;
  m.setImagePyrBuilder(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  m.setPointsPyrBuilder(builder(3));
  m.setLevelChanger(changer(7));

  // The copy clones all three objects and links its changer to its own builder clone, not to m's.
  test_mr_model copy(m);
  EXPECT_NE(&m.imagePyrBuilder(), &copy.imagePyrBuilder());
  EXPECT_NE(m.held_builder(), copy.held_builder());
  EXPECT_NE(m.changer(), copy.changer());
  EXPECT_EQ(7, copy.changer()->tag);
  EXPECT_EQ(copy.held_builder(), copy.changer()->pointsPyrBuilder());
  EXPECT_EQ(m.held_builder(), m.changer()->pointsPyrBuilder());

  // clone() goes through test_mr_model's copy constructor, so the clone is linked the same way.
  std::unique_ptr<trov_mr_app_model_base> cl(m.clone());
  auto* tc = static_cast<test_mr_model*>(cl.get());
  EXPECT_EQ(tc->held_builder(), tc->changer()->pointsPyrBuilder());

  test_mr_model assigned;
  assigned.setLevelChanger(changer(1));
  // The earlier changer (tag 1) is replaced by a clone of m's changer (tag 7), and that clone is
  // linked to assigned's new builder.
  assigned = m;
  EXPECT_EQ(assigned.held_builder(), assigned.changer()->pointsPyrBuilder());
  EXPECT_EQ(7, assigned.changer()->tag);
  const auto& same_assigned = assigned;
  // Assigning to itself must keep the changer linked to the builder the model still owns.
  assigned = same_assigned;  // to itself
  EXPECT_EQ(assigned.held_builder(), assigned.changer()->pointsPyrBuilder());

  test_mr_model empty;
  // Assigning an empty model clears all three objects.
  assigned = empty;
  EXPECT_FALSE(assigned.has_image_pyr_builder());
  EXPECT_FALSE(assigned.has_points_pyr_builder());
  EXPECT_FALSE(assigned.has_level_changer());
}

TEST_F(mr_base_test, record_bytes_and_reading_relinks)
{
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> ipb;
  const std::string ipb_record = trov_record_bytes([&](vsl_b_ostream& os) { ipb.b_write(os); });
  // The record is the version, then each object as a named pointer record: the image builder's
  // name and record, the points builder's name with version and 3 levels, and the changer's name
  // with tag 7.
  const std::string expected = std::string("\x81") + trov_string_bytes(ipb.is_a()) + ipb_record +
                               trov_string_bytes("trov_same_points_pyramid_builder") + "\x81\x83" +
                               trov_string_bytes("test_changer") + "\x87";

  test_mr_model m;
  m.setImagePyrBuilder(ipb);
  m.setPointsPyrBuilder(builder(3));
  m.setLevelChanger(changer(7));
  EXPECT_EQ(expected, trov_record_bytes([&](vsl_b_ostream& os) { m.b_write(os); }));

  std::istringstream iss(trov_stream_with(expected));
  vsl_b_istream bis(&iss);
  test_mr_model r;
  // The changer r holds before the read (tag 1) must be replaced by the one read.
  r.setLevelChanger(changer(1));
  // The read goes through the base class. Afterwards the changer, which dropped its link in
  // b_read, is linked to the newly read builder.
  vsl_b_read(bis, static_cast<trov_mr_app_model_base&>(r));
  ASSERT_FALSE(!bis);
  EXPECT_EQ(ipb.is_a(), r.imagePyrBuilder().is_a());
  EXPECT_EQ(3, r.pointsPyrBuilder().n_levels());
  EXPECT_EQ(7, r.changer()->tag);
  EXPECT_EQ(r.held_builder(), r.changer()->pointsPyrBuilder());
}

TEST_F(mr_base_test, null_record_reads_back_empty)
{
  const std::string null = trov_string_bytes("VSL_NULL_PTR");
  // An empty model writes its version and then a null pointer record, the string VSL_NULL_PTR, for
  // each of the three objects.
  const std::string bytes = "\x81" + null + null + null;
  test_mr_model empty;
  EXPECT_EQ(bytes, trov_record_bytes([&](vsl_b_ostream& os) { empty.b_write(os); }));

  test_mr_model r;
  r.setImagePyrBuilder(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  r.setPointsPyrBuilder(builder(3));
  r.setLevelChanger(changer(2));
  std::istringstream iss(trov_stream_with(bytes));
  vsl_b_istream bis(&iss);
  // Null records clear the objects r held before the read.
  r.b_read(bis);
  ASSERT_FALSE(!bis);
  EXPECT_FALSE(r.has_image_pyr_builder());
  EXPECT_FALSE(r.has_points_pyr_builder());
  EXPECT_FALSE(r.has_level_changer());
  // Without a builder the accessor aborts with this message. EXPECT_DEATH checks this in a child
  // process.
  EXPECT_DEATH(r.pointsPyrBuilder(), "trov_mr_app_model_base::pointsPyrBuilder\\(\\) No builder specified\\.");
}

TEST_F(mr_base_test, damaged_record_leaves_the_model_as_it_was)
{
  const std::string null = trov_string_bytes("VSL_NULL_PTR");
  const std::string good_builder = trov_string_bytes("trov_same_points_pyramid_builder") + "\x81\x82";
  // Each record fails only after a well-formed points builder has been read. A model that is left
  // unchanged therefore shows that a partial read is not kept.
  const std::vector<std::string> damaged = {
    "\x81" + null + good_builder + trov_string_bytes("no_such_changer"), // unknown class
    "\x81" + null + good_builder,                                  // truncated
    "\x81" + null + trov_string_bytes("trov_same_points_pyramid_builder") + "\x81\x7f\x7f\x7f\x7f\x7f\x01", // bad int
  };
  for (const std::string& bytes : damaged)
  {
    test_mr_model r;
    r.setPointsPyrBuilder(builder(3));
    r.setLevelChanger(changer(5));
    const trov_points_pyramid_builder* held = r.held_builder();
    std::istringstream iss(trov_stream_with(bytes));
    vsl_b_istream bis(&iss);
    ::testing::internal::CaptureStderr();
    // Whatever the failure, the model keeps the very same builder object, its changer and the link
    // between them.
    r.b_read(bis);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!bis);
    EXPECT_EQ(held, r.held_builder());
    EXPECT_EQ(3, r.pointsPyrBuilder().n_levels());
    EXPECT_EQ(5, r.changer()->tag);
    EXPECT_EQ(held, r.changer()->pointsPyrBuilder());
  }
}

TEST_F(mr_base_test, unknown_version_is_reported_and_leaves_the_three_objects)
{
  test_mr_model r;
  r.setPointsPyrBuilder(builder(3));
  r.setLevelChanger(changer(5));
  const trov_points_pyramid_builder* held = r.held_builder();
  bool bad = false;
  // A version of 2 is refused before any object is read, so the held builder and changer stay as
  // they were.
  EXPECT_EQ(trov_read_reporting("\x82", [&](vsl_b_istream& is) { r.b_read(is); }, bad),
            "trov_mr_app_model_base::b_read() Unexpected version number 2\n");
  EXPECT_TRUE(bad);
  EXPECT_EQ(held, r.held_builder());
  EXPECT_EQ(5, r.changer()->tag);
}

TEST_F(mr_base_test, missing_objects_abort)
{
  test_mr_model m;
  // Each accessor aborts with its own message when its object is missing. The const levelChanger
  // at 500 does the same.
  EXPECT_DEATH(m.imagePyrBuilder(), "trov_mr_app_model_base::imagePyrBuilder\\(\\) No builder specified\\.");
  EXPECT_DEATH(m.pointsPyrBuilder(), "trov_mr_app_model_base::pointsPyrBuilder\\(\\) No builder specified\\.");
  EXPECT_DEATH(m.levelChanger(), "trov_mr_app_model_base::levelChanger\\(\\) No level changer specified\\.");
  const test_mr_model& cm = m;
  EXPECT_DEATH(cm.levelChanger(), "trov_mr_app_model_base::levelChanger\\(\\) No level changer specified\\.");
}

TEST_F(mr_base_test, prints_the_three_objects)
{
  test_mr_model m;
  std::ostringstream empty;
  // Prints is_a() and ": ", then one indented line per object, with "No ... defined." for a
  // missing one. No newline follows the last line.
  empty << static_cast<const trov_mr_app_model_base&>(m);
  EXPECT_EQ("test_mr_model: \n  No fenk_image_pyramid_builder defined.\n  No trov_points_pyramid_builder defined.\n"
            "  No trov_ami_level_changer defined.",
            empty.str());

  m.setPointsPyrBuilder(builder(3));
  m.setLevelChanger(changer(9));
  std::ostringstream full;
  // The pointer form prints the same as the reference form.
  full << static_cast<const trov_mr_app_model_base*>(&m);
  EXPECT_EQ("test_mr_model: \n  No fenk_image_pyramid_builder defined.\n"
            "  trov_same_points_pyramid_builder: N.Levels: 3\n  test_changer: tag 9",
            full.str());

  std::ostringstream nulls;
  // A null pointer of each of the three base types prints its own "No ... defined." text.
  nulls << static_cast<const trov_mr_app_model_base*>(nullptr) << '|'
        << static_cast<const trov_mram_builder_base*>(nullptr) << '|'
        << static_cast<const trov_ami_level_changer*>(nullptr);
  EXPECT_EQ("No trov_mr_app_model_base defined.|No trov_mram_builder_base defined.|No trov_ami_level_changer defined.",
            nulls.str());
}

TEST_F(mr_base_test, files_round_trip_and_failures_report_false)
{
  test_mr_model m;
  m.setImagePyrBuilder(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  m.setPointsPyrBuilder(builder(3));
  m.setLevelChanger(changer(7));
  const std::string path = std::string(ORVANE_TEST_TMP_DIR) + "/mr_base.bin";
  // write_to_file reports success as a bool.
  ASSERT_TRUE(m.write_to_file(path));

  test_mr_model r;
  ASSERT_TRUE(r.read_from_file(path));
  EXPECT_EQ(3, r.pointsPyrBuilder().n_levels());
  EXPECT_EQ(7, r.changer()->tag);
  EXPECT_EQ(r.held_builder(), r.changer()->pointsPyrBuilder());

  const std::string missing = std::string(ORVANE_TEST_TMP_DIR) + "/no_such_dir/mr_base.bin";
  // A path inside a directory that does not exist cannot be opened. Both calls return false
  // instead of aborting.
  EXPECT_FALSE(m.write_to_file(missing));
  EXPECT_FALSE(r.read_from_file(missing));

  // A truncated file opens but fails to read: false, and the model stays as it was.
  std::ifstream ifs(path.c_str(), std::ios::binary);
  // Reads the whole written file into a string.
  std::string bytes((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
  const std::string cut = std::string(ORVANE_TEST_TMP_DIR) + "/mr_base_cut.bin";
  // Drops the last byte. The temporary ofstream is closed at the end of the statement, before the
  // file is read.
  std::ofstream(cut.c_str(), std::ios::binary) << bytes.substr(0, bytes.size() - 1);
  test_mr_model t;
  t.setLevelChanger(changer(4));
  // The builder comes before the cut in the record, yet t gets none. Its changer keeps tag 4, so
  // nothing from the failed read is kept.
  EXPECT_FALSE(t.read_from_file(cut));
  EXPECT_EQ(4, t.changer()->tag);
  EXPECT_FALSE(t.has_points_pyr_builder());
}
} // namespace
