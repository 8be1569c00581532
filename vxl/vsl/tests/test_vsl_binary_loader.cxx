// Polymorphic pointer records through vsl_binary_loader.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_vector_io.h>

#include "vsl_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
// Counts loader_test_base objects alive at once. Both constructors increment it and the destructor
// decrements it, so a test can compare it before and after a read to prove how many objects were
// created or deleted.
int live_objects = 0;
} // namespace

// A small family: the base and two concrete classes. `tag` is copied by clone but not stored, so it
// shows which prototype an object was cloned from.
class loader_test_base
{
 public:
  loader_test_base() { ++live_objects; }
  // The copy constructor copies tag as well as value. A clone therefore carries its prototype's
  // tag, while b_read only restores value, so tag shows which prototype a loaded object came from.
  loader_test_base(const loader_test_base& b) : value(b.value), tag(b.tag) { ++live_objects; }
  virtual ~loader_test_base() { --live_objects; }
  virtual std::string is_a() const = 0;
  virtual loader_test_base* clone() const = 0;
  // The base record holds only value. loader_test_b chains to these before handling extra, so the
  // base fields always come first in its record and are read back in the same order.
  virtual void b_write(vsl_b_ostream& os) const { vsl_b_write(os, value); }
  virtual void b_read(vsl_b_istream& is) { vsl_b_read(is, value); }
  int value = 0;
  int tag = 0;
};

class loader_test_a : public loader_test_base
{
 public:
  std::string is_a() const override { return "loader_test_a"; }
  // The loader makes a new object by cloning the prototype whose is_a() matches the stored name,
  // then fills its fields through b_read.
  loader_test_base* clone() const override { return new loader_test_a(*this); }
};

class loader_test_b : public loader_test_base
{
 public:
  std::string is_a() const override { return "loader_test_b"; }
  loader_test_base* clone() const override { return new loader_test_b(*this); }
  void b_write(vsl_b_ostream& os) const override
  {
    loader_test_base::b_write(os);
    vsl_b_write(os, extra);
  }
  void b_read(vsl_b_istream& is) override
  {
    loader_test_base::b_read(is);
    vsl_b_read(is, extra);
  }
  std::string extra;
};

void vsl_add_to_binary_loader(const loader_test_base& b) { vsl_binary_loader<loader_test_base>::instance().add(b); }
// These pointer overloads route through the polymorphic writer and the loader's load_object. That
// is what lets the generic vector I/O write and read std::vector<loader_test_base*> further down.
void vsl_b_write(vsl_b_ostream& os, const loader_test_base* b) { vsl_b_write_polymorphic(os, b); }
void vsl_b_read(vsl_b_istream& is, loader_test_base*& b)
{
  vsl_binary_loader<loader_test_base>::instance().load_object(is, b);
}
VSL_BINARY_LOADER_INSTANTIATE(loader_test_base);

namespace
{
// Each test starts with the loader holding one prototype of each class.
class vsl_loader : public testing::Test
{
 protected:
  void SetUp() override
  {
    // Clearing first leaves exactly the two prototypes added here, whatever an earlier test
    // registered. TearDown clears again so no prototype outlives the fixture.
    vsl_delete_all_loaders();
    vsl_add_to_binary_loader(loader_test_a());
    vsl_add_to_binary_loader(loader_test_b());
  }
  void TearDown() override { vsl_delete_all_loaders(); }
};
} // namespace

TEST_F(vsl_loader, loader_name)
{
  EXPECT_EQ(vsl_binary_loader<loader_test_base>::instance().is_a(), "vsl_binary_loader<loader_test_base>");
  // Two entries, one per class added in SetUp.
  EXPECT_EQ(vsl_binary_loader<loader_test_base>::instance().object().size(), 2u);
}

TEST_F(vsl_loader, pointer_record_bytes)
{
  loader_test_a a;
  a.value = 5;
  // The expected bytes are the record of a class name followed by the object's own fields. The
  // null pointer gets a name record of its own, the same one failed_stream_leaves_pointer_alone
  // writes by hand.
  EXPECT_EQ(hex(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const loader_test_base*>(&a)); })),
            "8D 6C 6F 61 64 65 72 5F 74 65 73 74 5F 61 85");
  EXPECT_EQ(hex(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const loader_test_base*>(nullptr)); })),
            "8C 56 53 4C 5F 4E 55 4C 4C 5F 50 54 52");
}

