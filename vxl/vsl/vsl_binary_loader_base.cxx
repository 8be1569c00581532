#include <vsl/vsl_binary_loader_base.h>

#include <vector>

#include <vsl/vsl_indent.h>

namespace
{
// The loaders registered so far; made when the first registers, never destroyed (usable during
// exit).
std::vector<vsl_binary_loader_base*>* registered = nullptr;

std::vector<vsl_binary_loader_base*>& loaders()
{
  static std::vector<vsl_binary_loader_base*>* list = registered = new std::vector<vsl_binary_loader_base*>;
  return *list;
}

// Deletes the loaders and the indentation data when the program exits. It allocates nothing, so
// that memory that has run out by then cannot end the program.
struct vsl_exit_cleanup
{
  ~vsl_exit_cleanup()
  {
    vsl_delete_all_loaders();
    vsl_indent_clear_all_data();
  }
} exit_cleanup;
} // namespace

void vsl_binary_loader_base::register_this() { loaders().push_back(this); }

void vsl_delete_all_loaders()
{
  // A list never made holds no loader, and is not made now.
  if (registered == nullptr)
    return;
  std::vector<vsl_binary_loader_base*> all;
  all.swap(*registered);
  for (vsl_binary_loader_base* l : all)
    delete l;
}
