/*
 * Gives the abstract normaliser its class name and the free functions that write, read and print
 * it, either as an object or as a polymorphic pointer. Objects are written and read through their
 * own b_write and b_read. Pointers go through the binary loader, which needs each derived class
 * registered with vsl_add_to_binary_loader before reading.
 */
#include "zelk_vector_normaliser.h"

#include <iostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

zelk_vector_normaliser::~zelk_vector_normaliser() = default;

std::string zelk_vector_normaliser::is_a() const
{
  return "zelk_vector_normaliser";
}

void vsl_add_to_binary_loader(const zelk_vector_normaliser& b)
{
  vsl_binary_loader<zelk_vector_normaliser>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_vector_normaliser& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_vector_normaliser& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const zelk_vector_normaliser* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, zelk_vector_normaliser*& b)
{
  // The loader reads the class name and builds the object from the matching registered prototype.
  vsl_binary_loader<zelk_vector_normaliser>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const zelk_vector_normaliser& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const zelk_vector_normaliser* b)
{
  // A null pointer prints the indentation before its message, unlike operator<< for a null
  // pointer.
  if (b)
    os << *b;
  else
    os << vsl_indent() << "No zelk_vector_normaliser defined.";
}

std::ostream& operator<<(std::ostream& os, const zelk_vector_normaliser& b)
{
  os << b.is_a() << ": ";
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const zelk_vector_normaliser* b)
{
  if (b)
    return os << *b;
  return os << "No zelk_vector_normaliser defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(zelk_vector_normaliser);
