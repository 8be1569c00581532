// Repeated sampling of one profiles region allocates nothing after the first call: plain profiles
// go straight into the texture vector, gradient profiles through a work vector that only grows.

#include <cstdlib>
#include <new>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <fenk_image_2d_of.h>

#include "../zelk_profile_set_sampler.h"
#include "zelk_profile_test_util.h"

namespace
{
// Counts heap allocations made through the global operator new, but only while a flag is set, to
// check that sampling a profiles region again allocates nothing. Replacement new and delete go
// through malloc and free. For each of three sampler set-ups the test builds a region from a text
// description, samples once so that buffers can reach their size, and then counts allocations over
// two more samples, first with other points and then with the first points again.
bool counting = false;
long n_allocs = 0;
} // namespace

void* operator new(std::size_t n)
{
  // Only allocations made while the flag is set are counted, so gtest's own work and the set-up of
  // the region stay out of n_allocs.
  if (counting)
    ++n_allocs;
  // A request for zero bytes asks malloc for one byte, so that a non-null pointer comes back. If
  // malloc fails, bad_alloc is thrown, as the standard requires of operator new.
  void* p = std::malloc(n ? n : 1);
  if (p == nullptr)
    throw std::bad_alloc();
  return p;
}
// The plain and the sized delete are both replaced, so a block from the malloc-based new is handed
// back to free whichever form the compiler chooses.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(zelk_profile_set_sampler_alloc, sampling_again_allocates_nothing)
{
  zelk_register_profiles_once();
  zelk_write_line_parts("line.parts", 0, 2);
  fenk_image_2d_of<vxl_byte> image(30, 30, 1);
  for (unsigned j = 0; j < 30; ++j)
    for (unsigned i = 0; i < 30; ++i)
      image.image()(i, j) = vxl_byte(3 * j + i);
  const trov_points_2d a = zelk_pts({{10, 10.5}, {12, 10.5}, {14, 10.5}});
  const trov_points_2d b = zelk_pts({{11, 11.5}, {13, 12.5}, {15, 11.5}});

  for (const std::string& flags : {std::string("  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"),
                                  std::string("  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n  width: 3\n"
                                              "  use_gradient: yes\n  use_sigmoidal_renormalisation: yes\n"
                                              "  split_by_sign: yes\n  use_exp_distance_filter: yes\n"),
                                  std::string("  profile_sampler: trov_wide_profile_sampler_2d<vxl_byte>\n  width: 2\n"
                                              "  use_gradient: yes\n")})
  {
    SCOPED_TRACE(flags);
    std::string err;
    std::unique_ptr<zelk_region_to_sample> r = zelk_region_named(
        "zelk_profile_set_sampler {\n" + flags + "  prof_lo: -3\n  prof_hi: 4\n  parts_filepath: line.parts\n}\n", err);
    ASSERT_NE(r, nullptr) << err;
    r->setControlPts(a);
    zelk_region_sampler& s = *r->sampler();
    vnl_vector<double> v;
    // This first sample is left out of the count, because it may size v and any work vector the
    // sampler keeps.
    s.sample(v, image, a);

    n_allocs = 0;
    counting = true;
    // Points a and b both have three points, so each pass needs the same number of positions as
    // the first call. A reallocation of v or of a work vector in either pass would raise n_allocs
    // above zero.
    s.sample(v, image, b);
    s.sample(v, image, a);
    counting = false;
    EXPECT_EQ(n_allocs, 0);
  }
}
