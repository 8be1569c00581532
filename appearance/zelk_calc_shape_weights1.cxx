/*
 * Gives every shape parameter the same weight, so that the weighted shape variances add up to the
 * texture model's total variance, scaled by a stored factor. The factor is written and read as a
 * versioned binary record.
 */
#include "zelk_calc_shape_weights1.h"

#include <cmath>
#include <ostream>

#include <vsl/vsl_binary_io.h>

#include <trov_read_version.h>
#include <trov_shape_model.h>

#include "zelk_texture_model.h"

bool zelk_calc_shape_weights1::calcWeights(vnl_vector<double>& w, const trov_shape_model& shape_model,
                                           const zelk_texture_model& texture_model)
{
  const double s = shape_model.mode_variances().sum();
  const double t = texture_model.param_variances().sum();
  // Example: shape mode variances summing to 4 and texture variances summing to 16 give k =
  // sqrt(16 / 4) = 2, so each weight is 2 * factor. If either sum is zero or negative, k falls
  // back to 1.
  const double k = (s > 0.0 && t > 0.0) ? std::sqrt(t / s) : 1.0;
  w.set_size(unsigned(shape_model.n_params()));
  w.fill(k * factor_);
  return true;
}

std::string zelk_calc_shape_weights1::is_a() const
{
  return "zelk_calc_shape_weights1";
}

zelk_calc_shape_weights* zelk_calc_shape_weights1::clone() const
{
  return new zelk_calc_shape_weights1(*this);
}

void zelk_calc_shape_weights1::print_summary(std::ostream&) const {}

void zelk_calc_shape_weights1::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, factor_);
}

void zelk_calc_shape_weights1::b_read(vsl_b_istream& bfs)
{
  if (!trov_read_version(bfs, "zelk_calc_shape_weights1::b_read() "))
    return;
  // Reads into a local so that a failed read leaves factor_ unchanged.
  double factor = factor_;
  vsl_b_read(bfs, factor);
  if (!bfs)
    return;
  factor_ = factor;
}
