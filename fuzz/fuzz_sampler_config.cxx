// Fuzz target: a sampler named and configured in text, as a model-building program reads it from
// its configuration (zelk_region_to_sample::config_new_region). "@TRI@" and "@PARTS@" in the input
// stand for the paths of a small triangle file and a small parts file that the target writes. A
// region that is made is written as a record; when its class is registered the record must read
// back and write the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <ozb_read_props.h>
#include <vsl/vsl_binary_io.h>
#include <zelk_region_to_sample.h>

#include "fuzz_support.h"

namespace
{
struct side_files
{
  std::string tri, parts;
  side_files() : tri(orvane_fuzz::scratch_file("_side.tri")), parts(orvane_fuzz::scratch_file("_side.parts"))
  {
    std::ofstream(tri) << "version: 1\nn_triangles: 2\n{\n { v1: 0 v2: 1 v3: 2 }\n { v1: 0 v2: 2 v3: 3 }\n}\n";
    std::ofstream(parts) << "part \"outline\" {\n  indices(0..3)\n  form closed_boundary\n  point_density 1\n"
                            "  smooth\n}\n";
  }
};

void replace_all(std::string& s, const std::string& from, const std::string& to)
{
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

std::string record_of(const zelk_region_to_sample* r)
{
  std::ostringstream out(std::ios::binary);
  {
    vsl_b_ostream os(&out);
    vsl_b_write(os, r);
  }
  return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  orvane_fuzz::register_loaders_once();
  static const side_files files;
  std::string text(reinterpret_cast<const char*>(data), size);
  replace_all(text, "@TRI@", files.tri);
  replace_all(text, "@PARTS@", files.parts);

  std::istringstream is(text);
  std::unique_ptr<zelk_region_to_sample> region(zelk_region_to_sample::config_new_region(is, {}, nullptr));
  if (!region)
    return 0;
  std::ostringstream summary;
  region->print_summary(summary);

  const std::string once = record_of(region.get());
  std::istringstream in(once, std::ios::binary);
  vsl_b_istream bis(&in);
  zelk_region_to_sample* back = nullptr;
  vsl_b_read(bis, back);
  std::unique_ptr<zelk_region_to_sample> owned(back);
  // The points region and the points sampler are not registered: a record that names them cannot
  // be read.
  if (once.find("zelk_points_") != std::string::npos)
    return 0;
  if (!bis || !owned || record_of(owned.get()) != once)
  {
    std::cerr << "fuzz_sampler_config: the region's record does not read back as itself\n";
    std::abort();
  }
  return 0;
}
