/*
 * Keeps the registered plug-ins, owned, in one function-local static vector. The base object's
 * load and query members walk it in registration order and stop at the first plug-in that
 * succeeds.
 */
#include "vil_image_resource_plugin.h"

#include <memory>
#include <vector>

namespace
{
std::vector<std::unique_ptr<vil_image_resource_plugin>>& registry()
{
  static std::vector<std::unique_ptr<vil_image_resource_plugin>> plugins;
  return plugins;
}

const char* base_name = "vil_image_resource_plugin";
} // namespace

std::string vil_image_resource_plugin::is_a() const { return base_name; }

bool vil_image_resource_plugin::load_the_image(vil_image_view_base_sptr& image, const std::string& path,
                                               const std::string& filetype, const std::string& colour)
{
  // Only a base-class object walks the list, so a derived plug-in that inherits this member
  // returns false instead of reaching itself again and recursing.
  if (is_a() != base_name) return false;
  for (auto& p : registry())
    if (p->load_the_image(image, path, filetype, colour)) return true;
  return false;
}

bool vil_image_resource_plugin::can_be_loaded(const std::string& path)
{
  if (is_a() != base_name) return false;
  for (auto& p : registry())
    if (p->can_be_loaded(path)) return true;
  return false;
}

void vil_image_resource_plugin::register_plugin(vil_image_resource_plugin* plugin)
{
  if (!plugin) return;
  // A registered base-class object would walk the list and reach itself, so it is deleted instead
  // of stored.
  if (plugin->is_a() == base_name) {
    delete plugin;
    return;
  }
  registry().emplace_back(plugin);
}

void vil_image_resource_plugin::delete_all_plugins() { registry().clear(); }

unsigned vil_image_resource_plugin::n_plugins() { return unsigned(registry().size()); }
