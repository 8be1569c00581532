#ifndef trov_wide_profile_sampler_2d_h_
#define trov_wide_profile_sampler_2d_h_
//:
// \file
// \brief trov_wide_profile_sampler_2d<T>: samples width parallel lines centred on the profile line
// and returns every value: width values per plane per point, in the order point i (outer), line k,
// plane p (inner): element (i * width + k) * planes + p. T is vxl_byte or float.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vxl_config.h>

#include "trov_profile_sampler.h"

template <class T>
class trov_wide_profile_sampler_2d : public trov_profile_sampler
{
 public:
  //: Width 1.
  trov_wide_profile_sampler_2d() = default;
  ~trov_wide_profile_sampler_2d() override;

  //: Point i of line k is start + i.step + (k - (width-1)/2).across, across being the step turned a
  //  quarter turn counter-clockwise; each is interpolated bilinearly, 0 outside the image.
  void sample_profile(vnl_vector<double>& profile, const fenk_image& image, const trov_point& start,
                      const trov_point& step, int n) override;

  //: Writes the values back at the nearest pixels of the positions sample_profile reads, in its
  //  order (planes values per position); positions outside the image are skipped, their values
  //  consumed. Bytes are truncated toward zero and clamped to 0..255. A profile shorter than
  //  n * width * planes, another pixel type or a negative n is misuse: message and abort.
  void write_profile(fenk_image& image, const vnl_vector<double>& profile, const trov_point& start,
                     const trov_point& step, int n) override;

  //: The image's number of planes times the width.
  unsigned n_values_per_point(const fenk_image& image) const override;
  //: True for a fenk_image_2d_of<T>.
  bool can_sample(const fenk_image& image) const override;
  //: The width.
  unsigned profile_width() const override { return unsigned(width_); }
  //: Width max(w, 1).
  void set_width(int w) override { width_ = w > 1 ? w : 1; }
  int width() const override { return width_; }

  //: "trov_wide_profile_sampler_2d<vxl_byte>" or "trov_wide_profile_sampler_2d<float>".
  std::string is_a() const override;
  trov_profile_sampler* clone() const override;
  //: "Width: ", the width and a line end.
  void print_summary(std::ostream& os) const override;
  //: short 1; int width.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads a record written by b_write. A version other than 1 prints
  //  "trov_wide_profile_sampler_2d<T>::b_read() Unexpected version number N", a width below 1 an
  //  "I/O ERROR: " message; either puts the stream into its bad state and leaves the sampler as it
  //  was.
  void b_read(vsl_b_istream& bfs) override;

 private:
  int width_ = 1;
};

extern template class trov_wide_profile_sampler_2d<vxl_byte>;
extern template class trov_wide_profile_sampler_2d<float>;

#endif // trov_wide_profile_sampler_2d_h_
