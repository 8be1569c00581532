#ifndef vsl_binary_loader_hxx_
#define vsl_binary_loader_hxx_
//:
// \file
// \brief Definitions of vsl_binary_loader; include in the one .cxx that instantiates a base's loader
// with VSL_BINARY_LOADER_INSTANTIATE (see vsl_binary_loader.h).

#include <iostream>
#include <memory>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_loader.h>

template <class BaseClass>
vsl_binary_loader<BaseClass>* vsl_binary_loader<BaseClass>::instance_ = nullptr;

template <class BaseClass>
vsl_binary_loader<BaseClass>::vsl_binary_loader() = default;

template <class BaseClass>
vsl_binary_loader<BaseClass>& vsl_binary_loader<BaseClass>::instance()
{
  if (instance_ == nullptr)
  {
    std::unique_ptr<vsl_binary_loader<BaseClass>> fresh(new vsl_binary_loader<BaseClass>);
    fresh->register_this();
    instance_ = fresh.release();
  }
  return *instance_;
}

template <class BaseClass>
vsl_binary_loader<BaseClass>::~vsl_binary_loader()
{
  for (BaseClass* p : object_)
    delete p;
  object_.clear();
  if (instance_ == this)
    instance_ = nullptr;
}

template <class BaseClass>
void vsl_binary_loader<BaseClass>::add(const BaseClass& b)
{
  std::unique_ptr<BaseClass> prototype(b.clone()); // not lost when push_back runs out of memory
  object_.push_back(prototype.get());
  prototype.release();
}

template <class BaseClass>
void vsl_binary_loader<BaseClass>::load_object(vsl_b_istream& is, BaseClass*& b)
{
  if (!is)
    return;
  delete b;
  b = nullptr;

  std::string name;
  vsl_b_read(is, name);
  if (!is || name == "VSL_NULL_PTR")
    return;

  for (const BaseClass* p : object_)
  {
    if (p->is_a() == name)
    {
      // b takes the object once its record has been read (running out of memory meanwhile leaves b
      // null).
      std::unique_ptr<BaseClass> fresh(p->clone());
      fresh->b_read(is);
      b = fresh.release();
      return;
    }
  }

  std::cerr << "\n I/O ERROR: " << is_a() << "::load_object: "
            << "class name <" << vsl_detail::printable(name) << "> not in list of loaders\n"
            << object_.size() << " valid loaders:\n";
  for (const BaseClass* p : object_)
    std::cerr << p->is_a() << '\n';
  vsl_detail::set_bad(is);
}

//: Instantiates the loader of base class T and names it "vsl_binary_loader<T>". Use once per base, at
// global scope, in a .cxx that includes this file.
#define VSL_BINARY_LOADER_INSTANTIATE(T)                                \
  template <>                                                           \
  std::string vsl_binary_loader<T>::is_a() const                        \
  {                                                                     \
    return std::string("vsl_binary_loader<" #T ">");                   \
  }                                                                     \
  template class vsl_binary_loader<T>

#endif // vsl_binary_loader_hxx_
