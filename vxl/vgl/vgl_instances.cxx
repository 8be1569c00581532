// Instances of the vgl 2-d types for the coordinate types in use (the templates are also usable
// directly from the headers).
#include <vgl/io/vgl_io_box_2d.h>
#include <vgl/io/vgl_io_point_2d.h>
#include <vgl/io/vgl_io_vector_2d.h>
#include <vgl/vgl_box_2d.h>
#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>

// Explicitly instantiates the three class templates, their binary read and write functions, and
// the free functions parallel, orthogonal and normalized for one coordinate type T. Code in other
// units can then link against these instances.
#define VGL_2D_INSTANTIATE(T)                                                          \
  template class vgl_point_2d<T>;                                                      \
  template class vgl_vector_2d<T>;                                                     \
  template class vgl_box_2d<T>;                                                        \
  template void vsl_b_write(vsl_b_ostream&, const vgl_point_2d<T>&);                  \
  template void vsl_b_read(vsl_b_istream&, vgl_point_2d<T>&);                         \
  template void vsl_b_write(vsl_b_ostream&, const vgl_vector_2d<T>&);                 \
  template void vsl_b_read(vsl_b_istream&, vgl_vector_2d<T>&);                        \
  template void vsl_b_write(vsl_b_ostream&, const vgl_box_2d<T>&);                    \
  template void vsl_b_read(vsl_b_istream&, vgl_box_2d<T>&);                           \
  template bool parallel(const vgl_vector_2d<T>&, const vgl_vector_2d<T>&, double);   \
  template bool orthogonal(const vgl_vector_2d<T>&, const vgl_vector_2d<T>&, double); \
  template vgl_vector_2d<T> normalized(const vgl_vector_2d<T>&)

// Each line expands the full set for one coordinate type; a new type needs its own line here to
// get compiled instances.
VGL_2D_INSTANTIATE(double);
VGL_2D_INSTANTIATE(float);
VGL_2D_INSTANTIATE(int);