TEST_F(vsl_loader, round_trip_of_pointers)
{
  loader_test_a a;
  a.value = -4;
  loader_test_b b;
  b.value = 9;
  b.extra = "x";
  // Both classes and a null in one vector, so the read must look up each name in turn and handle
  // the null record between them.
  std::vector<loader_test_base*> in_list{&a, nullptr, &b};
  vsl_test_input in(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, in_list); }));
  std::vector<loader_test_base*> out;
  vsl_b_read(in.is, out);
  ASSERT_FALSE(!in.is);
  ASSERT_EQ(out.size(), 3u);
  ASSERT_NE(out[0], nullptr);
  EXPECT_EQ(out[0]->is_a(), "loader_test_a");
  EXPECT_EQ(out[0]->value, -4);
  EXPECT_EQ(out[1], nullptr);
  ASSERT_NE(out[2], nullptr);
  EXPECT_EQ(out[2]->is_a(), "loader_test_b");
  EXPECT_EQ(out[2]->value, 9);
  EXPECT_EQ(static_cast<loader_test_b*>(out[2])->extra, "x");
  // The read allocated every non-null element, so the test owns them and must delete them.
  for (loader_test_base* p : out)
    delete p;
}

TEST_F(vsl_loader, reading_deletes_the_old_object_and_first_prototype_wins)
{
  loader_test_a second;
  second.tag = 2;
  // A second loader_test_a prototype, tag 2, is added after the tag-0 one from SetUp. p->tag
  // ending as 0 shows the lookup takes the first prototype whose name matches.
  vsl_add_to_binary_loader(second); // a duplicate name, after the first one (tag 0)
  loader_test_a a;
  a.value = 1;
  vsl_test_input in(record_bytes([&](vsl_b_ostream& os) { vsl_b_write(os, static_cast<const loader_test_base*>(&a)); }));
  // p starts at a loader_test_b, so the read must delete it before installing the new object. An
  // unchanged live_objects count means one object was deleted and one created.
  loader_test_base* p = new loader_test_b;
  const int before = live_objects;
  vsl_b_read(in.is, p);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(live_objects, before) << "one object deleted, one created";
  EXPECT_EQ(p->is_a(), "loader_test_a");
  EXPECT_EQ(p->tag, 0);
  EXPECT_EQ(p->value, 1);
  delete p;
}

TEST_F(vsl_loader, unknown_class_name)
{
  // A name record for "X", which matches no prototype, followed by a stray byte. The loader must
  // stop at the unknown name without reading that byte.
  vsl_test_input in(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::string("X")); }) + bytes({0x81}));
  loader_test_base* p = new loader_test_a;
  const int before = live_objects;
  CaptureStderr();
  vsl_b_read(in.is, p);
  EXPECT_EQ(GetCapturedStderr(),
            "\n I/O ERROR: vsl_binary_loader<loader_test_base>::load_object: class name <X> not in list of loaders\n"
            "2 valid loaders:\nloader_test_a\nloader_test_b\n");
  // After the failed lookup the old object has been deleted and p is null. A test can then delete
  // p again without harm.
  EXPECT_EQ(p, nullptr) << "the pointer is left null, not dangling";
  EXPECT_EQ(live_objects, before - 1) << "the old object was deleted";
  // Exactly badbit and no eof: the loader itself flagged the stream, rather than the read running
  // out of data.
  EXPECT_EQ(in.ss.rdstate(), std::ios::badbit);
}

TEST_F(vsl_loader, unknown_class_name_with_no_prototypes)
{
  // With no prototypes left, even a valid name fails and the message lists zero loaders.
  vsl_delete_all_loaders();
  vsl_test_input in(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::string("loader_test_a")); }));
  loader_test_base* p = nullptr;
  CaptureStderr();
  vsl_b_read(in.is, p);
  EXPECT_EQ(GetCapturedStderr(),
            "\n I/O ERROR: vsl_binary_loader<loader_test_base>::load_object: class name <loader_test_a> not in "
            "list of loaders\n0 valid loaders:\n");
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(!in.is);
}

TEST_F(vsl_loader, failed_stream_leaves_pointer_alone)
{
  vsl_test_input in(record_bytes([](vsl_b_ostream& os) { vsl_b_write(os, std::string("VSL_NULL_PTR")); }));
  // The stream is bad before the read, so the read must return before touching p. p points at a
  // stack object, which must never be deleted.
  in.ss.setstate(std::ios::badbit);
  loader_test_a a;
  loader_test_base* p = &a; // would crash if deleted
  const int before = live_objects;
  vsl_b_read(in.is, p);
  EXPECT_EQ(p, &a);
  EXPECT_EQ(live_objects, before);
}

TEST_F(vsl_loader, truncated_name_gives_null)
{
  // A name record cut short by the end of data. The stream ends failed and p ends null rather than
  // keeping its old object.
  vsl_test_input in(bytes({0x85, 0x61}));
  loader_test_base* p = new loader_test_a;
  vsl_b_read(in.is, p);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(!in.is);
}

TEST_F(vsl_loader, delete_all_loaders_deletes_prototypes)
{
  const int before = live_objects;
  vsl_delete_all_loaders();
  // The two prototypes from SetUp are destroyed, and instance() then hands back a new, empty
  // loader.
  EXPECT_EQ(live_objects, before - 2);
  EXPECT_TRUE(vsl_binary_loader<loader_test_base>::instance().object().empty()) << "recreated empty";
}
