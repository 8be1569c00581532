#ifndef vul_file_h_
#define vul_file_h_
//:
// \file
// \brief Questions about files and operations on path names.

#include <string>

// The questions about a path answer false (or 0) when the path cannot be examined; the system running
// out of memory while examining it (stat() failing with ENOMEM) is no answer, and is std::bad_alloc.
struct vul_file
{
  //: True when stat() succeeds on the path (files and directories alike).
  static bool exists(const std::string& path);
  //: True when the path exists and is a directory.
  static bool is_directory(const std::string& path);
  //: True when the path (links followed) is a regular file: not a directory, device, FIFO or socket.
  static bool is_regular_file(const std::string& path);
  //: Size in bytes, or 0 when the path cannot be examined.
  static unsigned long size(const std::string& path);
  //: Creates a directory (mode 0755); true on success.
  static bool make_directory(const std::string& path);
  //: Current working directory ("" when it cannot be found).
  static std::string get_cwd();

  //: From the last '.' of the last path component, inclusive ("" when there is none): "a/b.png" -> ".png".
  static std::string extension(const std::string& path);
  //: The path without its extension: "a/b.png" -> "a/b".
  static std::string strip_extension(const std::string& path);
  //: The last path component: "a/b.png" -> "b.png".
  static std::string strip_directory(const std::string& path);
  //: The last path component, without suffix when it ends with it: basename("a/b.png", ".png") -> "b".
  static std::string basename(const std::string& path, const char* suffix = nullptr);
  //: Everything before the last '/': "a/b.png" -> "a"; "b.png" -> "."; "/b" -> "/".
  static std::string dirname(const std::string& path);
};

#endif // vul_file_h_
