/*
 * Reads a collector pointer by loading it as a base pointer and downcasting it. A record of
 * another registered class is deleted and the stream is marked bad.
 */
#include "ozb_data_collector.h"

#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

void vsl_b_read(vsl_b_istream& bfs, ozb_data_collector*& b)
{
  b = nullptr;
  ozb_data_collector_base* base = nullptr;
  vsl_b_read(bfs, base);
  if (base == nullptr)
    return;
  b = dynamic_cast<ozb_data_collector*>(base);
  if (b == nullptr)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, ozb_data_collector*&)\n"
              << "           " << base->is_a() << " is not an ozb_data_collector\n";
    delete base;
    vsl_detail::set_bad(bfs);
  }
}
