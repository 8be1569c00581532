/*
 * Implements what every texture sampler shares: binding to a region, sizing the texture vector,
 * checking arguments before the virtual work functions run, reading the three base settings from a
 * property block and a binary record, and the vsl plumbing for polymorphic I/O. sample and
 * subSample resize the output vector and then pass its raw storage to sample1 or subSample1; the
 * reconstruct entry points read the vector instead, so they abort on a wrong length. A derived
 * init_from_stream calls read_props_block, then read_base_props, then reads its own keys, then
 * calls remove_props and check_no_unknown_props. A derived b_read saves settings() before the base
 * record so it can restore them.
 */
#include "zelk_region_sampler.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include <vil/vil_image_view_base.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include <fenk_image_2d.h>
#include <ozb_parse_block.h>
#include <trov_read_version.h>

#include "zelk_region_to_sample.h"

zelk_region_sampler::zelk_region_sampler() = default;

zelk_region_sampler::~zelk_region_sampler() = default;

// Only the pointer is stored; null is accepted, after which region() aborts.
void zelk_region_sampler::set_region(zelk_region_to_sample* region)
{
  region_ = region;
}

zelk_region_to_sample& zelk_region_sampler::region()
{
  if (region_ == nullptr)
  {
    std::cerr << "zelk_region_sampler::region() No object defined." << std::endl;
    std::abort();
  }
  return *region_;
}

const zelk_region_to_sample& zelk_region_sampler::region() const
{
  if (region_ == nullptr)
  {
    std::cerr << "zelk_region_sampler::region() No object defined." << std::endl;
    std::abort();
  }
  return *region_;
}

unsigned zelk_region_sampler::vector_size() const
{
  // The product is taken in unsigned and is exact only while it fits; 1000 positions x 2 values x
  // 3 planes gives 6000.
  return region().n_pixels() * values_per_pixel() * n_default_planes_;
}

unsigned long long zelk_region_sampler::long_vector_size() const
{
  // The first factor is widened before the multiplication, so the whole product is formed in
  // unsigned long long.
  return (unsigned long long)region().n_pixels() * values_per_pixel() * n_default_planes_;
}

bool zelk_region_sampler::depends_on_earlier_samples() const
{
  return false;
}

unsigned zelk_region_sampler::image_planes() const
{
  return n_default_planes_;
}

std::string zelk_region_sampler::sampling_problem(const fenk_image& image) const
{
  if (region_ == nullptr)
    return "has no sampling region";
  // Only images of class fenk_image_2d have their plane count checked here; other image classes
  // pass and are left to the concrete sampler.
  const fenk_image_2d* im = dynamic_cast<const fenk_image_2d*>(&image);
  if (im != nullptr && im->image_base().nplanes() != n_default_planes_)
    return "samples " + std::to_string(n_default_planes_) + "-plane images, not " +
           std::to_string(im->image_base().nplanes()) + "-plane images";
  return std::string();
}

std::string zelk_region_sampler::is_a() const
{
  return "zelk_region_sampler";
}

void zelk_region_sampler::sample(vnl_vector<double>& v, const fenk_image& image, const trov_points& points)
{
  // The vector is resized only when its length differs, so a vector reused at the right length
  // keeps its storage.
  const unsigned n = vector_size();
  if (v.size() != n)
    v.set_size(n);
  sample1(v.data_block(), image, points);
}

void zelk_region_sampler::subSample(vnl_vector<double>& v, const std::vector<int>& indices,
                                    const fenk_image& image, const trov_points& points)
{
  // The length follows the indices, not the region; 10 indices x 1 value x 3 planes gives 30.
  const std::size_t n = indices.size() * values_per_pixel() * n_default_planes_;
  if (v.size() != n)
    v.set_size(n);
  subSample1(v.data_block(), indices, image, points);
}

void zelk_region_sampler::reconstructDefault(fenk_image& image, const vnl_vector<double>& v)
{
  const unsigned n = vector_size();
  // Here v is input, so a wrong length stops the program instead of being resized.
  if (v.size() != n)
  {
    std::cerr << "zelk_region_sampler::reconstructDefault"
              << " : Vector wrong length" << std::endl
              << "Expected " << n << " got " << v.size() << std::endl;
    std::abort();
  }
  reconstructDefault1(image, v.data_block());
}

void zelk_region_sampler::reconstruct(fenk_image& image, const vnl_vector<double>& v, const trov_points& points)
{
  const unsigned n = vector_size();
  if (v.size() != n)
  {
    std::cerr << "zelk_region_sampler::reconstruct"
              << " : Vector wrong length" << std::endl
              << "Expected " << n << " got " << v.size() << std::endl;
    std::abort();
  }
  reconstruct1(image, v.data_block(), points);
}

void zelk_region_sampler::not_implemented(const std::string& class_name, const std::string& operation)
{
  std::cerr << class_name << "::" << operation << "() Not implemented. Sorry." << std::endl;
}

void zelk_region_sampler::not_implemented(const std::string& operation) const
{
  // is_a() is virtual, so the message names the concrete sampler's class.
  not_implemented(is_a(), operation);
}

// ---- property blocks ----

