// The in-memory data collector: what it records, the one wrapper it hands out, copies, and its
// record (by hand, through the loader, and refused versions).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <vsl/vsl_binary_io.h>

#include "../ozb_memory_data_collector.h"
#include "ozb_bytes.h"
#include "ozb_capture.h"

namespace
{
vnl_vector<double> vec(double a, double b)
{
  vnl_vector<double> v(2);
  v[0] = a;
  v[1] = b;
  return v;
}
} // namespace

TEST(ozb_memory_data_collector, records_copies_in_order_behind_one_wrapper)
{
  ozb_memory_data_collector c;
  ozb_data_wrapper<vnl_vector<double>>& w = c.data_wrapper();
  EXPECT_EQ(w.size(), 0u);
  // Only 2 samples are announced but 40 are recorded, so the storage must grow past the announced
  // size; the wrapper fetched earlier is the same object afterwards and sees all 40.
  c.set_n_samples(2);
  // More vectors than announced: the storage grows and moves, the wrapper follows it.
  vnl_vector<double> v = vec(1, 2);
  for (int i = 0; i < 40; ++i)
  {
    v[0] = i;
    c.record(v);
  }
  // Changing v after recording leaves the stored copies alone: sample i still reads (i, 2).
  v[0] = -1.0; // a copy was stored
  EXPECT_EQ(&c.data_wrapper(), &w);
  ASSERT_EQ(w.size(), 40u);
  w.reset();
  for (unsigned i = 0; i < 40; ++i, w.next())
    EXPECT_EQ(w.current(), vec(i, 2)) << i;
  // set_index moves straight to a sample; sample 17 was recorded with first element 17.
  w.set_index(17);
  EXPECT_EQ(w.current()[0], 17.0);

  // clear empties the collector and the wrapper with it; recording again gives one sample that the
  // wrapper reads as current.
  c.clear();
  EXPECT_EQ(w.size(), 0u);
  EXPECT_EQ(c.size(), 0u);
  c.record(vec(5, 6));
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w.current(), vec(5, 6));
}

TEST(ozb_memory_data_collector, copies_and_clones_own_their_vectors)
{
  ozb_memory_data_collector c;
  c.record(vec(1, 2));
  c.record(vec(3, 4));
  std::unique_ptr<ozb_memory_data_collector> k(c.clone());
  ozb_memory_data_collector a;
  a = c;
  // Clearing the source after the clone and the assignment shows both still hold their own two
  // vectors.
  c.clear();
  for (ozb_memory_data_collector* x : {k.get(), &a})
  {
    ozb_data_wrapper<vnl_vector<double>>& w = x->data_wrapper();
    ASSERT_EQ(w.size(), 2u);
    w.set_index(1);
    EXPECT_EQ(w.current(), vec(3, 4));
  }
  const ozb_memory_data_collector& same = a;
  // Assigning a collector to itself keeps its two samples.
  a = same;
  EXPECT_EQ(a.size(), 2u);
  EXPECT_TRUE(a.is_class("ozb_memory_data_collector"));
  EXPECT_TRUE(a.is_class("ozb_data_collector_base"));
  EXPECT_FALSE(a.is_class("ozb_data_array_wrapper"));
}

TEST(ozb_memory_data_collector, record_is_its_version_and_reads_back_empty_through_the_loader)
{
  // Registering a prototype lets a read through a base pointer create the object from the class
  // name in the record.
  vsl_add_to_binary_loader(ozb_memory_data_collector());
  ozb_memory_data_collector c;
  c.record(vec(1, 2));
  const ozb_data_collector_base* p = &c;
  // Class name (a string: its length, then the characters), then short 1.
  const std::string record = ozb_bytes({0x99}) + "ozb_memory_data_collector" + ozb_bytes({0x81});
  // Only the name and version are written; the recorded sample is not part of the record.
  EXPECT_EQ(ozb_record_of(p), record);

  ozb_data_collector_base* back = nullptr;
  ozb_istream_of in(record);
  vsl_b_read(in.bis, back);
  ASSERT_NE(back, nullptr);
  std::unique_ptr<ozb_data_collector_base> owned(back);
  EXPECT_TRUE(!!in.bis);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back->is_a(), "ozb_memory_data_collector");
  // What is read back holds no samples, although the collector written held one.
  EXPECT_EQ(dynamic_cast<ozb_memory_data_collector&>(*back).size(), 0u);

  std::ostringstream os;
  os << p;
  // Streaming the base pointer prints the class name and the sample count.
  EXPECT_EQ(os.str(), "ozb_memory_data_collector: Samples: 1");
}

TEST(ozb_memory_data_collector, unknown_version_is_a_bad_stream_and_changes_nothing)
{
  ozb_memory_data_collector c;
  c.record(vec(1, 2));
  ozb_istream_of in(ozb_bytes({0x82}));
  ozb_capture err(std::cerr);
  // Version 2 is refused: the stream is marked bad, the error names the version, and the collector
  // keeps its one sample.
  c.b_read(in.bis);
  EXPECT_TRUE(in.bis.is().bad());
  EXPECT_EQ(err.str(), "I/O ERROR: ozb_memory_data_collector::b_read(vsl_b_istream&)\n"
                       "           Unknown version number 2\n");
  EXPECT_EQ(c.size(), 1u);
}
