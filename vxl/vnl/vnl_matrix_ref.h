#ifndef vnl_matrix_ref_h_
#define vnl_matrix_ref_h_
// vnl_matrix_ref<T>: a vnl_matrix over row-major memory owned by someone else. It never allocates or frees;
// assigning a matrix of the same size copies the values into the foreign memory; a change of size aborts.

#include <vnl/vnl_matrix.h>

template <class T>
class vnl_matrix_ref : public vnl_matrix<T>
{
public:
  vnl_matrix_ref(unsigned r, unsigned c, T* space)
  {
    this->m_LetArrayManageMemory = false;
    this->num_rows = r;
    this->num_cols = c;
    this->data = space;
  }
  // Refers to the same memory as m.
  vnl_matrix_ref(const vnl_matrix_ref<T>& m) : vnl_matrix<T>()
  {
    this->m_LetArrayManageMemory = false;
    this->num_rows = m.num_rows;
    this->num_cols = m.num_cols;
    this->data = m.data;
  }
  ~vnl_matrix_ref() override
  {
    this->data = nullptr;
    this->num_rows = this->num_cols = 0;
  }

  vnl_matrix_ref<T>& operator=(const vnl_matrix<T>& m)
  {
    vnl_matrix<T>::operator=(m);
    return *this;
  }
  vnl_matrix_ref<T>& operator=(const vnl_matrix_ref<T>& m)
  {
    vnl_matrix<T>::operator=(m);
    return *this;
  }

  vnl_matrix_ref<T>& non_const() { return *this; }
};

template <class T>
inline vnl_matrix<T>::vnl_matrix(const vnl_matrix_ref<T>& m)
{
  copy_construct_(m);
}

template <class T>
inline vnl_matrix_ref<T> vnl_matrix<T>::as_ref()
{
  return vnl_matrix_ref<T>(num_rows, num_cols, data);
}
template <class T>
inline const vnl_matrix_ref<T> vnl_matrix<T>::as_ref() const
{
  return vnl_matrix_ref<T>(num_rows, num_cols, const_cast<T*>(data));
}

#endif // vnl_matrix_ref_h_
