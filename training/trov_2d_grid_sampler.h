#ifndef trov_2d_grid_sampler_h_
#define trov_2d_grid_sampler_h_
//:
// \file
// \brief trov_2d_grid_sampler: resamples an image on a regular, possibly rotated and sheared grid
// of world points into a new image of doubles whose world-to-image transform maps the world points
// back onto the grid. The implementation is trov_2d_grid_sampler_of<T>, T vxl_byte or float.

#include <iosfwd>
#include <string>

#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vsl/vsl_binary_io.h>
#include <vxl_config.h>

#include <fenk_image.h>
#include <fenk_image_2d_of.h>

class trov_2d_grid_sampler
{
 public:
  trov_2d_grid_sampler() = default;
  trov_2d_grid_sampler(const trov_2d_grid_sampler&) = default;
  trov_2d_grid_sampler& operator=(const trov_2d_grid_sampler&) = default;
  virtual ~trov_2d_grid_sampler();

  //: dest := nu x nv pixels, the source's planes; pixel (i, j) is the source interpolated
  //  bilinearly at the world point p + i.u + j.v (0 outside the source). dest's transform maps
  //  p + i.u + j.v to (i, j); u and v must not be parallel.
  virtual void sample(fenk_image_2d_of<double>& dest, const fenk_image& src, const vgl_point_2d<double>& p,
                      const vgl_vector_2d<double>& u, const vgl_vector_2d<double>& v, int nu, int nv) const = 0;

  //: Values per grid point for this image.
  virtual unsigned n_values_per_point(const fenk_image& image) const = 0;

  //: Class name, also written into binary streams ("trov_2d_grid_sampler" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_2d_grid_sampler* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: The grid sampler of images of T pixels.
template <class T>
class trov_2d_grid_sampler_of : public trov_2d_grid_sampler
{
 public:
  //: Per-point count 1.
  trov_2d_grid_sampler_of() = default;
  ~trov_2d_grid_sampler_of() override;

  //: The corners p, p + u and p + v are mapped through the source's transform and the grid is
  //  resampled along the image steps they give (an affine view of the transform at p). The source
  //  must be a fenk_image_2d_of<T> (message and abort otherwise).
  void sample(fenk_image_2d_of<double>& dest, const fenk_image& src, const vgl_point_2d<double>& p,
              const vgl_vector_2d<double>& u, const vgl_vector_2d<double>& v, int nu, int nv) const override;

  //: The image's number of planes times the per-point count.
  unsigned n_values_per_point(const fenk_image& image) const override;

  //: "trov_2d_grid_sampler_of<vxl_byte>" or "trov_2d_grid_sampler_of<float>".
  std::string is_a() const override;
  trov_2d_grid_sampler* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1 only.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Another version than 1 prints "trov_2d_grid_sampler_of<T>::b_read() Unexpected version
  //  number N" and puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs) override;

 private:
  //: Values per grid point and plane (not persisted).
  int n_per_point_ = 1;
};

extern template class trov_2d_grid_sampler_of<vxl_byte>;
extern template class trov_2d_grid_sampler_of<float>;

void vsl_b_write(vsl_b_ostream& bfs, const trov_2d_grid_sampler& s);
void vsl_b_read(vsl_b_istream& bfs, trov_2d_grid_sampler& s);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_2d_grid_sampler* s);
//: Read through vsl_binary_loader<trov_2d_grid_sampler>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_2d_grid_sampler*& s);
//: Add a clone of s to the prototypes of vsl_binary_loader<trov_2d_grid_sampler>.
void vsl_add_to_binary_loader(const trov_2d_grid_sampler& s);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_2d_grid_sampler& s);
//: As above, or "No trov_2d_grid_sampler defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_2d_grid_sampler* s);
void vsl_print_summary(std::ostream& os, const trov_2d_grid_sampler& s);
void vsl_print_summary(std::ostream& os, const trov_2d_grid_sampler* s);

#endif // trov_2d_grid_sampler_h_