bool zelk_region_sampler::read_base_props(ozb_read_props_type& props)
{
  // atoi turns a non-numeric value into 0; the key is erased either way, so it is never reported
  // as unknown.
  ozb_read_props_type::iterator it = props.find("sample_interp");
  if (it != props.end())
  {
    if (!it->second.empty())
      sample_interp_ = std::atoi(it->second.c_str());
    props.erase(it);
  }
  it = props.find("warp_interp");
  if (it != props.end())
  {
    if (!it->second.empty())
      warp_interp_ = std::atoi(it->second.c_str());
    props.erase(it);
  }
  it = props.find("n_default_planes");
  if (it != props.end())
  {
    const std::string value = it->second;
    props.erase(it);
    if (!value.empty())
    {
      // atoi of a value beyond the range of int is undefined: take the leading integer through
      // strtol and refuse anything outside 0..max_default_planes, which would otherwise wrap to
      // an enormous plane count and size every texture vector after it.
      const long n = std::strtol(value.c_str(), nullptr, 10);
      // strtol reads the leading integer, so "3planes" gives 3, while "2048" and "-1" are refused
      // before anything is stored.
      if (n < 0 || n > long(max_default_planes))
      {
        std::cerr << "ERROR: zelk_region_sampler::read_base_props :\n"
                  << "n_default_planes: " << value << " is not a number of planes from 0 to "
                  << max_default_planes << '\n';
        return false;
      }
      n_default_planes_ = unsigned(n);
    }
  }
  return true;
}

ozb_read_props_type zelk_region_sampler::read_props_block(std::istream& is, const ozb_read_props_type& extra)
{
  // The brace-balanced block is cut from is first and parsed from its own string stream, so
  // reading stops at the end of the block.
  std::istringstream block(ozb_parse_block(is, false, "//"));
  const ozb_read_props_type props = ozb_read_props(block);
  return ozb_read_props_merge(props, extra, false);
}

void zelk_region_sampler::remove_props(ozb_read_props_type& props, const ozb_read_props_type& extra)
{
  // Labels from extra are removed after every reader has taken its own keys, so labels meant for
  // other readers are not reported as unknown.
  for (const auto& entry : extra)
    props.erase(entry.first);
}

bool zelk_region_sampler::check_no_unknown_props(const ozb_read_props_type& props, const std::string& who,
                                                 const std::string& labels_line)
{
  // An empty map means every label was consumed by some reader.
  if (props.empty())
    return true;
  std::cerr << "ERROR: " << who << " :\n" << labels_line << "List of unknown properties is : \n";
  ozb_read_props_print(std::cerr, props);
  return false;
}

bool zelk_region_sampler::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_region_sampler::init_from_stream",
                                "Some unknown property labels in description \n");
}

// ---- summary and record ----

void zelk_region_sampler::print_summary(std::ostream& os) const
{
  // The leading line end puts the settings below the "name: " that operator<< prints first.
  os << '\n'
     << vsl_indent() << "Sample  Interp: " << sample_interp_ << '\n'
     << vsl_indent() << "Warp    Interp: " << warp_interp_ << '\n'
     << vsl_indent() << "Default Planes: " << n_default_planes_ << '\n';
}

void zelk_region_sampler::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, sample_interp_);
  vsl_b_write(bfs, warp_interp_);
  vsl_b_write(bfs, n_default_planes_);
}

void zelk_region_sampler::b_read(vsl_b_istream& bfs)
{
  // 0 means the version was refused; nothing more is read.
  const short version = trov_read_version(bfs, "zelk_region_sampler::b_read() ", 2);
  if (version == 0)
    return;
  int sample_interp = 0, warp_interp = 0;
  unsigned n_planes = 1;  // version 1 holds no number of planes
  vsl_b_read(bfs, sample_interp);
  vsl_b_read(bfs, warp_interp);
  if (version == 2)
    vsl_b_read(bfs, n_planes);
  // The values stay in locals until every check passes, so a truncated or refused record leaves
  // the members as they were.
  if (!bfs)
    return;
  if (n_planes > max_default_planes)
  {
    std::cerr << "I/O ERROR: zelk_region_sampler::b_read()\n"
              << "           number of default planes " << n_planes << " is above " << max_default_planes
              << '\n';
    vsl_detail::set_bad(bfs);
    return;
  }
  sample_interp_ = sample_interp;
  warp_interp_ = warp_interp;
  n_default_planes_ = n_planes;
}

// ---- free functions ----

void vsl_add_to_binary_loader(const zelk_region_sampler& b)
{
  // The loader keeps this prototype and clones it when a record carries the matching class name.
  vsl_binary_loader<zelk_region_sampler>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_sampler* b)
{
  // The class name is written before the record so that the loader can choose the prototype on
  // reading.
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_region_sampler*& b)
{
  vsl_binary_loader<zelk_region_sampler>::instance().load_object(bfs, b);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_region_sampler& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_region_sampler& b)
{
  b.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const zelk_region_sampler& b)
{
  os << b.is_a() << ": ";
  // The indentation is raised around the summary so that its vsl_indent lines nest under the class
  // name.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_region_sampler* b)
{
  // A null pointer prints a text instead of being dereferenced.
  if (b)
    return os << *b;
  return os << "No zelk_region_sampler defined.";
}

void vsl_print_summary(std::ostream& os, const zelk_region_sampler* b)
{
  os << b;
}

// Instantiates the binary loader template for this base class.
VSL_BINARY_LOADER_INSTANTIATE(zelk_region_sampler);
