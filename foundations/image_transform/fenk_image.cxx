// Abstract base of images with a world-to-image transform, and its loader.

#include "fenk_image.h"

#include <iostream>
#include <string>
#include <typeinfo>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

fenk_image::~fenk_image() = default;

std::string fenk_image::is_a() const
{
  // Built once on first call; each call returns a copy of it.
  static const std::string class_name_ = "fenk_image";
  return class_name_;
}

bool fenk_image::is_class(const std::string& name) const { return name == "fenk_image"; }

bool fenk_image::operator==(const fenk_image& other) const
{
  // Images of different dynamic classes compare unequal here, so equals only ever sees an image of
  // its own class when called through this operator.
  if (typeid(*this) != typeid(other)) return false;
  return equals(other);
}

// The loader keeps the prototype so that a stream naming its class can be read back through the
// pointer form of vsl_b_read.
void vsl_add_to_binary_loader(const fenk_image& b) { vsl_binary_loader<fenk_image>::instance().add(b); }

void vsl_b_write(vsl_b_ostream& bfs, const fenk_image& b) { b.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, fenk_image& b) { b.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const fenk_image* b)
{
  if (b)
  {
    // The class name goes first so the reader knows which registered prototype to clone before it
    // reads the record.
    vsl_b_write(bfs, b->is_a());
    b->b_write(bfs);
  }
  else
    vsl_b_write(bfs, std::string("VSL_NULL_PTR"));
}

void vsl_b_read(vsl_b_istream& bfs, fenk_image*& b) { vsl_binary_loader<fenk_image>::instance().load_object(bfs, b); }

void vsl_print_summary(std::ostream& os, const fenk_image& b) { b.print_summary(os); }

std::ostream& operator<<(std::ostream& os, const fenk_image& b)
{
  os << b.is_a() << ": ";
  // Indenting around the summary nests its lines one step under the class name.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const fenk_image* b)
{
  if (b)
    return os << *b;
  return os << "No fenk_image defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(fenk_image);
