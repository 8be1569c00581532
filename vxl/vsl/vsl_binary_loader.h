#ifndef vsl_binary_loader_h_
#define vsl_binary_loader_h_
//:
// \file
// \brief Registry of prototypes that reads and writes pointers to a polymorphic base class.
//
// vsl_binary_loader<Base> is one process-wide registry per base class, created on first use. It holds
// clones of the objects given to add(), in registration order. A pointer record is the object's is_a()
// string followed by its own record (b_write), or the string "VSL_NULL_PTR" for a null pointer.
// load_object reads such a record: it does nothing on a failed stream; otherwise it deletes the object
// the pointer holds, reads the name, gives null for "VSL_NULL_PTR", else clones the first prototype
// whose is_a() equals the name and lets the clone read its record (b_read). An unknown name writes to
// std::cerr
//   "\n I/O ERROR: vsl_binary_loader<Base>::load_object: class name <NAME> not in list of loaders\n"
//   "<count> valid loaders:\n" and one is_a() per line,
// puts the stream into its bad state and leaves the pointer null.
//
// Base must provide: std::string is_a() const; Base* clone() const; void b_write(vsl_b_ostream&) const;
// void b_read(vsl_b_istream&).
//
// USAGE for a base class `my_base` (the loader is instantiated once, in my_base.cxx):
//
//   // my_base.h
//   class my_base { public: virtual ~my_base(); virtual std::string is_a() const;
//                   virtual my_base* clone() const = 0; virtual void b_write(vsl_b_ostream&) const = 0;
//                   virtual void b_read(vsl_b_istream&) = 0; ... };
//   void vsl_add_to_binary_loader(const my_base& b);
//   void vsl_b_write(vsl_b_ostream& os, const my_base* b);
//   void vsl_b_read(vsl_b_istream& is, my_base*& b);
//
//   // my_base.cxx
//   #include <vsl/vsl_binary_loader.hxx>
//   void vsl_add_to_binary_loader(const my_base& b) { vsl_binary_loader<my_base>::instance().add(b); }
//   void vsl_b_write(vsl_b_ostream& os, const my_base* b) { vsl_b_write_polymorphic(os, b); }
//   void vsl_b_read(vsl_b_istream& is, my_base*& b) { vsl_binary_loader<my_base>::instance().load_object(is, b); }
//   VSL_BINARY_LOADER_INSTANTIATE(my_base);   // names the loader "vsl_binary_loader<my_base>"
//
// Somewhere at start-up: vsl_add_to_binary_loader(my_derived()); for each concrete class.
// The macro must appear exactly once per base class in the whole program, at global scope, with the
// base's name written as it should appear in the loader's name.

#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader_base.h>

template <class BaseClass>
class vsl_binary_loader : public vsl_binary_loader_base
{
 public:
  //: The registry of BaseClass, created (and registered for vsl_delete_all_loaders) on first use.
  static vsl_binary_loader<BaseClass>& instance();

  //: Adds a clone of b as a prototype (after those already there; duplicates are allowed).
  void add(const BaseClass& b);

  //: The prototypes, in registration order.
  const std::vector<BaseClass*>& object() const { return object_; }

  //: "vsl_binary_loader<" + the base's name + ">" (set by VSL_BINARY_LOADER_INSTANTIATE).
  std::string is_a() const;

  //: Reads a pointer record into b (see the file comment).
  void load_object(vsl_b_istream& is, BaseClass*& b);

  //: Deletes the prototypes.
  ~vsl_binary_loader() override;

 private:
  vsl_binary_loader();
  std::vector<BaseClass*> object_;
  static vsl_binary_loader<BaseClass>* instance_;
};

//: Writes a pointer to a polymorphic object: its is_a() string then its b_write record, or
// "VSL_NULL_PTR" when p is null.
template <class BaseClass>
inline void vsl_b_write_polymorphic(vsl_b_ostream& os, const BaseClass* p)
{
  if (p == nullptr)
  {
    vsl_b_write(os, std::string("VSL_NULL_PTR"));
    return;
  }
  vsl_b_write(os, std::string(p->is_a()));
  p->b_write(os);
}

//: Reads a pointer written by vsl_b_write_polymorphic through the loader of BaseClass.
template <class BaseClass>
inline void vsl_b_read_polymorphic(vsl_b_istream& is, BaseClass*& p)
{
  vsl_binary_loader<BaseClass>::instance().load_object(is, p);
}

#endif // vsl_binary_loader_h_
