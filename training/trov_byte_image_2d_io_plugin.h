#ifndef trov_byte_image_2d_io_plugin_h_
#define trov_byte_image_2d_io_plugin_h_
//:
// \file
// \brief Load plug-ins of the byte image reader, with their process-wide registry. The byte image
// reader asks the plug-ins before the image library; none is registered by the system.
//
// On an object of this base class, loadTheImage and can_be_loaded ask every registered plug-in in
// registration order and answer true at the first that does.

#include <string>
#include <vector>
#include <vxl_config.h>

template <class T>
class fenk_image_2d_of;

class trov_byte_image_2d_io_plugin
{
 public:
  trov_byte_image_2d_io_plugin() = default;
  virtual ~trov_byte_image_2d_io_plugin();

  //: "trov_byte_image_2d_io_plugin"; derived plug-ins give their own name.
  virtual std::string is_a() const;

  //: Loads path into image (pixels and transform); colour names the colour mode ("", "Grey", "RGB").
  virtual bool loadTheImage(fenk_image_2d_of<vxl_byte>& image, const std::string& path,
                            const std::string& format_name, const std::string& colour_name);

  //: True when the plug-in can load path.
  virtual bool can_be_loaded(const std::string& path);

  //: Appends a plug-in to the registry, which owns it from then on. Null pointers and objects of
  //  the base class are refused (and not deleted).
  static void register_plugin(trov_byte_image_2d_io_plugin* plugin);
  //: Deletes every registered plug-in and the registry.
  static void delete_all_plugins();
  //: Number of registered plug-ins.
  static unsigned n_plugins();

 private:
  trov_byte_image_2d_io_plugin(const trov_byte_image_2d_io_plugin&) = delete;
  trov_byte_image_2d_io_plugin& operator=(const trov_byte_image_2d_io_plugin&) = delete;

  static std::vector<trov_byte_image_2d_io_plugin*>* registry_;
};

#endif // trov_byte_image_2d_io_plugin_h_
