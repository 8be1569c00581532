#include <vsl/vsl_binary_loader_base.h>

#include <vector>

#include <vsl/vsl_indent.h>

namespace
{
std::vector<vsl_binary_loader_base*>& loaders()
{
  static std::vector<vsl_binary_loader_base*>* list = new std::vector<vsl_binary_loader_base*>;
  return *list;
}

// Deletes the loaders and the indentation data when the program exits.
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
  std::vector<vsl_binary_loader_base*> all;
  all.swap(loaders());
  for (vsl_binary_loader_base* l : all)
    delete l;
}
