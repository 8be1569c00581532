/*
 * Merges an ordered list of owned member samplers into one sampler whose vector is the members'
 * vectors laid end to end. Sizes and values per pixel are sums over the members; sampling lets
 * each member write its slice in list order, while reconstruction and the default image go to the
 * first member, aborting when there is none. Binding a region, adding a member, copying,
 * configuring and reading clone or bind the members so that each follows the merged sampler's
 * region. Configuring and reading count their nesting in file-scope counters, and reading builds
 * the new list aside, taking it over only when the stream stays good.
 */
#include "zelk_merged_sampler.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <utility>

#include <vsl/vsl_b_read_block_old.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>
#include <vsl/vsl_container_io_detail.h>
#include <vsl/vsl_vector_io.h>

#include <ozb_nesting_guard.h>
#include <ozb_parse_block.h>
#include <ozb_stream_alloc.h>

#include "zelk_region_to_sample.h"

namespace
{
const char* const reader_name = "vsl_b_read(vsl_b_istream&, zelk_merged_sampler&) ";

//: How deeply merged samplers are being read, and configured, inside one another.
unsigned reading_depth = 0;
// Shared by every merged sampler, so a member read or configured inside another one counts toward
// the outer one's depth.
unsigned configuring_depth = 0;
} // namespace

zelk_merged_sampler::zelk_merged_sampler() = default;

zelk_merged_sampler::zelk_merged_sampler(const zelk_merged_sampler& s) : zelk_region_sampler(s)
{
  // Each clone is owned before the list grows: a list that cannot grow must not leak it.
  for (const std::unique_ptr<zelk_region_sampler>& m : s.samplers_)
  {
    std::unique_ptr<zelk_region_sampler> c(m->clone());
    samplers_.push_back(std::move(c));
  }
}

zelk_merged_sampler& zelk_merged_sampler::operator=(const zelk_merged_sampler& s)
{
  if (this == &s)
    return *this;
  // Clones are made into a separate list before anything of this object changes, so a clone that
  // throws leaves the sampler as it was; the old members are deleted with members after the swap.
  std::vector<std::unique_ptr<zelk_region_sampler>> members;
  for (const std::unique_ptr<zelk_region_sampler>& m : s.samplers_)
  {
    std::unique_ptr<zelk_region_sampler> c(m->clone());
    members.push_back(std::move(c));
  }
  zelk_region_sampler::operator=(s);
  samplers_.swap(members);
  return *this;
}

zelk_merged_sampler::~zelk_merged_sampler() = default;

void zelk_merged_sampler::set_region(zelk_region_to_sample* region)
{
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
    m->set_region(region);
  zelk_region_sampler::set_region(region);
}

void zelk_merged_sampler::add_sampler(const zelk_region_sampler& s)
{
  std::unique_ptr<zelk_region_sampler> c(s.clone());
  samplers_.push_back(std::move(c));
  // Without a region the clone is left as cloned; a later set_region binds it with the others.
  if (region_ptr() != nullptr)
    samplers_.back()->set_region(region_ptr());
}

unsigned long long zelk_merged_sampler::long_vector_size() const
{
  // Summed as unsigned long long so that large member sizes do not wrap; vector_size checks the
  // sum against unsigned.
  unsigned long long n = 0;
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
    n += m->long_vector_size();
  return n;
}

unsigned zelk_merged_sampler::vector_size() const
{
  const unsigned long long n = long_vector_size();
  // Two members of 3,000,000,000 values each give 6,000,000,000, above UINT_MAX, so this aborts
  // instead of returning a truncated size.
  if (n > UINT_MAX)
  {
    std::cerr << "zelk_merged_sampler::vector_size() The members' vector sizes add up to " << n
              << ", more than a texture vector can hold." << std::endl;
    std::abort();
  }
  return unsigned(n);
}

unsigned zelk_merged_sampler::values_per_pixel() const
{
  unsigned n = 0;
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
    n += m->values_per_pixel();
  return n;
}

zelk_region_sampler& zelk_merged_sampler::first_member(const char* who)
{
  if (samplers_.empty())
  {
    std::cerr << "ERROR: zelk_merged_sampler::" << who << '\n' << "No samplers to use." << std::endl;
    std::abort();
  }
  return *samplers_.front();
}

void zelk_merged_sampler::clearDefault(fenk_image& image)
{
  first_member("clearDefault").clearDefault(image);
}

