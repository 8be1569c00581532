/*
 * Measures one weight per shape mode from a training set whose examples and pyramid builder are
 * attached by set_training_data. For each usable example, calcWeights builds an image pyramid,
 * fits the shape to the example's points and samples the texture. It then moves each mode by plus
 * and minus displacement_ standard deviations and accumulates the squared texture change per
 * squared unit of parameter. The totals are averaged over both directions and all used examples,
 * and their square roots become the weights. The binary record holds only the version.
 */
#include "zelk_calc_shape_weights2.h"

#include <cmath>
#include <iostream>
#include <memory>

#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include <fenk_image_2d_of.h>
#include <fenk_image_pyramid.h>
#include <fenk_image_pyramid_builder.h>
#include <trov_marked_images.h>
#include <trov_read_version.h>
#include <trov_shape_model.h>
#include <trov_shape_model_instance.h>

#include "trov_exception.h"
#include "zelk_process_examples.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"
#include "zelk_texture_model.h"
#include "zelk_texture_model_instance.h"

namespace
{
const char* const who = "zelk_calc_shape_weights2::calcWeights()";
} // namespace

void zelk_calc_shape_weights2::set_training_data(trov_marked_images& data,
                                                 const fenk_image_pyramid_builder& pyr_builder)
{
  data_ = &data;
  pyr_builder_ = &pyr_builder;
}

bool zelk_calc_shape_weights2::calcWeights(vnl_vector<double>& w, const trov_shape_model& shape_model,
                                           const zelk_texture_model& texture_model)
{
  // Both pointers are set only by set_training_data, and neither copying nor b_read changes them.
  if (data_ == nullptr || pyr_builder_ == nullptr)
  {
    std::cerr << who << " No training data: call set_training_data() first." << std::endl;
    return false;
  }
  if (!texture_model.has_region() || texture_model.region().sampler() == nullptr)
  {
    std::cerr << who << " The texture model's region has no sampler." << std::endl;
    return false;
  }
  std::cout << vsl_indent() << "zelk_app_model_builder::shapeWeights() Computing..." << std::endl;

  const unsigned ns = unsigned(shape_model.n_params());
  const int n_points = shape_model.n_points();
  const zelk_region_sampler& sampler = *texture_model.region().sampler();
  // The step for mode i is displacement_ times this standard deviation.
  vnl_vector<double> sd(ns);
  for (unsigned i = 0; i < ns; ++i)
    sd[i] = std::sqrt(shape_model.mode_variances()[i]);
  vnl_vector<double> F(ns, 0.0);
  vnl_vector<double> example_F(ns);
  // A single pyramid is rebuilt in place for every example and freed when the call returns.
  const std::unique_ptr<fenk_image_pyramid> pyramid(pyr_builder_->new_image_pyramid());

  // The shape instance is not reset between examples: each fit starts where the last ended.
  trov_shape_model_instance S(shape_model);
  zelk_texture_model_instance T(texture_model);
  vnl_vector<double> b, moved, T0, D;
  unsigned n_used = 0;
  const int n = data_->size();
  data_->reset();
  // After reset, next() is called only for j > 0, so the n examples are visited once each, in
  // order.
  for (int j = 0; j < n; ++j)
  {
    if (j > 0)
      data_->next();
    const trov_points& points = data_->points();
    const fenk_image_2d_of<vxl_byte>& image = data_->image();
    std::string why = zelk_unusable_example(points, image, n_points, sampler);
    // Cleared for every example, so a measurement cut short by an exception adds nothing to F.
    example_F.fill(0.0);
    if (why.empty())
    {
      try
      {
        pyr_builder_->build(*pyramid, image);
        const fenk_image& level_image = (*pyramid)(texture_model.image_level(points, *pyramid));
        S.fitToPoints(points, 5);
        // b is the base about which each mode is moved. T0 is the texture at that base.
        b = S.params();
        T.sample_and_fit(level_image, S.points());
        T0 = T.aligned_texture();
        for (unsigned i = 0; i < ns; ++i)
        {
          const double d = displacement_ * sd[i];
          if (!(d > 0.0))
            continue; // a mode without variance cannot be moved; its weight stays 0
          double x = 0.0;
          for (const double step : {-d, d})
          {
            // Each step starts again from b, so only mode i differs from the fitted shape. S is
            // left at the last moved parameters, which is where the next example's fit begins.
            moved = b;
            moved[i] += step;
            S.set_params(moved);
            T.sample_and_fit(level_image, S.points());
            D = T.aligned_texture() - T0;
            // Example: sd 2 and displacement 0.1 give d = 0.2, and a texture change with squared
            // magnitude 0.04 gives x = 0.04 / 0.04 = 1.
            x = D.squared_magnitude() / (d * d);
            example_F[i] += x;
          }
          // x holds only the +d step here. Returning stops the whole computation and leaves w as
          // the caller passed it.
          if (x == 0.0)
          {
            std::cerr << "zelk_calc_shape_weights2::calcWeights() No change when moved parameter " << i << " by "
                      << d << std::endl
                      << "base_v.base_v = " << T0.squared_magnitude() << std::endl
                      << "dv1.dv1 = " << D.squared_magnitude() << std::endl;
            return false;
          }
        }
      }
      catch (const trov_exception& e)
      {
        // A sampling failure turns the example into a left-out one; its partial example_F is never
        // added.
        why = e.what();
      }
    }
    if (!why.empty())
    {
      std::cerr << who << " Example " << data_->points_file_name() << " left out: " << why << std::endl;
      continue;
    }
    F += example_F;
    ++n_used;
  }

  // Gives w its size ns; each element is then overwritten.
  w = F;
  double sum = 0.0;
  for (unsigned i = 0; i < ns; ++i)
  {
    // Each example adds two terms per mode, hence 2 * n_used. Example: F[i] = 8 over 2 examples
    // gives v = 2 and a weight of sqrt(2), about 1.414.
    const double v = n_used > 0 ? F[i] / (2.0 * n_used) : 0.0;
    w[i] = v > 0.0 ? std::sqrt(v) : 0.0;
    sum += w[i];
    std::cout << i << ") shape sd: " << sd[i] << "  region sd: " << w[i] << std::endl;
  }
  std::cout << vsl_indent() << "zelk_app_model_builder::shapeWeights() Average wt:" << (ns > 0 ? sum / ns : 0.0)
            << std::endl;
  return true;
}

std::string zelk_calc_shape_weights2::is_a() const
{
  return "zelk_calc_shape_weights2";
}

zelk_calc_shape_weights* zelk_calc_shape_weights2::clone() const
{
  return new zelk_calc_shape_weights2(*this);
}

void zelk_calc_shape_weights2::print_summary(std::ostream&) const {}

void zelk_calc_shape_weights2::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
}

void zelk_calc_shape_weights2::b_read(vsl_b_istream& bfs)
{
  // The result is not checked because no fields follow the version.
  trov_read_version(bfs, "zelk_calc_shape_weights2::b_read() ");
}
