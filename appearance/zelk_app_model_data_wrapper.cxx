/*
 * Presents the combined appearance vectors one at a time to a model builder that walks its data.
 * It steps a shape-parameter wrapper and a texture wrapper together and, at each position, fits
 * the texture with the model's texture shape model and joins the fitted parameters with the shape
 * parameters. The combined vector is made on reset and on each successful next, so current() only
 * returns the stored one.
 */
#include "zelk_app_model_data_wrapper.h"

#include <cstdlib>
#include <iostream>

#include <trov_shape_model.h>

#include "zelk_app_model.h"

zelk_app_model_data_wrapper::zelk_app_model_data_wrapper(ozb_data_wrapper<vnl_vector<double>>& shape_data,
                                                         ozb_data_wrapper<vnl_vector<double>>& texture_data,
                                                         const zelk_app_model& model)
  : model_(&model)
  , shape_data_(&shape_data)
  , texture_data_(&texture_data)
{
  if (shape_data.size() != texture_data.size())
  {
    std::cerr << "zelk_app_model_data_wrapper::zelk_app_model_data_wrapper\n"
              << "  Different number of samples in shape and texture data." << std::endl
              << "Shapes  : " << shape_data.size() << std::endl
              << "Textures: " << texture_data.size() << std::endl;
    std::abort();
  }
  // The fitting instance is bound to the texture shape model once; make_current resets it before
  // each fit so that a fit does not start from the previous texture.
  texture_instance_.set_model(model.texture_model().shape_model());
  reset();
}

unsigned zelk_app_model_data_wrapper::size() const
{
  return shape_data_->size();
}

unsigned zelk_app_model_data_wrapper::index() const
{
  return shape_data_->index();
}

void zelk_app_model_data_wrapper::reset()
{
  shape_data_->reset();
  texture_data_->reset();
  make_current();
}

const vnl_vector<double>& zelk_app_model_data_wrapper::current()
{
  return current_;
}

bool zelk_app_model_data_wrapper::next()
{
  const bool more_shapes = shape_data_->next();
  const bool more_textures = texture_data_->next();
  // Both wrappers are advanced before the test, so they stay at the same index even at the end.
  if (!more_shapes || !more_textures)
    return false;
  make_current();
  return true;
}

void zelk_app_model_data_wrapper::make_current()
{
  // Empty data has no current vector to read, so current_ stays as it was.
  if (size() == 0)
    return;
  texture_.set(texture_data_->current());
  texture_instance_.reset();
  texture_instance_.fitToPoints(texture_, 3);
  model_->combined_vector(current_, shape_data_->current(), texture_instance_.params());
}

ozb_data_wrapper<vnl_vector<double>>* zelk_app_model_data_wrapper::clone() const
{
  return new zelk_app_model_data_wrapper(*shape_data_, *texture_data_, *model_);
}

std::string zelk_app_model_data_wrapper::is_a() const
{
  return "zelk_app_model_data_wrapper";
}

bool zelk_app_model_data_wrapper::is_class(const std::string& s) const
{
  return s == is_a();
}

unsigned zelk_app_model_data_wrapper::dimension() const
{
  return unsigned(model_->shapeModel().n_params() + model_->texture_model().n_params());
}
