/*
 * Reads the opening of a binary record. trov_read_version leaves the range check to
 * vsl_detail::read_class_version and turns a failure into 0, and trov_read_named_version first
 * reads and compares the class name.
 */
#include "trov_read_version.h"

#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>

short trov_read_version(vsl_b_istream& bfs, const char* prefix, short max_version)
{
  short version = 0;
  return vsl_detail::read_class_version(bfs, version, max_version, prefix) ? version : 0;
}

short trov_read_named_version(vsl_b_istream& bfs, const std::string& cls, const char* load_prefix,
                              const char* prefix, short max_version)
{
  // A stream that is already bad yields 0 before anything is read.
  if (!bfs)
    return 0;
  std::string name;
  vsl_b_read(bfs, name);
  if (!bfs)
    return 0;
  if (name != cls) {
    std::cerr << load_prefix << "Attempted to load object of type " << vsl_detail::printable(name)
              << " into object of type " << cls << std::endl;
    // Setting the stream bad makes the caller's later reads stop as well.
    vsl_detail::set_bad(bfs);
    return 0;
  }
  return trov_read_version(bfs, prefix, max_version);
}
