#ifndef ozb_data_wrapper_h_
#define ozb_data_wrapper_h_
// Sequential access to a set of training samples.

#include <cstdlib>
#include <iostream>
#include <string>

//: Abstract sequential access to samples of type T: how many, back to the first, the current
// one, step on, where am I, jump to sample n.
// A wrapper never owns the data it walks; the data must outlive it.
template <class T>
class ozb_data_wrapper
{
 public:
  virtual ~ozb_data_wrapper() = default;

  //: Number of samples.
  virtual unsigned size() const = 0;

  //: Make the first sample current.
  virtual void reset() = 0;

  //: The current sample.
  virtual const T& current() = 0;

  //: Step to the following sample; true while the new position holds a sample.
  virtual bool next() = 0;

  //: Position of the current sample, from 0.
  virtual unsigned index() const = 0;

  //: Make sample n current. This version walks with next() from the current position, or from
  // the first sample when n lies behind it; wrappers that can jump override it.
  // Aborts when n is not below size().
  virtual void set_index(unsigned n);

  //: A new wrapper of the same kind.
  virtual ozb_data_wrapper<T>* clone() const = 0;

  //: Name of the class.
  virtual std::string is_a() const = 0;

  //: True when s names this class.
  virtual bool is_class(const std::string& s) const = 0;
};

template <class T>
void ozb_data_wrapper<T>::set_index(unsigned n)
{
  if (n >= size())
  {
    std::cerr << "JV_VectorDataBase::set_index(n) "
              << "n = " << n << " not in range 0 <= n < " << size() << std::endl;
    std::abort();
  }
  if (index() == n)
    return;
  if (index() > n)
    reset();
  while (index() < n)
    next();
}

#endif // ozb_data_wrapper_h_
