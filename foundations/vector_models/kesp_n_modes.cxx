/*
 * Holds the minimum, maximum and variance-proportion choice for a model's mode count, and moves it
 * to and from a brace-delimited text form and a versioned binary record. Text reading starts from
 * the defaults. Binary reading reads into locals and commits through set only while the stream is
 * still good. The free operators and vsl functions forward to the members.
 */
#include "kesp_n_modes.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include <ozb_stream_alloc.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

void kesp_n_modes::set_defaults()
{
  min = 0;
  max = 999;
  prop = 0.95;
}

void kesp_n_modes::set(int min_modes, int max_modes, double prop_value)
{
  min = min_modes;
  max = max_modes;
  prop = prop_value;
}

bool kesp_n_modes::operator==(const kesp_n_modes& other) const
{
  // min and max must match exactly, but prop only to within 1e-8: 0.95 and 0.95 + 5e-9 are equal,
  // while 0.95 and 0.95001 are not.
  return min == other.min && max == other.max && std::fabs(prop - other.prop) < 1e-8;
}

std::string kesp_n_modes::is_a() const
{
  return "kesp_n_modes";
}

bool kesp_n_modes::print(std::ostream& os) const
{
  os << " { min: " << min << " max: " << max << " prop: " << prop << " } ";
  return !os.fail();
}

bool kesp_n_modes::read(std::istream& is)
{
  // Because of this reset, "{ max: 5 }" yields min 0, max 5 and prop 0.95, whatever this object
  // held before.
  set_defaults();
  // Every word is read so that memory that runs out (a label too long for a string's own room
  // allocates) comes out as std::bad_alloc, not as the end of the block.
  char c = 0;
  if (!ozb_extract(is, c))
    return false;
  if (c != '{')
  {
    std::cerr << "Expected `{`, got: `" << c << '`' << std::endl;
    return false;
  }
  std::string word;
  while (ozb_extract(is, word))
  {
    if (word == "}")
      return true;
    // Values are read into temporaries: a failed extraction must not overwrite the field.
    if (word == "min:" || word == "max:")
    {
      int v = 0;
      if (!ozb_extract(is, v))
        return false;
      (word == "min:" ? min : max) = v;
    }
    else if (word == "prop:")
    {
      double v = 0.0;
      if (!ozb_extract(is, v))
        return false;
      prop = v;
    }
    else
    {
      std::cerr << "Unexpected label: <" << word << '>' << std::endl;
      return false;
    }
  }
  // The input ended before a closing "}": the fields read so far stay set, but the result is
  // false.
  return false;
}

void kesp_n_modes::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, min);
  vsl_b_write(bfs, max);
  vsl_b_write(bfs, prop);
}

void kesp_n_modes::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_n_modes::b_read() "))
    return;
  // The locals start from the current values, and set is reached only if all three reads succeed,
  // so a short record changes no field.
  int mn = min;
  int mx = max;
  double p = prop;
  vsl_b_read(bfs, mn);
  vsl_b_read(bfs, mx);
  vsl_b_read(bfs, p);
  if (!bfs)
    return;
  set(mn, mx, p);
}

std::ostream& operator<<(std::ostream& os, const kesp_n_modes& n)
{
  n.print(os);
  return os;
}

std::istream& operator>>(std::istream& is, kesp_n_modes& n)
{
  n.read(is);
  return is;
}

void vsl_b_write(vsl_b_ostream& bfs, const kesp_n_modes& n)
{
  n.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, kesp_n_modes& n)
{
  n.b_read(bfs);
}
