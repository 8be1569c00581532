/*
 * Seeding fills the 37-word lag table, keeps a copy of it for restart, and discards 1000 draws.
 * Every other draw comes from the subtract-with-borrow step in lrand32. The bounded integer, real
 * and normal deviates are all built on lrand32. The normal deviates come in pairs, with the spare
 * and its flag shared by normal and normal64.
 */
#include <vnl/vnl_random.h>

#include <cmath>
#include <ctime>

namespace
{
constexpr double max_uint32 = 4294967295.0;
} // namespace

vnl_random::vnl_random() { reseed(); }

vnl_random::vnl_random(unsigned long seed) { reseed(seed); }

vnl_random::vnl_random(const unsigned long seed[mz_array_size]) { reseed(seed); }

vxl_uint_32 vnl_random::linear_congruential_lrand32()
{
  // The product is formed in 64 bits so that it cannot overflow before being reduced mod 2^32.
  linear_congruential_previous_ = static_cast<vxl_uint_32>(
      (static_cast<vxl_uint_64>(linear_congruential_previous_) * linear_congruential_multiplier + 1) & 0xffffffffu);
  return linear_congruential_previous_;
}

void vnl_random::warm_up_()
{
  // Discarding the first 1000 draws lets the borrow and the lag table mix away from the seed
  // values.
  for (int j = 0; j < 1000; ++j)
    lrand32();
}

// The clock gives whole seconds, so two generators seeded within the same second produce the same
// sequence.
void vnl_random::reseed() { reseed(static_cast<unsigned long>(std::time(nullptr))); }

void vnl_random::reseed(unsigned long seed)
{
  mz_array_position_ = 0;
  mz_borrow_ = 0;
  linear_congruential_previous_ = static_cast<vxl_uint_32>(seed & 0xffffffffu);
  for (int k = 0; k < mz_array_size; ++k)
    mz_seed_array_[k] = mz_array_[k] = linear_congruential_lrand32();
  warm_up_();
}

void vnl_random::reseed(const unsigned long seed[mz_array_size])
{
  mz_array_position_ = 0;
  mz_borrow_ = 0;
  for (int k = 0; k < mz_array_size; ++k)
    mz_seed_array_[k] = mz_array_[k] = static_cast<vxl_uint_32>(seed[k] & 0xffffffffu);
  warm_up_();
}

void vnl_random::restart()
{
  mz_array_position_ = 0;
  mz_borrow_ = 0;
  for (int k = 0; k < mz_array_size; ++k)
    mz_array_[k] = mz_seed_array_[k];
  warm_up_();
}

vxl_uint_32 vnl_random::lrand32()
{
  // Adding mz_array_size keeps the index non-negative. At position 5, for example, the word read
  // is (37+5-24)%37 = 18.
  const vxl_uint_32 p1 = mz_array_[(mz_array_size + mz_array_position_ - mz_previous1) % mz_array_size];
  const vxl_uint_32 p2 = p1 - mz_array_[mz_array_position_] - static_cast<vxl_uint_32>(mz_borrow_);
  // The subtraction wraps mod 2^32. A result below p1 means no wrap, so there is no borrow; a
  // result above p1 means it wrapped. When the two are equal, the borrow already held stays as it
  // was.
  if (p2 < p1)
    mz_borrow_ = 0;
  if (p2 > p1)
    mz_borrow_ = 1;
  mz_array_[mz_array_position_] = p2;
  mz_array_position_ = (mz_array_position_ + 1) % mz_array_size;
  return p2;
}

int vnl_random::lrand32(int lower, int upper)
{
  // Values beyond the largest multiple of the range are drawn again, so that every value is equally likely.
  const vxl_uint_32 range = static_cast<vxl_uint_32>(static_cast<vxl_int_64>(upper) - lower + 1);
  // A range of 0 means the span covers all 2^32 values, so a raw draw already fits.
  if (range == 0)
    return static_cast<int>(lrand32());
  // For example, with a range of 10, q = 429496729 and limit = 4294967290, so the six draws from
  // 4294967290 up are redrawn and u/q spans 0..9 evenly.
  const vxl_uint_32 q = 4294967295u / range;
  const vxl_uint_64 limit = static_cast<vxl_uint_64>(q) * range;
  vxl_uint_32 u;
  do
    u = lrand32();
  while (u >= limit);
  return static_cast<int>(static_cast<vxl_int_64>(lower) + u / q);
}

double vnl_random::drand32(double lower, double upper)
{
  // Dividing by 2^32-1 rather than 2^32 makes both 0 and 1 reachable.
  return (static_cast<double>(lrand32()) / max_uint32) * (upper - lower) + lower;
}

double vnl_random::drand64(double lower, double upper)
{
  const double u1 = static_cast<double>(lrand32());
  const double u2 = static_cast<double>(lrand32());
  // The second draw fills in values finer than the step of the first draw, which is 1/(2^32-1).
  return (u1 / max_uint32 + u2 / (max_uint32 * max_uint32)) * (upper - lower) + lower;
}

double vnl_random::polar_normal(bool use_drand64)
{
  if (mz_previous_normal_flag_)
  {
    mz_previous_normal_flag_ = 0;
    return mz_previous_normal_;
  }
  double x, y, r2;
  do
  {
    x = use_drand64 ? drand64(-1.0, 1.0) : drand32(-1.0, 1.0);
    y = use_drand64 ? drand64(-1.0, 1.0) : drand32(-1.0, 1.0);
    r2 = x * x + y * y;
  } while (r2 >= 1.0 || r2 == 0.0);
  const double fac = std::sqrt(-2.0 * std::log(r2) / r2);
  // x*fac and y*fac are independent standard normals. One is kept, to be returned by the next call
  // of normal or normal64, whichever comes first.
  mz_previous_normal_ = x * fac;
  mz_previous_normal_flag_ = 1;
  return y * fac;
}

double vnl_random::normal() { return polar_normal(false); }

double vnl_random::normal64() { return polar_normal(true); }
