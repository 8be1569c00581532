#include "trov_read_version.h"

#include <cstdlib>
#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>

short trov_read_version(vsl_b_istream& bfs, const char* prefix, short max_version)
{
  short version = 0;
  return vsl_detail::read_version_or_abort(bfs, version, max_version, prefix) ? version : 0;
}

short trov_read_version_or_bad(vsl_b_istream& bfs, const char* prefix, short max_version)
{
  if (!bfs)
    return 0;
  short version = 0;
  vsl_b_read(bfs, version);
  if (!bfs)
    return 0;
  if (version >= 1 && version <= max_version)
    return version;
  std::cerr << prefix << "Unexpected version number " << version << std::endl;
  vsl_detail::set_bad(bfs);
  return 0;
}

short trov_read_named_version(vsl_b_istream& bfs, const std::string& cls, const char* load_prefix,
                              const char* prefix, short max_version)
{
  if (!bfs)
    return 0;
  std::string name;
  vsl_b_read(bfs, name);
  if (!bfs)
    return 0;
  if (name != cls) {
    std::cerr << load_prefix << "Attempted to load object of type " << name << " into object of type " << cls
              << std::endl;
    std::abort();
  }
  return trov_read_version(bfs, prefix, max_version);
}
