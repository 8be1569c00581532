/*
 * Describes named groups of shape point indices (parts) and lists of them. Each trov_part keeps
 * its index list, a cached largest index, a form code limited to three known forms and a jagged
 * flag. trov_parts holds a vector of parts and can renumber their indices densely, gather their
 * distinct indices, or become one closed part over n points. Both are stored as version-1 binary
 * records; a part's b_read checks the form code and takes the values only when the whole record is
 * sound.
 */
#include "trov_parts.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <vsl/vsl_vector_io.h>

// ---------------------------------------------------------------------------------------------
// trov_part

trov_part::~trov_part() = default;

std::string trov_part::is_a() const { return "trov_part"; }

namespace
{
// An empty list gives 0, the same as a list whose largest index is 0.
int largest_of(const std::vector<int>& v)
{
  if (v.empty())
    return 0;
  return *std::max_element(v.begin(), v.end());
}

// Null for any other code; print_summary then prints the number, and b_read rejects the record.
const char* form_word(int form)
{
  switch (form)
  {
    case trov_part::open_boundary: return "open_boundary";
    case trov_part::closed_boundary: return "closed_boundary";
    case trov_part::set_of_points: return "set_of_points";
    default: return nullptr;
  }
}
} // namespace

// The cached largest index is recomputed whenever the indices are replaced.
void trov_part::set_indices(const std::vector<int>& indices)
{
  indices_ = indices;
  largest_index_ = largest_of(indices_);
}

void trov_part::update_largest_index() { largest_index_ = largest_of(indices_); }

void trov_part::swap(trov_part& p) noexcept
{
  indices_.swap(p.indices_);
  std::swap(largest_index_, p.largest_index_);
  std::swap(jagged_, p.jagged_);
  std::swap(form_, p.form_);
  name_.swap(p.name_);
}

// n = 4 gives indices 0 to 3 and largest 3; n = 0 gives an empty list with largest -1, where
// largest_of would give 0. The name is left as it was.
bool trov_part::set_closed_range(int n)
{
  indices_.clear();
  for (int i = 0; i < n; ++i)
    indices_.push_back(i);
  largest_index_ = n - 1;
  form_ = closed_boundary;
  jagged_ = 1;
  return true;
}

bool trov_part::operator==(const trov_part& p) const
{
  // largest_index_ is left out of the comparison.
  return jagged_ == p.jagged_ && form_ == p.form_ && name_ == p.name_ && indices_ == p.indices_;
}

void trov_part::print_summary(std::ostream& os) const
{
  os << "part \"" << name_ << "\" {\n";
  os << "    indices(";
  for (std::size_t i = 0; i < indices_.size(); ++i)
  {
    if (i > 0)
      os << ',';
    os << indices_[i];
  }
  os << ")\n";
  const char* word = form_word(form_);
  if (word)
    os << "    form " << word << '\n';
  else
    os << "    form " << form_ << '\n';
  // Point density and jagged or smooth are printed only for the two boundary forms.
  if (form_ != set_of_points)
  {
    os << "    point_density 1\n";
    os << (jagged_ ? "    jagged\n" : "    smooth\n");
  }
  os << "}\n\n";
}

void trov_part::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, indices_);
  // The cached largest index is stored too, and b_read takes it as stored without recomputing it.
  vsl_b_write(bfs, largest_index_);
  vsl_b_write(bfs, jagged_);
  vsl_b_write(bfs, form_);
  vsl_b_write(bfs, name_);
}

void trov_part::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "trov_part::b_read() "))
    return;
  std::vector<int> indices;
  int largest = 0, jagged = 0, form = 0;
  std::string name;
  vsl_b_read(bfs, indices);
  vsl_b_read(bfs, largest);
  vsl_b_read(bfs, jagged);
  vsl_b_read(bfs, form);
  vsl_b_read(bfs, name);
  if (!bfs)
    return;
  // Only the three known form codes are accepted; another one makes the stream bad and leaves this
  // part unchanged.
  if (!form_word(form))
  {
    std::cerr << "I/O ERROR: trov_part::b_read(vsl_b_istream&)\n"
              << "           Unknown form code " << form << '\n';
    vsl_detail::set_bad(bfs);
    return;
  }
  // Values are taken over only after every field has been read and checked.
  indices_.swap(indices);
  largest_index_ = largest;
  jagged_ = jagged;
  form_ = form;
  name_.swap(name);
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_part& p) { p.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_part& p) { p.b_read(bfs); }

