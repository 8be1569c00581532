#ifndef zelk_test_stubs_h_
#define zelk_test_stubs_h_
// A minimal region and a minimal sampler, for the tests of what the two abstract bases do.

#include <string>
#include <vector>

#include "../zelk_region_sampler.h"
#include "../zelk_region_to_sample.h"

//: A region of a fixed number of sample positions; everything else is the base's.
class zelk_stub_region : public zelk_region_to_sample
{
 public:
  unsigned n = 4;
  unsigned n_pixels() const override { return n; }
  std::string is_a() const override { return "zelk_stub_region"; }
  zelk_region_to_sample* clone() const override { return new zelk_stub_region(*this); }
  void print_summary(std::ostream& os) const override { zelk_region_to_sample::print_summary(os); }
  void b_write(vsl_b_ostream& bfs) const override { zelk_region_to_sample::b_write(bfs); }
  void b_read(vsl_b_istream& bfs) override { zelk_region_to_sample::b_read(bfs); }
};

//: A sampler of two values per position that records the work calls it receives.
class zelk_stub_sampler : public zelk_region_sampler
{
 public:
  std::vector<std::string> calls;
  std::size_t last_length = 0;

  unsigned values_per_pixel() const override { return 2; }
  void clearDefault(fenk_image&) override { calls.push_back("clearDefault"); }
  void sample1(double* v, const fenk_image&, const trov_points&) override
  {
    calls.push_back("sample1");
    for (unsigned i = 0; i < vector_size(); ++i)
      v[i] = i;
  }
  void subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&) override
  {
    calls.push_back("subSample1");
    not_implemented("subSample1");
  }
  void reconstructDefault1(fenk_image&, const double*) override { calls.push_back("reconstructDefault1"); }
  void reconstruct1(fenk_image&, const double*, const trov_points&) override { calls.push_back("reconstruct1"); }
  std::string is_a() const override { return "zelk_stub_sampler"; }
  zelk_region_sampler* clone() const override { return new zelk_stub_sampler(*this); }
  void print_summary(std::ostream& os) const override { zelk_region_sampler::print_summary(os); }
  void b_write(vsl_b_ostream& bfs) const override { zelk_region_sampler::b_write(bfs); }
  void b_read(vsl_b_istream& bfs) override { zelk_region_sampler::b_read(bfs); }
};

#endif // zelk_test_stubs_h_
