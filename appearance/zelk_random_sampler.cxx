/*
 * Implements a sampler that ignores the image and the points and returns a permutation of the n
 * evenly spaced values i / n, shuffled further on every call of sample1. An empty values_ stands
 * for the ascending order: set_n_samples empties it, and values() and sample1 rebuild the
 * ascending list whenever its length differs from n_samples_. The generator's state carries from
 * call to call, so each sample continues from the order the last one left. Both the property
 * reader and the record reader check the count against max_n_samples before they call
 * set_n_samples.
 */
#include "zelk_random_sampler.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

namespace
{
// A fixed seed, so samplers made alike draw the same sequence of permutations.
const unsigned long random_sampler_seed = 9667566;

//: The values i / n in ascending order.
void ascending(std::vector<double>& v, unsigned n)
{
  // Every entry is overwritten after the resize, so former contents do not matter; n = 4 gives 0,
  // 0.25, 0.5, 0.75.
  v.resize(n);
  for (unsigned i = 0; i < n; ++i)
    v[i] = double(i) / double(n);
}
} // namespace

zelk_random_sampler::zelk_random_sampler() : rng_(random_sampler_seed) {}

zelk_random_sampler::~zelk_random_sampler() = default;

void zelk_random_sampler::set_n_samples(unsigned n)
{
  if (n > max_n_samples)
  {
    std::cerr << "zelk_random_sampler::set_n_samples() " << n << " samples is more than the " << max_n_samples
              << " allowed." << std::endl;
    std::abort();
  }
  n_samples_ = n;
  // The next sample1 starts again from the ascending order instead of shuffling a list of another
  // length.
  values_.clear();
}

std::vector<double> zelk_random_sampler::values() const
{
  // With n_samples_ 0 the empty list matches and is returned as it is.
  if (values_.size() == n_samples_)
    return values_;
  std::vector<double> v;
  ascending(v, n_samples_);
  return v;
}

void zelk_random_sampler::sample1(double* v, const fenk_image&, const trov_points&)
{
  const unsigned n = n_samples_;
  // A length that differs means either no shuffle yet or a changed count; either way the order
  // restarts ascending.
  if (values_.size() != n)
    ascending(values_, n);
  // Each pass permutes the order left by the call before, so the result depends on every earlier
  // call; for n of 0 or 1 nothing moves.
  for (unsigned i = 1; i < n; ++i)
  {
    const int j = rng_.lrand32(0, int(i));
    std::swap(values_[i], values_[std::size_t(j)]);
  }
  // v must have room for n values; for n = 0 nothing is written.
  for (unsigned i = 0; i < n; ++i)
    v[i] = values_[i];
}

void zelk_random_sampler::clearDefault(fenk_image&)
{
  // Only the message is printed; image is left untouched.
  not_implemented("clearDefault");
}

void zelk_random_sampler::subSample1(double*, const std::vector<int>&, const fenk_image&, const trov_points&)
{
  not_implemented("subSample1");
}

void zelk_random_sampler::reconstructDefault1(fenk_image&, const double*)
{
  not_implemented("reconstructDefault1");
}

void zelk_random_sampler::reconstruct1(fenk_image&, const double*, const trov_points&)
{
  not_implemented("reconstruct1");
}

std::string zelk_random_sampler::is_a() const
{
  return "zelk_random_sampler";
}

zelk_region_sampler* zelk_random_sampler::clone() const
{
  return new zelk_random_sampler(*this);
}

void zelk_random_sampler::print_summary(std::ostream& os) const
{
  os << "n_samples: " << n_samples_;
}

std::string zelk_random_sampler::sampling_problem(const fenk_image&) const
{
  // Unlike the base, no region is needed and any image suits.
  return std::string();
}

bool zelk_random_sampler::init_from_stream(std::istream& is, const ozb_read_props_type& extra)
{
  ozb_read_props_type props = read_props_block(is, extra);
  if (!read_base_props(props))
    return false;

  const ozb_read_props_type::iterator it = props.find("n_samples");
  if (it != props.end())
  {
    const std::string value = it->second;
    props.erase(it);
    if (!value.empty())
    {
      // The leading integer as atoi reads it, taken through strtol so that a value beyond the
      // range of int is refused instead of being undefined; a negative count means none.
      const long n = std::strtol(value.c_str(), nullptr, 10);
      // strtol gives LONG_MAX for an oversized value, so "99999999999" is refused here, while "-3"
      // and "abc" both end as 0 samples.
      if (n > long(max_n_samples))
      {
        std::cerr << "ERROR: zelk_random_sampler::init_from_stream :\n"
                  << "n_samples: " << value << " is more than the " << max_n_samples << " samples allowed\n";
        return false;
      }
      set_n_samples(n < 0 ? 0u : unsigned(n));
    }
  }
  // Labels that came from extra are dropped so that they are not reported as unknown.
  remove_props(props, extra);
  return check_no_unknown_props(props, "zelk_random_sampler::init_from_stream",
                                "Some unknown property labels in  description \n");
}

void zelk_random_sampler::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  zelk_region_sampler::b_write(bfs);
  vsl_b_write(bfs, n_samples_);
}

void zelk_random_sampler::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // A version that is not accepted ends the read before anything else is consumed.
  if (!vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, zelk_random_sampler&) "))
    return;
  // The base record is read into this sampler; its settings are put back when the rest fails.
  const settings_type saved = settings();
  zelk_region_sampler::b_read(bfs);
  unsigned n = 0;
  vsl_b_read(bfs, n);
  // The count is checked only when the stream is still good, because after a failed read n holds
  // no record value.
  if (!!bfs && n > max_n_samples)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, zelk_random_sampler&) \n"
              << "           n_samples " << n << " is more than the " << max_n_samples << " allowed\n";
    vsl_detail::set_bad(bfs);
  }
  // A failure in either the base record or the count puts back the base settings saved above.
  if (!bfs)
  {
    set_settings(saved);
    return;
  }
  // Clears values_, so the sampler restarts from the ascending order; the generator is not
  // reseeded.
  set_n_samples(n);
}
