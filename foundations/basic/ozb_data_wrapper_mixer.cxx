/*
 * Chains several data wrappers into one sequence. The mixer holds borrowed pointers to the
 * sources, n_ as the sum of their sizes, a global index_ and current_wrapper_, and forwards
 * current() to the source in use. next() steps that source and, when it runs out, moves on to the
 * next source with samples and resets it. set_index finds the source by summing sizes and jumps
 * within it. The sources must keep their sizes after set(), because the total is computed only
 * there.
 */
#include "ozb_data_wrapper_mixer.h"

#include <cstdlib>
#include <iostream>

#include <vnl/vnl_vector.h>

template <class T>
ozb_data_wrapper_mixer<T>::ozb_data_wrapper_mixer(ozb_data_wrapper<T>& first,
                                                  ozb_data_wrapper<T>& second)
{
  ozb_data_wrapper<T>* sources[2] = {&first, &second};
  set(sources, 2);
}

template <class T>
ozb_data_wrapper_mixer<T>::ozb_data_wrapper_mixer(const std::vector<ozb_data_wrapper<T>*>& sources)
{
  // The pointers are copied into a local vector because set() needs a non-const pointer array,
  // which a const vector cannot give; set() copies them again into wrappers_.
  std::vector<ozb_data_wrapper<T>*> copy(sources);
  set(copy.empty() ? nullptr : &copy[0], static_cast<unsigned>(copy.size()));
}

template <class T>
ozb_data_wrapper_mixer<T>::ozb_data_wrapper_mixer(ozb_data_wrapper<T>** sources, unsigned n_sources)
{
  set(sources, n_sources);
}

template <class T>
void ozb_data_wrapper_mixer<T>::set(ozb_data_wrapper<T>** sources, unsigned n_sources)
{
  wrappers_.assign(sources, sources + n_sources);
  n_ = 0;
  for (ozb_data_wrapper<T>* w : wrappers_)
    n_ += w->size();
  index_ = 0;
  current_wrapper_ = 0;
  if (!wrappers_.empty())
    wrappers_[0]->reset();
  // set_index(0) passes over empty sources at the front, so position 0 lands on the first sample
  // of the first source that has one.
  set_index(0);
}

template <class T>
void ozb_data_wrapper_mixer<T>::reset()
{
  index_ = 0;
  current_wrapper_ = 0;
  if (wrappers_.empty())
    return;
  // Empty sources at the front hold no first sample: pass over them as next() does.
  const unsigned last = static_cast<unsigned>(wrappers_.size()) - 1;
  while (current_wrapper_ < last && wrappers_[current_wrapper_]->size() == 0)
    ++current_wrapper_;
  wrappers_[current_wrapper_]->reset();
}

template <class T>
const T& ozb_data_wrapper_mixer<T>::current()
{
  if (index_ >= n_ || current_wrapper_ >= wrappers_.size())
  {
    std::cerr << "ozb_data_wrapper_mixer<T>::current() :\n"
              << "  index = " << index_ << " not in range 0<=n<" << n_ << std::endl;
    std::abort();
  }
  return wrappers_[current_wrapper_]->current();
}

template <class T>
bool ozb_data_wrapper_mixer<T>::next()
{
  ++index_;
  // Once past the end no source is stepped, and current() then aborts.
  if (index_ >= n_)
    return false;
  if (wrappers_[current_wrapper_]->next())
    return true;

  // The current source is exhausted: move to the next one that holds samples (the last source
  // is never passed over).
  const unsigned last = static_cast<unsigned>(wrappers_.size()) - 1;
  if (current_wrapper_ < last)
    ++current_wrapper_;
  while (current_wrapper_ < last && wrappers_[current_wrapper_]->size() == 0)
    ++current_wrapper_;
  wrappers_[current_wrapper_]->reset();
  return true;
}

template <class T>
void ozb_data_wrapper_mixer<T>::set_index(unsigned n)
{
  if (n >= n_)
  {
    std::cerr << "ozb_data_wrapper_mixer<T>::set_index(n) :\n"
              << "  n = " << n << " not in range 0<=n<" << size() << std::endl;
    std::abort();
  }
  unsigned w = 0;
  unsigned c = wrappers_[0]->size();
  while (n >= c)
  {
    ++w;
    if (w >= wrappers_.size())
    {
      // The sources have shrunk since they were set.
      std::cerr << "ozb_data_wrapper_mixer<T>::set_index(n) :\n"
                << "  n = " << n << " not in range 0<=n<" << c << std::endl;
      std::abort();
    }
    c += wrappers_[w]->size();
  }
  index_ = n;
  current_wrapper_ = w;
  // The offset inside source w is n minus the sizes before it. Example: with sizes 2, 0 and 3 and
  // n = 3, c goes 2, 2, 5, so w = 2 and the source is set to 3 - 2 = 1.
  wrappers_[w]->set_index(n - (c - wrappers_[w]->size()));
}

template <class T>
ozb_data_wrapper<T>* ozb_data_wrapper_mixer<T>::clone() const
{
  return new ozb_data_wrapper_mixer<T>(*this);
}

template <class T>
bool ozb_data_wrapper_mixer<T>::is_class(const std::string& s) const
{
  return s == is_a();
}

template <>
std::string ozb_data_wrapper_mixer<vnl_vector<double>>::is_a() const
{
  return "ozb_data_wrapper_mixer<vnl_vector<double>>";
}

template class ozb_data_wrapper_mixer<vnl_vector<double>>;
