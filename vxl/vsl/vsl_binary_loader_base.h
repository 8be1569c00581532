#ifndef vsl_binary_loader_base_h_
#define vsl_binary_loader_base_h_
//:
// \file
// \brief Common base of the polymorphic loaders, so that all of them can be deleted together.

//: Base of every vsl_binary_loader<T>.
class vsl_binary_loader_base
{
 public:
  virtual ~vsl_binary_loader_base() = default;

 protected:
  //: Adds this loader to the list that vsl_delete_all_loaders() deletes.
  void register_this();
};

//: Deletes every loader created so far (and with them their prototypes). A loader used afterwards is
// created again, empty. Also run when the program exits.
void vsl_delete_all_loaders();

#endif // vsl_binary_loader_base_h_
