#ifndef trov_profile_sampler_h_
#define trov_profile_sampler_h_
//:
// \file
// \brief trov_profile_sampler: reads the values of an image along a straight line of equally
// spaced world points (a profile), and writes such values back. The concrete samplers are
// trov_profile_sampler_2d<T> (Gaussian average of parallel lines) and
// trov_wide_profile_sampler_2d<T> (every parallel line), T vxl_byte or float.
//
// A profile runs from the world point start in n steps of the world vector step (only x and y of
// the trov_point records are used). The image is a fenk_image_2d_of<T> of the sampler's own pixel
// type, passed as a fenk_image; its world-to-image transform places the points. Each point gives
// n_values_per_point(image) consecutive values.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include <fenk_image.h>
#include <trov_point.h>

class trov_profile_sampler
{
 public:
  trov_profile_sampler() = default;
  trov_profile_sampler(const trov_profile_sampler&) = default;
  trov_profile_sampler& operator=(const trov_profile_sampler&) = default;
  virtual ~trov_profile_sampler();

  //: Samples n points start + i.step into profile, which ends with exactly
  //  n * n_values_per_point(image) elements: those of point i, in the sampler's order, start at
  //  element i * n_values_per_point(image). A profile that already has that size keeps its storage
  //  (it may wrap a caller's buffer); otherwise it is resized. Points outside the image give 0.
  //  An image of another pixel type, or a negative n, is misuse: message and abort.
  virtual void sample_profile(vnl_vector<double>& profile, const fenk_image& image, const trov_point& start,
                              const trov_point& step, int n) = 0;

  //: Writes the values of a profile back into the image, at the nearest pixels of the positions
  //  the sampler reads. This base version only prints
  //  "WARNING: write_profile() not implemented in class " and the class name.
  virtual void write_profile(fenk_image& image, const vnl_vector<double>& profile, const trov_point& start,
                             const trov_point& step, int n);

  //: Values per profile point for this image.
  virtual unsigned n_values_per_point(const fenk_image& image) const = 0;

  //: True when image is of the class the sampler reads, which sample_profile and
  //  n_values_per_point require. This base version answers true for every image; a sampler that
  //  reads only some image classes (the fenk_image_2d_of<T> of its own pixel type, for the
  //  samplers here) says which.
  virtual bool can_sample(const fenk_image& image) const;

  //: Values per plane that each point contributes (1, or the width for a wide sampler).
  virtual unsigned profile_width() const = 0;

  //: Number of parallel lines sampled; values below 1 give 1.
  virtual void set_width(int w) = 0;

  //: Number of parallel lines sampled.
  virtual int width() const = 0;

  //: Class name, also written into binary streams ("trov_profile_sampler" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_profile_sampler* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_profile_sampler& s);
void vsl_b_read(vsl_b_istream& bfs, trov_profile_sampler& s);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_profile_sampler* s);
//: Read through vsl_binary_loader<trov_profile_sampler>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_profile_sampler*& s);
//: Add a clone of s to the prototypes of vsl_binary_loader<trov_profile_sampler>.
void vsl_add_to_binary_loader(const trov_profile_sampler& s);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_profile_sampler& s);
//: As above, or "No trov_profile_sampler defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_profile_sampler* s);
void vsl_print_summary(std::ostream& os, const trov_profile_sampler& s);
void vsl_print_summary(std::ostream& os, const trov_profile_sampler* s);

#endif // trov_profile_sampler_h_
