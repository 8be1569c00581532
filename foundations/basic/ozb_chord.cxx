/*
 * Binary reading and writing and text printing of row spans, one at a time and in vectors. The
 * free vsl functions for a single span forward to the member b_write and b_read, so a span is
 * three ints with no version number. A vector of spans goes through the vsl list record.
 */
#include "ozb_chord.h"

#include <ostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>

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
  // The values are read into locals and copied in only after all three reads succeed, so a failed
  // or short read leaves the span unchanged.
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
  vsl_b_write<ozb_chord>(bfs, chords);
}

void vsl_b_read(vsl_b_istream& bfs, std::vector<ozb_chord>& chords)
{
  // Every span takes at least three bytes.
  vsl_b_read_record_list(bfs, chords, 3);
}

void vsl_print_summary(std::ostream& os, const std::vector<ozb_chord>& chords)
{
  vsl_print_summary<ozb_chord>(os, chords);
}
