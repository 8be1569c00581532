// Fuzz target: the records of the model builders (a builder's configuration kept in a file). The
// first byte chooses the record: 0, a multi-resolution builder through its base's loader (the
// shape or the appearance builder, by the class name stored); 1, the shape-model builder; 2, the
// texture-model builder; 3, the single-level appearance-model builder. The rest is a vsl stream.
// A record that reads is written again: that record must read back and write the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <trov_mram_builder_base.h>
#include <trov_shape_model_builder.h>
#include <vsl/vsl_binary_io.h>
#include <zelk_app_model_builder.h>
#include <zelk_texture_model_builder.h>

#include "fuzz_support.h"

namespace
{
// Reading and writing a builder held by value, or through the base's loader.
template <class B>
struct by_value
{
  B value;
  void read(vsl_b_istream& is) { vsl_b_read(is, value); }
  void write(vsl_b_ostream& os) const { vsl_b_write(os, value); }
};

struct by_loader
{
  std::unique_ptr<trov_mram_builder_base> value;
  void read(vsl_b_istream& is)
  {
    trov_mram_builder_base* p = nullptr;
    vsl_b_read(is, p);
    value.reset(p);
  }
  void write(vsl_b_ostream& os) const { vsl_b_write(os, value.get()); }
};

template <class H>
std::string written(const H& h)
{
  std::ostringstream out(std::ios::binary);
  {
    vsl_b_ostream os(&out);
    h.write(os);
  }
  return out.str();
}

template <class H>
void read_write_read(const std::string& bytes)
{
  H first;
  {
    std::istringstream in(bytes, std::ios::binary);
    vsl_b_istream is(&in);
    first.read(is);
    if (!is)
      return;
  }
  const std::string once = written(first);
  H second;
  std::istringstream in(once, std::ios::binary);
  vsl_b_istream is(&in);
  second.read(is);
  if (!is || written(second) != once)
  {
    std::cerr << "fuzz_builders: a builder record that was read does not read back as itself\n";
    std::abort();
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  orvane_fuzz::register_loaders_once();
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3)
  {
    case 0: read_write_read<by_loader>(bytes); break;
    case 1: read_write_read<by_value<trov_shape_model_builder>>(bytes); break;
    case 2: read_write_read<by_value<zelk_texture_model_builder>>(bytes); break;
    default: read_write_read<by_value<zelk_app_model_builder>>(bytes); break;
  }
  return 0;
}
