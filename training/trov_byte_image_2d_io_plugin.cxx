/*
 * Keeps a process-wide registry of image-loading plug-ins, made on the first registration and
 * deleted at exit by a static cleanup object. A plain base instance acts as the dispatcher: its
 * loadTheImage and can_be_loaded ask each registered plug-in in registration order, and the first
 * success wins. The registry owns the plug-ins it holds.
 */
#include "trov_byte_image_2d_io_plugin.h"

#include <fenk_image_2d_of.h>

namespace
{
const char* const base_name = "trov_byte_image_2d_io_plugin";

//: Deletes the registry at exit.
struct registry_cleanup
{
  ~registry_cleanup() { trov_byte_image_2d_io_plugin::delete_all_plugins(); }
};
} // namespace

std::vector<trov_byte_image_2d_io_plugin*>* trov_byte_image_2d_io_plugin::registry_ = nullptr;

trov_byte_image_2d_io_plugin::~trov_byte_image_2d_io_plugin() = default;

std::string trov_byte_image_2d_io_plugin::is_a() const { return base_name; }

bool trov_byte_image_2d_io_plugin::loadTheImage(fenk_image_2d_of<vxl_byte>& image, const std::string& path,
                                                const std::string& format_name, const std::string& colour_name)
{
  // Only the base dispatches. A derived plug-in that does not override this gets false instead of
  // calling through the registry, where it would reach itself.
  if (is_a() != base_name || registry_ == nullptr)
    return false;
  for (trov_byte_image_2d_io_plugin* p : *registry_)
    if (p->loadTheImage(image, path, format_name, colour_name))
      return true;
  return false;
}

bool trov_byte_image_2d_io_plugin::can_be_loaded(const std::string& path)
{
  if (is_a() != base_name || registry_ == nullptr)
    return false;
  for (trov_byte_image_2d_io_plugin* p : *registry_)
    if (p->can_be_loaded(path))
      return true;
  return false;
}

void trov_byte_image_2d_io_plugin::register_plugin(trov_byte_image_2d_io_plugin* plugin)
{
  // Base instances are refused, because dispatching to one would run the same registry loop again.
  if (plugin == nullptr || plugin->is_a() == base_name)
    return;
  if (registry_ == nullptr) {
    // Built on the first registration, so its destructor runs at exit and deletes the plug-ins.
    static registry_cleanup cleanup;
    registry_ = new std::vector<trov_byte_image_2d_io_plugin*>;
  }
  registry_->push_back(plugin);
}

void trov_byte_image_2d_io_plugin::delete_all_plugins()
{
  if (registry_ == nullptr)
    return;
  for (trov_byte_image_2d_io_plugin* p : *registry_)
    delete p;
  delete registry_;
  // Reset to null, so a later registration builds a new registry and the exit cleanup then does
  // nothing.
  registry_ = nullptr;
}

unsigned trov_byte_image_2d_io_plugin::n_plugins()
{
  return registry_ == nullptr ? 0u : static_cast<unsigned>(registry_->size());
}