void zelk_merged_sampler::sample1(double* v, const fenk_image& image, const trov_points& points)
{
  // Members of sizes 4 and 6 write v[0..3] and then v[4..9]; v must hold vector_size() values, and
  // each member's vector_size can itself abort.
  std::size_t offset = 0;
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
  {
    m->sample1(v + offset, image, points);
    offset += m->vector_size();
  }
}

unsigned zelk_merged_sampler::image_planes() const
{
  if (samplers_.empty())
    return n_default_planes();
  // Members that sample images of any number of planes (a random sampler) leave the choice to
  // the others.
  unsigned planes = any_image_planes;
  // Members reporting 3, any and 3 give 3; 1 and 3 give no_image_planes; members that all report
  // any give any_image_planes.
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
  {
    const unsigned p = m->image_planes();
    if (p == any_image_planes)
      continue;
    if (p == no_image_planes || (planes != any_image_planes && p != planes))
      return no_image_planes;
    planes = p;
  }
  return planes;
}

namespace
{
//: "member <i> a <class>, which " followed by what.
std::string member_text(std::size_t i, const zelk_region_sampler& m, const std::string& what)
{
  return "member " + std::to_string(i) + " a " + m.is_a() + ", which " + what;
}

//: "samples <n>-plane images", or "samples no image" for no_image_planes.
std::string planes_text(unsigned planes)
{
  if (planes == zelk_region_sampler::no_image_planes)
    return "samples no image";
  return "samples " + std::to_string(planes) + "-plane images";
}
} // namespace

std::string zelk_merged_sampler::sampling_problem(const fenk_image& image) const
{
  if (region_ptr() == nullptr)
    return "has no sampling region";
  // Every member samples the one image: members of different numbers of planes leave no image
  // that suits them all, whatever image is given.
  if (!samplers_.empty() && image_planes() == no_image_planes)
  {
    // The first member that samples images of a given number of planes, the first after it that
    // samples another number, or before that a member that no image suits (a merged sampler whose
    // members differ).
    std::size_t first = samplers_.size();
    // Finds the members to name: with members reporting any, 1 and 3, first becomes 1, and at i =
    // 2 the 3 differs, so the text names members 1 and 2.
    for (std::size_t i = 0; i < samplers_.size(); ++i)
    {
      const zelk_region_sampler& m = *samplers_[i];
      const unsigned p = m.image_planes();
      if (p == any_image_planes)
        continue;
      if (p == no_image_planes)
      {
        const std::string why = m.sampling_problem(image);
        // A member that gives no_image_planes with no problem text of its own is described as
        // sampling no image.
        return "has as " + member_text(i, m, why.empty() ? planes_text(no_image_planes) : why);
      }
      if (first == samplers_.size())
        first = i;
      else if (p != samplers_[first]->image_planes())
        return "has members that sample images of different numbers of planes: " +
               member_text(first, *samplers_[first], planes_text(samplers_[first]->image_planes())) + ", and " +
               member_text(i, m, planes_text(p));
    }
  }
  // Reached also when the planes agree; the first member with a problem of its own decides the
  // text, and an empty string means no member has one.
  for (std::size_t i = 0; i < samplers_.size(); ++i)
  {
    const zelk_region_sampler& m = *samplers_[i];
    const std::string why = m.sampling_problem(image);
    if (!why.empty())
      return "has as " + member_text(i, m, why);
  }
  return std::string();
}

bool zelk_merged_sampler::depends_on_earlier_samples() const
{
  for (const auto& m : samplers_)
    if (m->depends_on_earlier_samples())
      return true;
  return false;
}

void zelk_merged_sampler::subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&)
{
  not_implemented("subSample1");
}

void zelk_merged_sampler::reconstructDefault1(fenk_image& image, const double* v)
{
  first_member("reconstructDefault1").reconstructDefault1(image, v);
}

void zelk_merged_sampler::reconstruct1(fenk_image& image, const double* v, const trov_points& points)
{
  first_member("reconstruct1").reconstruct1(image, v, points);
}

std::string zelk_merged_sampler::is_a() const
{
  return "zelk_merged_sampler";
}

zelk_region_sampler* zelk_merged_sampler::clone() const
{
  return new zelk_merged_sampler(*this);
}

void zelk_merged_sampler::print_summary(std::ostream& os) const
{
  zelk_region_sampler::print_summary(os);
  vsl_detail::print_container_summary(os, samplers_, "Vector length: ", vsl_detail::index_label(),
                                      [](std::ostream& o, const std::unique_ptr<zelk_region_sampler>& m) {
                                        o << m.get();
                                      });
}

// ---- configuration ----

