#ifndef trov_profile_sampler_2d_h_
#define trov_profile_sampler_2d_h_
//:
// \file
// \brief trov_profile_sampler_2d<T>: samples width parallel lines centred on the profile line and
// returns, per point and plane, their average with Gaussian weights across the lines: one value
// per plane per point, element i * planes + p. T is vxl_byte or float.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vxl_config.h>

#include "trov_profile_sampler.h"

template <class T>
class trov_profile_sampler_2d : public trov_profile_sampler
{
 public:
  //: Width 1, weights [1.0].
  trov_profile_sampler_2d();
  ~trov_profile_sampler_2d() override;

  //: Width 1: the profile line itself, bilinearly interpolated. Wider: the lines
  //  start + i.step + (k - (w-1)/2).across (across = step turned a quarter turn counter-clockwise),
  //  weighted by weights()[k] and summed in order of k.
  void sample_profile(vnl_vector<double>& profile, const fenk_image& image, const trov_point& start,
                      const trov_point& step, int n) override;

  //: Writes planes values per point at the nearest pixel of each centre-line point start + i.step,
  //  whatever the width; points outside the image are skipped, their values consumed. Bytes are
  //  truncated toward zero and clamped to 0..255. A profile shorter than n * planes, another pixel
  //  type or a negative n is misuse: message and abort.
  void write_profile(fenk_image& image, const vnl_vector<double>& profile, const trov_point& start,
                     const trov_point& step, int n) override;

  //: The image's number of planes.
  unsigned n_values_per_point(const fenk_image& image) const override;
  //: True for a fenk_image_2d_of<T>.
  bool can_sample(const fenk_image& image) const override;
  //: 1, whatever the width.
  unsigned profile_width() const override { return 1; }
  //: Width max(w, 1); the weights become exp(-(k - c)^2 / (2 c^2)), c = (w - 1) / 2, divided by
  //  their sum ([1.0] for width 1).
  void set_width(int w) override;
  int width() const override { return width_; }
  //: The weights of the lines, one per line, summing to 1.
  const vnl_vector<double>& weights() const { return weights_; }

  //: "trov_profile_sampler_2d<vxl_byte>" or "trov_profile_sampler_2d<float>".
  std::string is_a() const override;
  trov_profile_sampler* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1; int width; the weights as a vnl_vector<double> record.
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads a record written by b_write. A version other than 1 prints
  //  "trov_profile_sampler_2d<T>::b_read() Unexpected version number N"; a width below 1 or a
  //  weight count other than the width prints an "I/O ERROR: " message. Either puts the stream
  //  into its bad state and leaves the sampler as it was.
  void b_read(vsl_b_istream& bfs) override;

 private:
  int width_ = 1;
  vnl_vector<double> weights_;
  //: The raw samples of all lines between calls (not persisted).
  vnl_vector<double> work_;
};

extern template class trov_profile_sampler_2d<vxl_byte>;
extern template class trov_profile_sampler_2d<float>;

#endif // trov_profile_sampler_2d_h_
