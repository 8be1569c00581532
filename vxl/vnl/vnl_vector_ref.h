#ifndef vnl_vector_ref_h_
#define vnl_vector_ref_h_
// vnl_vector_ref<T>: a vnl_vector over memory owned by someone else. It never allocates or frees; assigning
// a vector of the same size copies the values into the foreign memory; a change of size aborts.

#include <vnl/vnl_vector.h>

template <class T>
class vnl_vector_ref : public vnl_vector<T>
{
public:
  vnl_vector_ref(std::size_t n, T* space)
  {
    this->m_LetArrayManageMemory = false;
    this->num_elmts = n;
    this->data = space;
  }
  // Refers to the same memory as v.
  vnl_vector_ref(const vnl_vector_ref<T>& v) : vnl_vector<T>()
  {
    this->m_LetArrayManageMemory = false;
    this->num_elmts = v.num_elmts;
    this->data = v.data;
  }
  ~vnl_vector_ref() override
  {
    this->data = nullptr;
    this->num_elmts = 0;
  }

  // Copy the values of v (of the same size) into the referenced memory.
  vnl_vector_ref<T>& operator=(const vnl_vector<T>& v)
  {
    vnl_vector<T>::operator=(v);
    return *this;
  }
  vnl_vector_ref<T>& operator=(const vnl_vector_ref<T>& v)
  {
    vnl_vector<T>::operator=(v);
    return *this;
  }

  vnl_vector_ref<T>& non_const() { return *this; }
};

template <class T>
inline vnl_vector<T>::vnl_vector(const vnl_vector_ref<T>& v)
{
  copy_construct_(v);
}

template <class T>
inline vnl_vector_ref<T> vnl_vector<T>::as_ref()
{
  return vnl_vector_ref<T>(num_elmts, data);
}
template <class T>
inline const vnl_vector_ref<T> vnl_vector<T>::as_ref() const
{
  return vnl_vector_ref<T>(num_elmts, const_cast<T*>(data));
}

#endif // vnl_vector_ref_h_
