#ifndef vnl_random_h_
#define vnl_random_h_
// vnl_random: the Marsaglia-Zaman subtract-with-borrow generator (lags 37 and 24, 32-bit words) seeded
// through a linear congruential generator, so that a seeded sequence is the same on every platform.
// Copies carry the whole state (a copy draws the same numbers as the original from then on).
//
// Seeding with s: L = s; 37 times L = (L * 1664525 + 1) mod 2^32 fills the lag table; 1000 draws are then
// discarded. The default constructor seeds from the clock. reseed() does not clear a stored spare normal
// deviate.

#include <vxl_config.h>

class vnl_random
{
public:
  enum
  {
    linear_congruential_multiplier = 1664525,
    mz_previous1 = 24
  };
  enum
  {
    mz_array_size = 37
  };

  vnl_random();
  explicit vnl_random(unsigned long seed);
  explicit vnl_random(const unsigned long seed[mz_array_size]);
  vnl_random(const vnl_random&) = default;
  vnl_random& operator=(const vnl_random&) = default;

  void reseed();
  void reseed(unsigned long seed);
  void reseed(const unsigned long seed[mz_array_size]);
  // Starts the sequence of the last seeding again.
  void restart();

  // Uniform 32-bit value, 0 .. 4294967295.
  vxl_uint_32 lrand32();
  // Uniform integer in [lower, upper] / [0, upper].
  int lrand32(int lower, int upper);
  int lrand32(int upper) { return lrand32(0, upper); }
  // Uniform real in [lower, upper] (both ends reachable) from one 32-bit draw.
  double drand32(double lower, double upper);
  double drand32(double upper) { return drand32(0.0, upper); }
  double drand32() { return drand32(0.0, 1.0); }
  // Uniform real in [lower, upper] from two 32-bit draws.
  double drand64(double lower, double upper);
  double drand64(double upper) { return drand64(0.0, upper); }
  double drand64() { return drand64(0.0, 1.0); }
  // Standard normal deviates (polar method; pairs, the second one kept as a spare).
  double normal();
  double normal64();

private:
  vxl_uint_32 linear_congruential_previous_ = 0;
  vxl_uint_32 mz_seed_array_[mz_array_size] = {};
  vxl_uint_32 mz_array_[mz_array_size] = {};
  int mz_array_position_ = 0;
  int mz_borrow_ = 0;
  double mz_previous_normal_ = 0.0;
  int mz_previous_normal_flag_ = 0;

  vxl_uint_32 linear_congruential_lrand32();
  void warm_up_();
  //: normal() (uniforms from drand32) or normal64() (from drand64).
  double polar_normal(bool use_drand64);
};

#endif // vnl_random_h_
