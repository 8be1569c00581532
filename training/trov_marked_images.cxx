/*
 * Printing for the training-set interface: class name, then the derived summary with raised
 * indentation, or a fixed message for null.
 */
#include "trov_marked_images.h"

#include <ostream>

#include <vsl/vsl_indent.h>

trov_marked_images::~trov_marked_images() = default;

std::ostream& operator<<(std::ostream& os, const trov_marked_images& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_marked_images* b)
{
  if (b != nullptr)
    return os << *b;
  return os << "No trov_marked_images defined.";
}
