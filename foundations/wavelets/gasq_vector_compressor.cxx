/*
 * Free functions route the binary I/O and printing of any gasq_vector_compressor through its
 * virtual methods. Pointer reads go through the binary loader that the macro at the end
 * instantiates, so a stored pointer reads back only as a class whose prototype was added with
 * vsl_add_to_binary_loader.
 */
#include "gasq_vector_compressor.h"

#include <iostream>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

gasq_vector_compressor::~gasq_vector_compressor() = default;

void vsl_add_to_binary_loader(const gasq_vector_compressor& b)
{
  vsl_binary_loader<gasq_vector_compressor>::instance().add(b);
}

void vsl_b_write(vsl_b_ostream& bfs, const gasq_vector_compressor& b)
{
  b.b_write(bfs);
}

void vsl_b_read(vsl_b_istream& bfs, gasq_vector_compressor& b)
{
  b.b_read(bfs);
}

void vsl_b_write(vsl_b_ostream& bfs, const gasq_vector_compressor* b)
{
  vsl_b_write_polymorphic(bfs, b);
}

void vsl_b_read(vsl_b_istream& bfs, gasq_vector_compressor*& b)
{
  // The loader picks the prototype whose class name matches the one stored by the pointer write; a
  // stored null reads back as a null b.
  vsl_binary_loader<gasq_vector_compressor>::instance().load_object(bfs, b);
}

void vsl_print_summary(std::ostream& os, const gasq_vector_compressor& b)
{
  os << b;
}

void vsl_print_summary(std::ostream& os, const gasq_vector_compressor* b)
{
  os << b;
}

std::ostream& operator<<(std::ostream& os, const gasq_vector_compressor& b)
{
  os << b.is_a() << ": ";
  // The indentation around print_summary lines nested summaries up under the class name.
  vsl_indent_inc(os);
  b.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const gasq_vector_compressor* b)
{
  if (b)
    return os << *b;
  return os << "No gasq_vector_compressor defined.";
}

VSL_BINARY_LOADER_INSTANTIATE(gasq_vector_compressor);
