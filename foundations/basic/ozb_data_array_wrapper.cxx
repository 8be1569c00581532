/*
 * Instantiates the array wrapper for vnl_vector<double>, which walks a borrowed pointer and count
 * with an index. next() may step to n_ or beyond, and current() then aborts; set_index aborts on
 * any position not below the count.
 */
#include "ozb_data_array_wrapper.h"

#include <cstdlib>
#include <iostream>

#include <vnl/vnl_vector.h>

template <class T>
ozb_data_array_wrapper<T>::ozb_data_array_wrapper(const T* data, unsigned n)
    : data_(n > 0 ? data : nullptr), n_(n)
{
}

template <class T>
ozb_data_array_wrapper<T>::ozb_data_array_wrapper(const std::vector<T>& data)
    : data_(data.empty() ? nullptr : &data[0]), n_(static_cast<unsigned>(data.size()))
{
}

template <class T>
ozb_data_array_wrapper<T>::ozb_data_array_wrapper(const ozb_data_array_wrapper<T>& other)
    : ozb_data_wrapper<T>(), data_(other.data_), n_(other.size())
{
}

template <class T>
const T& ozb_data_array_wrapper<T>::current()
{
  if (index_ >= n_)
  {
    std::cerr << "ozb_data_array_wrapper<T>::current() :\n"
              << "  index = " << index_ << " not in range 0<=n<" << n_ << std::endl;
    std::abort();
  }
  return data_[index_];
}

template <class T>
bool ozb_data_array_wrapper<T>::next()
{
  ++index_;
  // Example: with n_ = 3 and index 2, next() moves to 3 and returns false; another call moves to 4
  // and still returns false.
  return index_ < n_;
}

template <class T>
void ozb_data_array_wrapper<T>::set_index(unsigned n)
{
  if (n >= n_)
  {
    std::cerr << "ozb_data_array_wrapper<T>::set_index(n) :\n"
              << "  n = " << n << " not in range 0<=n<" << size() << std::endl;
    std::abort();
  }
  index_ = n;
}

template <class T>
ozb_data_wrapper<T>* ozb_data_array_wrapper<T>::clone() const
{
  return new ozb_data_array_wrapper<T>(*this);
}

template <class T>
bool ozb_data_array_wrapper<T>::is_class(const std::string& s) const
{
  return s == is_a();
}

template <>
std::string ozb_data_array_wrapper<vnl_vector<double>>::is_a() const
{
  return "ozb_data_array_wrapper<vnl_vector<double>>";
}

template class ozb_data_array_wrapper<vnl_vector<double>>;
