#ifndef ozb_data_collector_h_
#define ozb_data_collector_h_
// The interface of collectors of vectors used by the model builders.

#include <vnl/vnl_vector.h>

#include "ozb_data_collector_base.h"
#include "ozb_data_wrapper.h"

//: A collector that records copies of vectors and gives them back through a data wrapper, in
// recording order. Abstract: no concrete collector is provided here.
class ozb_data_collector : public ozb_data_collector_base
{
 public:
  ozb_data_collector* clone() const override = 0;

  //: Forget all recorded vectors.
  virtual void clear() = 0;

  //: How many vectors are going to be recorded (a hint).
  virtual void set_n_samples(int n) = 0;

  //: Store a copy of v.
  virtual void record(const vnl_vector<double>& v) = 0;

  //: A wrapper over the recorded vectors, in recording order; owned by the collector.
  virtual ozb_data_wrapper<vnl_vector<double>>& data_wrapper() = 0;
};

//: Reads a collector pointer record (class name and record, or "VSL_NULL_PTR") through
// vsl_binary_loader<ozb_data_collector_base>. A registered class that does not record vectors
// prints "I/O ERROR: vsl_b_read(vsl_b_istream&, ozb_data_collector*&)" with "<name> is not an
// ozb_data_collector" and puts the stream into its bad state. b is null unless a collector was read
// (the object it held before is not deleted).
void vsl_b_read(vsl_b_istream& bfs, ozb_data_collector*& b);

#endif // ozb_data_collector_h_
