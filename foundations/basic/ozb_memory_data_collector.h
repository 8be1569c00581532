#ifndef ozb_memory_data_collector_h_
#define ozb_memory_data_collector_h_
//:
// \file
// \brief A data collector that keeps copies of the recorded vectors in memory.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

#include "ozb_data_array_wrapper.h"
#include "ozb_data_collector.h"

//: Keeps a copy of every recorded vector, in recording order, in memory, and hands out one data
// wrapper over them (the same object on every call; recording or clearing puts it back on the
// first vector). Copies and clones copy the recorded vectors.
//
// Record: short 1 and nothing else. The recorded vectors are work data of a build and are not
// stored, so a collector read from a stream is empty.
class ozb_memory_data_collector : public ozb_data_collector
{
 public:
  ozb_memory_data_collector();
  ozb_memory_data_collector(const ozb_memory_data_collector& other);
  ozb_memory_data_collector& operator=(const ozb_memory_data_collector& other);
  ~ozb_memory_data_collector() override;

  //: Forgets every recorded vector and releases their memory.
  void clear() override;
  //: Makes room for n vectors (ignored when n is not positive).
  void set_n_samples(int n) override;
  //: Stores a copy of v.
  void record(const vnl_vector<double>& v) override;
  //: The wrapper over the recorded vectors, in recording order.
  ozb_data_wrapper<vnl_vector<double>>& data_wrapper() override;

  //: Number of recorded vectors.
  unsigned size() const { return static_cast<unsigned>(samples_.size()); }
  //: The recorded vectors.
  const std::vector<vnl_vector<double>>& samples() const { return samples_; }

  //: "ozb_memory_data_collector".
  std::string is_a() const override;
  //: True for "ozb_memory_data_collector" and the base class names.
  bool is_class(const std::string& s) const override;
  ozb_memory_data_collector* clone() const override;
  //: "Samples: " and the number of recorded vectors.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write and forgets the recorded vectors. Another version prints "I/O ERROR:
  // ozb_memory_data_collector::b_read(vsl_b_istream&)" with "Unknown version number N", puts the
  // stream into its bad state and leaves the collector as it was.
  void b_read(vsl_b_istream& bfs) override;

  short version_no() const { return 1; }

 private:
  std::vector<vnl_vector<double>> samples_;
  ozb_data_array_wrapper<vnl_vector<double>> wrapper_;
};

#endif // ozb_memory_data_collector_h_
