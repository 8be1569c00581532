/*
 * Gives samplers a shared, non-owning binding to a density and batch draws built on the one-draw
 * sample(). set_model stores the pointer, and get_samples and draw_samples fill each element of an
 * already sized list. draw_samples_with_density then evaluates the bound density at each draw.
 */
#include "xulp_sampler_base.h"

#include <iostream>

#include <vsl/vsl_indent.h>

#include "xulp_pdf_base.h"

xulp_sampler_base::~xulp_sampler_base() = default;

void xulp_sampler_base::set_model(const xulp_pdf_base& model)
{
  model_ = &model;
}

void xulp_sampler_base::get_samples(std::vector<vnl_vector<double>>& samples)
{
  for (vnl_vector<double>& s : samples)
    sample(s);
}

void xulp_sampler_base::draw_samples(std::vector<vnl_vector<double>>& samples)
{
  for (vnl_vector<double>& s : samples)
    sample(s);
}

void xulp_sampler_base::draw_samples_with_density(std::vector<vnl_vector<double>>& samples,
                                                  vnl_vector<double>& p)
{
  draw_samples(samples);
  const unsigned n = samples.size();
  // Resizing only on a length mismatch keeps p's storage when it already fits; an empty list gives
  // an empty p.
  if (p.size() != n)
    p.set_size(n);
  // The density comes from operator(), which is exp of log_p, so set_model must have been called
  // first because model_ starts null.
  for (unsigned i = 0; i < n; ++i)
    p[i] = (*model_)(samples[i]);
}

std::string xulp_sampler_base::is_a() const
{
  return "xulp_sampler_base";
}

bool xulp_sampler_base::is_class(const std::string& s) const
{
  return s == "xulp_sampler_base";
}

void xulp_sampler_base::print_summary(std::ostream& os) const
{
  // The pointer form prints the class name, ": " and the summary one level deeper.
  os << vsl_indent() << "PDF: " << model_;
}

std::ostream& operator<<(std::ostream& os, const xulp_sampler_base& s)
{
  os << s.is_a() << ": ";
  vsl_indent_inc(os);
  s.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const xulp_sampler_base* s)
{
  if (s)
    return os << *s;
  return os << "No xulp_sampler_base defined.";
}
