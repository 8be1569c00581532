/*
 * Draws vectors from an axis gaussian. rng_ is seeded with default_seed in the constructor, and
 * the defaulted copy, used by clone, copies the generator state, so a clone continues the same
 * sequence. Each sample reads the bound density's mean and sd and takes one standard normal
 * deviate per element, in element order.
 */
#include "xulp_axis_gaussian_sampler.h"

#include <cstdlib>
#include <iostream>

#include "xulp_axis_gaussian.h"

xulp_axis_gaussian_sampler::xulp_axis_gaussian_sampler()
  : rng_(default_seed)
{
}

xulp_axis_gaussian_sampler::~xulp_axis_gaussian_sampler() = default;

void xulp_axis_gaussian_sampler::sample(vnl_vector<double>& x)
{
  // model() comes from the base class. A null model and a model of another class both abort, with
  // messages that tell the two cases apart.
  const xulp_axis_gaussian* gauss = dynamic_cast<const xulp_axis_gaussian*>(model());
  if (!gauss)
  {
    std::cerr << "xulp_axis_gaussian_sampler::sample() "
              << (model() ? "Model is not an xulp_axis_gaussian." : "No model defined.") << std::endl;
    std::abort();
  }
  const unsigned n = gauss->n_dims();
  // x is resized only when its length differs, so a vector of the right size is reused as it is.
  if (x.size() != n)
    x.set_size(n);
  const double* m = gauss->mean().data_block();
  const double* sd = gauss->sd().data_block();
  for (unsigned i = 0; i < n; ++i)
    x[i] = m[i] + sd[i] * rng_.normal();
}

void xulp_axis_gaussian_sampler::reseed(unsigned long seed)
{
  rng_.reseed(seed);
}

std::string xulp_axis_gaussian_sampler::is_a() const
{
  return "xulp_axis_gaussian_sampler";
}

bool xulp_axis_gaussian_sampler::is_class(const std::string& s) const
{
  return s == "xulp_axis_gaussian_sampler" || xulp_sampler_base::is_class(s);
}

xulp_sampler_base* xulp_axis_gaussian_sampler::clone() const
{
  return new xulp_axis_gaussian_sampler(*this);
}
