#ifndef ozb_data_array_wrapper_h_
#define ozb_data_array_wrapper_h_
// Sequential access to samples held in an array.

#include <string>
#include <vector>

#include "ozb_data_wrapper.h"

//: Walks n consecutive samples in memory that it does not own. Instantiated for
// vnl_vector<double>.
template <class T>
class ozb_data_array_wrapper : public ozb_data_wrapper<T>
{
 public:
  //: No samples.
  ozb_data_array_wrapper() = default;

  //: The n samples starting at data (not copied).
  ozb_data_array_wrapper(const T* data, unsigned n);

  //: The samples of data (not copied); data must outlive the wrapper and keep its size.
  explicit ozb_data_array_wrapper(const std::vector<T>& data);

  //: Same samples, positioned on the first.
  ozb_data_array_wrapper(const ozb_data_array_wrapper<T>& other);

  ozb_data_array_wrapper<T>& operator=(const ozb_data_array_wrapper<T>& other) = default;

  unsigned size() const override { return n_; }
  void reset() override { index_ = 0; }

  //: The current sample. Aborts when the position lies past the last sample.
  const T& current() override;

  bool next() override;
  unsigned index() const override { return index_; }

  //: Jump to sample n; aborts when n is not below size().
  void set_index(unsigned n) override;

  //: First of the samples (null when there are none).
  const T* data() const { return data_; }

  ozb_data_wrapper<T>* clone() const override;
  std::string is_a() const override;
  bool is_class(const std::string& s) const override;

 private:
  const T* data_ = nullptr;
  unsigned n_ = 0;
  unsigned index_ = 0;
};

#endif // ozb_data_array_wrapper_h_
