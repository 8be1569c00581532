#ifndef vil_io_image_view_h_
#define vil_io_image_view_h_
// Binary record of vil_image_view<T> (version 1): short 1; ni, nj, nplanes (unsigned); istep,
// jstep, planestep (signed); and, only when ni*nj*nplanes > 0, the memory chunk as a shared
// pointer (vil_io_memory_chunk.h) followed by the position of the top-left pixel in the chunk, in
// elements of T (signed). Views written to one stream that share a chunk share it again when read.

#include <cstddef>
#include <iostream>
#include <vil/io/vil_io_memory_chunk.h>
#include <vil/vil_copy.h>
#include <vil/vil_image_view.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

//: True when every pixel of a view with the given size and steps, whose top-left pixel is element
//  offset of a chunk of n_elements, lies inside the chunk.
bool vil_io_view_fits_chunk(unsigned ni, unsigned nj, unsigned np, std::ptrdiff_t istep, std::ptrdiff_t jstep,
                            std::ptrdiff_t planestep, long offset, std::size_t n_elements);

template <class T>
void vsl_b_write(vsl_b_ostream& os, const vil_image_view<T>& image)
{
  const short version = 1;
  vsl_b_write(os, version);
  // A view of memory that is not held in a chunk is written as a copy that is.
  if (image.size() > 0 && !image.memory_chunk()) {
    vil_image_view<T> copy = vil_copy_deep(image);
    vsl_b_write(os, image.ni());
    vsl_b_write(os, image.nj());
    vsl_b_write(os, image.nplanes());
    vsl_b_write(os, long(copy.istep()));
    vsl_b_write(os, long(copy.jstep()));
    vsl_b_write(os, long(copy.planestep()));
    vsl_b_write(os, copy.memory_chunk());
    vsl_b_write(os, long(copy.top_left_ptr() - static_cast<const T*>(copy.memory_chunk()->const_data())));
    return;
  }
  vsl_b_write(os, image.ni());
  vsl_b_write(os, image.nj());
  vsl_b_write(os, image.nplanes());
  vsl_b_write(os, long(image.istep()));
  vsl_b_write(os, long(image.jstep()));
  vsl_b_write(os, long(image.planestep()));
  if (image.size() > 0) {
    vsl_b_write(os, image.memory_chunk());
    vsl_b_write(os, long(image.top_left_ptr() - static_cast<const T*>(image.memory_chunk()->const_data())));
  }
}

//: Reads a view record. A damaged record (unknown version, a chunk of another pixel type, or a view
//  reaching outside its chunk) puts the stream into its bad state with an "I/O ERROR: " message and
//  leaves image as it was.
template <class T>
void vsl_b_read(vsl_b_istream& is, vil_image_view<T>& image)
{
  short version = 0;
  if (!vsl_detail::read_version(is, version, 1, "vsl_b_read(vsl_b_istream&, vil_image_view<T>&)"))
    return;
  unsigned ni = 0, nj = 0, np = 0;
  long istep = 0, jstep = 0, planestep = 0;
  vsl_b_read(is, ni);
  vsl_b_read(is, nj);
  vsl_b_read(is, np);
  vsl_b_read(is, istep);
  vsl_b_read(is, jstep);
  vsl_b_read(is, planestep);
  if (!is) return;
  if (std::size_t(ni) * nj * np == 0) {
    image.set_size(0, 0, 0);
    return;
  }
  vil_memory_chunk_sptr chunk;
  long offset = 0;
  vsl_b_read(is, chunk);
  vsl_b_read(is, offset);
  if (!is) return;
  const vil_pixel_format f = vil_pixel_format_component_format(vil_pixel_format_of(T()));
  if (!chunk || chunk->pixel_format() != f || chunk->size() % sizeof(T) != 0 ||
      !vil_io_view_fits_chunk(ni, nj, np, istep, jstep, planestep, offset, chunk->size() / sizeof(T))) {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vil_image_view<T>&)\n"
              << "           The view does not fit its memory chunk\n";
    vsl_detail::set_bad(is);
    return;
  }
  image = vil_image_view<T>(chunk, static_cast<const T*>(chunk->const_data()) + offset, ni, nj, np, istep, jstep,
                            planestep);
}

//: Pointer form: bool not-null, then the view record.
template <class T>
void vsl_b_write(vsl_b_ostream& os, const vil_image_view<T>* p)
{
  vsl_detail::write_owned_pointer(os, p);
}

template <class T>
void vsl_b_read(vsl_b_istream& is, vil_image_view<T>*& p)
{
  vsl_detail::read_owned_pointer(is, p);
}

//: The one-line description: nplanes " planes, each " ni " x " nj.
template <class T>
void vsl_print_summary(std::ostream& os, const vil_image_view<T>& image)
{
  image.print(os);
}

#endif // vil_io_image_view_h_