bool zelk_merged_sampler::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  // The depth is checked before the block is parsed, so a block nested too deep is refused without
  // reading it.
  const ozb_nesting_guard guard(configuring_depth, max_nesting);
  if (!guard.ok())
  {
    std::cerr << "ERROR: zelk_merged_sampler::init_from_stream :\n"
              << "Merged samplers nested more than " << max_nesting << " deep" << std::endl;
    return false;
  }
  const std::string block = ozb_parse_block(is, false, "//");
  // Without its braces.
  std::istringstream text(block.size() >= 2 ? block.substr(1, block.size() - 2) : std::string());
  // A label too long for a string's own room allocates as it is read: memory that runs out then
  // comes out as std::bad_alloc, not as the end of the block.
  std::string word;
  while (ozb_extract(text, word))
  {
    if (word != "sampler:")
    {
      std::cerr << "ERROR: zelk_merged_sampler::init_from_stream :\n"
                << "Unexpected label \"" << word << "\" in control file" << std::endl;
      return false;
    }
    // The region is fetched only when a member is met, so a block without members needs no region.
    zelk_region_to_sample* r = &region();
    // The member's region object lives only for this iteration; a clone of its sampler is what is
    // kept, and members appended before a failure stay.
    const std::unique_ptr<zelk_region_to_sample> member(zelk_region_to_sample::config_new_region(text, extra, r));
    if (!member)
      return false;
    std::unique_ptr<zelk_region_sampler> c(member->sampler()->clone());
    samplers_.push_back(std::move(c));
  }
  return true;
}

// ---- record ----

void zelk_merged_sampler::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
  // The member list is written as a version-2 vector record so that the vector record head read in
  // b_read accepts it.
  const short list_version = 2;
  vsl_b_write(bfs, list_version);
  const unsigned n = unsigned(samplers_.size());
  vsl_b_write(bfs, n);
  // An empty list is the count alone: the reader skips the flag when the count is 0.
  if (n == 0)
    return;
  vsl_b_write(bfs, false);
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
    vsl_b_write(bfs, static_cast<const zelk_region_sampler*>(m.get()));
}

void zelk_merged_sampler::b_read(vsl_b_istream& bfs)
{
  // A stream already bad reads nothing and leaves the sampler as it is.
  if (!bfs)
    return;
  const ozb_nesting_guard guard(reading_depth, max_nesting);
  if (!guard.ok())
  {
    std::cerr << "I/O ERROR: " << reader_name << "\n           Merged samplers nested more than " << max_nesting
              << " deep\n";
    vsl_detail::set_bad(bfs);
    return;
  }
  short version = 0;
  // Only version 1 is accepted; any other value puts the stream into its bad state through
  // read_version.
  if (!vsl_detail::read_version(bfs, version, 1, reader_name))
    return;

  // The base record is read into this sampler; its settings are put back when the members fail
  // to read, for want of memory too.
  const settings_type saved = settings();
  zelk_region_sampler::b_read(bfs);
  std::vector<std::unique_ptr<zelk_region_sampler>> members;
  try
  {
    // Every member record holds at least a class name of one character.
    const vsl_detail::vector_record_head head = vsl_detail::read_vector_record_head(bfs, 2, 2);
    if (head.read_on && head.n != 0)
    {
      // A record in the old form carries no flag, so the flag is confirmed only for the newer
      // form.
      if (head.old_form)
        vsl_b_read_block_old_deprecation_notice();
      if (head.old_form || vsl_block_binary_read_confirm_specialisation(bfs, false))
      {
        for (std::size_t i = 0; i < head.n && !!bfs; ++i)
        {
          // The raw pointer goes into a unique_ptr at once, so a member read before the stream
          // fails is deleted on every way out of the loop.
          zelk_region_sampler* p = nullptr;
          vsl_b_read(bfs, p);
          std::unique_ptr<zelk_region_sampler> member(p);
          if (!bfs)
            break;
          if (!member)
          {
            std::cerr << "I/O ERROR: " << reader_name << "\n           Member " << i << " is a null sampler\n";
            vsl_detail::set_bad(bfs);
            break;
          }
          members.push_back(std::move(member));
        }
      }
    }
  }
  catch (...)
  {
    set_settings(saved);
    throw;
  }
  // A bad stream, including one made bad by a member, restores the base settings and keeps the old
  // members.
  if (!bfs)
  {
    set_settings(saved);
    return;
  }
  // The old members are deleted with members when this function returns.
  samplers_.swap(members);
  // The new members are bound to this sampler's region, which may be null.
  for (const std::unique_ptr<zelk_region_sampler>& m : samplers_)
    m->set_region(region_ptr());
}
