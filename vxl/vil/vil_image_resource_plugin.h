#ifndef vil_image_resource_plugin_h_
#define vil_image_resource_plugin_h_
// Loaders of images that the file formats of this library do not read. Derived classes are
// registered once; vil_load_image_resource asks them before the file formats, and the base
// object's members ask every registered plug-in in turn.

#include <string>
#include <vil/vil_image_view_base.h>

class vil_image_resource_plugin
{
 public:
  vil_image_resource_plugin() = default;
  virtual ~vil_image_resource_plugin() = default;

  //: "vil_image_resource_plugin"; derived classes return their own name.
  virtual std::string is_a() const;

  //: Loads path into image. On the base class: asks each registered plug-in in registration
  //  order and returns true at the first that succeeds; false when none is registered.
  virtual bool load_the_image(vil_image_view_base_sptr& image, const std::string& path,
                              const std::string& filetype = "", const std::string& colour = "");

  //: True when the plug-in can load path. On the base class: true when a registered plug-in can.
  virtual bool can_be_loaded(const std::string& path);

  //: Adds a plug-in (owned from then on). Null pointers and base-class objects are refused.
  static void register_plugin(vil_image_resource_plugin* plugin);
  //: Deletes every registered plug-in.
  static void delete_all_plugins();
  //: Number of registered plug-ins.
  static unsigned n_plugins();

 private:
  vil_image_resource_plugin(const vil_image_resource_plugin&) = delete;
  vil_image_resource_plugin& operator=(const vil_image_resource_plugin&) = delete;
};

#endif // vil_image_resource_plugin_h_
