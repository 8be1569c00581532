/*
 * A limiter that stores the bound density only so that pdf() can return it. It ignores the
 * acceptance probability, leaves every vector as it is and writes nothing but a version number.
 */
#include "kesp_no_limits.h"

#include <iostream>

#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>

kesp_no_limits::~kesp_no_limits() = default;

void kesp_no_limits::set_pdf(const xulp_pdf_base* pdf)
{
  pdf_ = pdf;
}

void kesp_no_limits::set_acceptance(double)
{
}

void kesp_no_limits::apply_limit(vnl_vector<double>&) const
{
}

std::string kesp_no_limits::is_a() const
{
  return "kesp_no_limits";
}

kesp_params_limiter* kesp_no_limits::clone() const
{
  return new kesp_no_limits(*this);
}

void kesp_no_limits::print_summary(std::ostream& os) const
{
  os << "No parameter limits.";
}

void kesp_no_limits::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
}

void kesp_no_limits::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // There is no field to restore, so the result of the version check needs no branch.
  vsl_detail::read_version(bfs, version, 1, "vsl_b_read(vsl_b_istream&, kesp_no_limits&) ");
}
