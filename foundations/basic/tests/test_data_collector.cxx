// Data collectors: pointer records through the loader, printing, and the collector interface.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>

#include "../ozb_data_array_wrapper.h"
#include "../ozb_data_collector.h"
#include "../ozb_data_collector_base.h"
#include "ozb_bytes.h"
#include "ozb_capture.h"

namespace
{
// A collector in memory, to exercise the interface and the loader.
class memory_collector : public ozb_data_collector
{
 public:
  std::string is_a() const override { return "memory_collector"; }
  // Accepts its own name and hands every other name to ozb_data_collector, so the tests learn
  // which ancestor names that class accepts.
  bool is_class(const std::string& s) const override
  {
    return s == is_a() || ozb_data_collector::is_class(s);
  }
  memory_collector* clone() const override { return new memory_collector(*this); }
  void print_summary(std::ostream& os) const override { os << data_.size() << " vectors"; }
  // The record holds the version and the vector count only, so b_read can rebuild only that many
  // empty vectors.
  void b_write(vsl_b_ostream& bfs) const override
  {
    vsl_b_write(bfs, short(1));
    vsl_b_write(bfs, static_cast<unsigned>(data_.size()));
  }
  void b_read(vsl_b_istream& bfs) override
  {
    short v = 0;
    unsigned n = 0;
    vsl_b_read(bfs, v);
    vsl_b_read(bfs, n);
    data_.assign(n, vnl_vector<double>());
  }
  void clear() override { data_.clear(); }
  void set_n_samples(int n) override { data_.reserve(static_cast<unsigned>(n)); }
  void record(const vnl_vector<double>& v) override { data_.push_back(v); }
  // The member wrapper is rebuilt over data_ on every call, so it covers vectors recorded since
  // the last call. The returned reference lives as long as the collector.
  ozb_data_wrapper<vnl_vector<double>>& data_wrapper() override
  {
    wrapper_ = ozb_data_array_wrapper<vnl_vector<double>>(data_);
    return wrapper_;
  }

 private:
  std::vector<vnl_vector<double>> data_;
  ozb_data_array_wrapper<vnl_vector<double>> wrapper_;
};

// A null base pointer is written as this marker string in place of a class name, and reading the
// marker must give back a null pointer.
const std::string null_ptr_record =
    ozb_bytes({0x8C}) + "VSL_NULL_PTR";
} // namespace

TEST(ozb_data_collector_base, null_pointer_record)
{
  const ozb_data_collector_base* none = nullptr;
  EXPECT_EQ(ozb_record_of(none), null_ptr_record);

  // back starts out non-null, so the test can show that reading the marker sets it to nullptr.
  ozb_data_collector_base* back = new memory_collector;
  ozb_istream_of in(null_ptr_record);
  vsl_b_read(in.bis, back);
  EXPECT_TRUE(!!in.bis);
  EXPECT_EQ(back, nullptr);
}

TEST(ozb_data_collector_base, unregistered_class_cannot_be_read)
{
  // Class name, then whatever record it had.
  ozb_istream_of in(ozb_bytes({0x8E}) + "some_collector" + ozb_bytes({0x81}));
  // No loader is registered under this name, so the read must leave p null, set badbit and name
  // the class on the error stream.
  ozb_data_collector_base* p = nullptr;
  ozb_capture err(std::cerr);
  vsl_b_read(in.bis, p);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(in.bis.is().bad());
  EXPECT_NE(err.str().find(" I/O ERROR: vsl_binary_loader<ozb_data_collector_base>::load_object: "
                           "class name <some_collector> not in list of loaders\n"),
            std::string::npos)
      << err.str();
}

TEST(ozb_data_collector_base, printing)
{
  // A null pointer prints a fixed text; a non-null one prints is_a(), then ": ", then
  // print_summary.
  std::ostringstream os;
  const ozb_data_collector_base* none = nullptr;
  os << none;
  EXPECT_EQ(os.str(), "No ozb_data_collector_base defined.");

  memory_collector c;
  c.record(vnl_vector<double>(2, 1.0));
  std::ostringstream os2;
  os2 << static_cast<const ozb_data_collector_base*>(&c);
  EXPECT_EQ(os2.str(), "memory_collector: 1 vectors");
}

TEST(ozb_data_collector, interface_and_registered_round_trip)
{
  memory_collector c;
  // set_n_samples only reserves space; the three record calls fill it. set_index(2) must reach the
  // vector holding 2.
  c.set_n_samples(3);
  for (int i = 0; i < 3; ++i)
    c.record(vnl_vector<double>(1, i));
  ozb_data_wrapper<vnl_vector<double>>& w = c.data_wrapper();
  EXPECT_EQ(w.size(), 3u);
  w.set_index(2);
  EXPECT_EQ(w.current()[0], 2.0);
  EXPECT_TRUE(c.is_class("ozb_data_collector_base"));
  // The base name is accepted but "ozb_data_collector" is not, so ozb_data_collector::is_class is
  // expected to accept only its base's name.
  EXPECT_FALSE(c.is_class("ozb_data_collector"));

  // Once a class is registered, its pointer records read back.
  vsl_add_to_binary_loader(memory_collector());
  const ozb_data_collector_base* p = &c;
  // A pointer record is the class name followed by the object's own b_write record, which here is
  // the version and the count 3.
  const std::string record = ozb_record_of(p);
  EXPECT_EQ(record, ozb_bytes({0x90}) + "memory_collector" + ozb_bytes({0x81, 0x83}));
  ozb_data_collector_base* back = nullptr;
  ozb_istream_of in(record);
  vsl_b_read(in.bis, back);
  ASSERT_NE(back, nullptr);
  // The loader allocates the object read back, so it is owned here and deleted at the end of the
  // test.
  std::unique_ptr<ozb_data_collector_base> owned(back);
  EXPECT_EQ(back->is_a(), "memory_collector");
  std::ostringstream os;
  os << *back;
  EXPECT_EQ(os.str(), "memory_collector: 3 vectors");
}
