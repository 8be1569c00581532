#include "ozb_chord.h"

#include <cstddef>
#include <iostream>
#include <ostream>
#include <string>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_block_binary.h>
#include <vsl/vsl_indent.h>

void ozb_chord::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, start_x_);
  vsl_b_write(bfs, end_x_);
  vsl_b_write(bfs, y_);
}

void ozb_chord::b_read(vsl_b_istream& bfs)
{
  if (!bfs)
    return;
  int sx = 0, ex = 0, y = 0;
  vsl_b_read(bfs, sx);
  vsl_b_read(bfs, ex);
  vsl_b_read(bfs, y);
  if (!bfs)
    return;
  start_x_ = sx;
  end_x_ = ex;
  y_ = y;
}

void vsl_b_write(vsl_b_ostream& bfs, const ozb_chord& c)
{
  c.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, ozb_chord& c)
{
  c.b_read(bfs);
}

std::ostream& operator<<(std::ostream& os, const ozb_chord& c)
{
  return os << "([" << c.start_x() << ',' << c.end_x() << "]," << c.y() << ')';
}

void vsl_print_summary(std::ostream& os, const ozb_chord& c)
{
  os << c;
}

void vsl_b_write(vsl_b_ostream& bfs, const std::vector<ozb_chord>& chords)
{
  const short version = 2;
  vsl_b_write(bfs, version);
  const unsigned n = static_cast<unsigned>(chords.size());
  vsl_b_write(bfs, n);
  if (n == 0)
    return;
  vsl_b_write(bfs, false);  // the spans follow one by one
  for (const ozb_chord& c : chords)
    c.b_write(bfs);
}

namespace
{
void report_and_set_bad(vsl_b_istream& bfs, const std::string& problem)
{
  std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
            << "           " << problem << '\n';
  bfs.is().clear(std::ios::badbit);
}

// The older form of a list is still read; say so once per run.
void old_form_notice()
{
  static bool told = false;
  if (!told)
  {
    told = true;
    std::cerr << "Function " << "vsl_b_read_block_old()" << " is deprecated." << std::endl;
  }
}
} // namespace

void vsl_b_read(vsl_b_istream& bfs, std::vector<ozb_chord>& chords)
{
  if (!bfs)
    return;
  short version = 0;
  vsl_b_read(bfs, version);
  if (!bfs)
    return;
  if (version != 1 && version != 2)
  {
    report_and_set_bad(bfs, "Unknown version number " + std::to_string(version));
    return;
  }
  unsigned n = 0;
  vsl_b_read(bfs, n);
  if (!bfs)
    return;

  std::vector<ozb_chord> read;
  if (n > 0)
  {
    // Every span takes at least three bytes.
    if (!bfs.can_hold(n, 3))
    {
      report_and_set_bad(bfs, "Stored length " + std::to_string(n) + " is more than the stream holds");
      return;
    }
    if (version == 2)
    {
      if (!vsl_block_binary_read_confirm_specialisation(bfs, false))
        return;
    }
    else
    {
      old_form_notice();
    }
    // Grow as the spans arrive, so that a damaged count cannot allocate ahead of the data.
    for (unsigned i = 0; i < n; ++i)
    {
      ozb_chord c;
      c.b_read(bfs);
      if (!bfs)
        return;
      read.push_back(c);
    }
  }
  chords.swap(read);
}

void vsl_print_summary(std::ostream& os, const std::vector<ozb_chord>& chords)
{
  os << vsl_indent() << "Vector length: " << chords.size() << std::endl;
  for (std::size_t i = 0; i < chords.size() && i < 5; ++i)
  {
    os << vsl_indent() << ' ' << i << ": ";
    vsl_indent_inc(os);
    vsl_print_summary(os, chords[i]);
    os << std::endl;
    vsl_indent_dec(os);
  }
  if (chords.size() > 5)
    os << vsl_indent() << " ...\n";
}
