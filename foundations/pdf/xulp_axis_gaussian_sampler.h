#ifndef xulp_axis_gaussian_sampler_h_
#define xulp_axis_gaussian_sampler_h_
//:
// \file
// \brief Draws vectors from an axis gaussian.

#include <string>

#include <vnl/vnl_random.h>
#include <vnl/vnl_vector.h>

#include "xulp_sampler_base.h"

//: Independent normal draws, element by element, from an xulp_axis_gaussian.
// The sampler owns its random generator, seeded with 9667566 on construction, so that every new
// sampler produces the same sequence.
class xulp_axis_gaussian_sampler : public xulp_sampler_base
{
  vnl_random rng_;

 public:
  //: Seed given to the generator of every new sampler.
  static const unsigned long default_seed = 9667566;

  xulp_axis_gaussian_sampler();
  xulp_axis_gaussian_sampler(const xulp_axis_gaussian_sampler&) = default;
  xulp_axis_gaussian_sampler& operator=(const xulp_axis_gaussian_sampler&) = default;
  ~xulp_axis_gaussian_sampler() override;

  //: x resized to the dimension; x_i = mean_i + sd_i z_i, z_i the generator's next standard
  // normal deviate. The bound density must be an xulp_axis_gaussian (else a message and abort).
  void sample(vnl_vector<double>& x) override;

  //: Reseeds the generator.
  void reseed(unsigned long seed) override;

  //: "xulp_axis_gaussian_sampler".
  std::string is_a() const override;
  //: True for "xulp_axis_gaussian_sampler" and "xulp_sampler_base".
  bool is_class(const std::string& s) const override;
  //: A copy with the same density and the same generator state.
  xulp_sampler_base* clone() const override;
};

#endif // xulp_axis_gaussian_sampler_h_