std::ostream& operator<<(std::ostream& os, const trov_part& p)
{
  p.print_summary(os);
  return os;
}

void vsl_print_summary(std::ostream& os, const trov_part& p) { p.print_summary(os); }

// ---------------------------------------------------------------------------------------------
// List of parts

void vsl_b_write(vsl_b_ostream& bfs, const std::vector<trov_part>& parts)
{
  vsl_b_write<trov_part>(bfs, parts);
}

void vsl_b_read(vsl_b_istream& bfs, std::vector<trov_part>& parts)
{
  // A part record takes at least 8 bytes (version, empty index list, three ints, empty name).
  vsl_b_read_record_list(bfs, parts, 8);
}

void vsl_print_summary(std::ostream& os, const std::vector<trov_part>& parts)
{
  vsl_print_summary<trov_part>(os, parts);
}

// ---------------------------------------------------------------------------------------------
// trov_parts

trov_parts::~trov_parts() = default;

std::string trov_parts::is_a() const { return "trov_parts"; }

void trov_parts::print_summary(std::ostream& os) const
{
  for (const trov_part& p : parts_)
  {
    p.print_summary(os);
    os << '\n';
  }
}

void trov_parts::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, parts_);
}

void trov_parts::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "trov_parts::b_read() "))
    return;
  vsl_b_read(bfs, parts_);
}

void trov_parts::reindex()
{
  // Indices are numbered in order of first appearance over all parts: parts {5,9} and {9,2} become
  // {0,1} and {1,2}, so a shared index keeps one new number.
  std::map<int, int> new_number;
  int c = 0;
  for (trov_part& part : parts_)
  {
    std::vector<int> v = part.indices();
    for (int& index : v)
    {
      const auto it = new_number.find(index);
      if (it != new_number.end())
        index = it->second;
      else
      {
        new_number[index] = c;
        index = c;
        ++c;
      }
    }
    part.set_indices(v);
  }
}

void trov_parts::point_subset(std::vector<unsigned>& subset) const
{
  // Swapping with an empty vector frees the old buffer, which clear() would keep.
  std::vector<unsigned>().swap(subset);
  std::size_t total = 0;
  for (const trov_part& part : parts_)
    total += part.indices().size();
  subset.reserve(total);
  std::set<int> seen;
  for (const trov_part& part : parts_)
    for (int index : part.indices())
      if (index >= 0 && seen.insert(index).second)
        subset.push_back(static_cast<unsigned>(index));
  // The reservation counts duplicates; when over 100 slots stay unused the vector is copied into
  // one of exact size.
  if (subset.capacity() > subset.size() + 100)
    std::vector<unsigned>(subset.begin(), subset.end()).swap(subset);
}

int trov_parts::max_index() const
{
  // Starting at 0 makes an empty list, or parts whose largest indices are all negative, give 0.
  int m = 0;
  for (const trov_part& part : parts_)
    m = std::max(m, part.largest_index());
  return m;
}

bool trov_parts::set_single_part(int n)
{
  // Parts after the first are dropped; the first keeps its name, and set_closed_range replaces its
  // indices, form and jagged flag.
  parts_.resize(1);
  parts_[0].set_closed_range(n);
  return true;
}

void vsl_b_write(vsl_b_ostream& bfs, const trov_parts& p) { p.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_parts& p) { p.b_read(bfs); }

std::ostream& operator<<(std::ostream& os, const trov_parts& p)
{
  // The class name stands on its own line, and each part's summary follows.
  os << p.is_a() << ": " << '\n';
  vsl_indent_inc(os);
  p.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

void vsl_print_summary(std::ostream& os, const trov_parts& p) { p.print_summary(os); }
