#ifndef zelk_named_test_util_h_
#define zelk_named_test_util_h_
// Registration and creation by sampler name, for the tests of the samplers that are made that way.

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <trov_points_2d.h>

#include "../zelk_add_all_loaders.h"
#include "../zelk_region_to_sample.h"

//: The appearance library's registration and the 2-d point set's prototype, once per process.
inline void zelk_register_once()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  zelk_add_all_loaders();
  vsl_add_to_binary_loader(trov_points_2d());
}

//: A region created from text (a sampler name and its block); err receives what went to std::cerr.
inline std::unique_ptr<zelk_region_to_sample> zelk_region_named(const std::string& text, std::string& err,
                                                                zelk_region_to_sample* r = nullptr,
                                                                const ozb_read_props_type& extra = {})
{
  std::istringstream is(text);
  testing::internal::CaptureStderr();
  std::unique_ptr<zelk_region_to_sample> region(zelk_region_to_sample::config_new_region(is, extra, r));
  err = testing::internal::GetCapturedStderr();
  return region;
}

#endif // zelk_named_test_util_h_
