#include "zelk_process_examples.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <utility>

#include <sys/stat.h>

#include <vil/vil_image_view.h>
#include <vxl_config.h>

#include <fenk_image_2d_of.h>
#include <kesp_vector_model.h>
#include <trov_marked_images.h>
#include <trov_points.h>
#include <trov_shape_model.h>

#include "trov_exception.h"
#include "zelk_app_model.h"
#include "zelk_app_model_instance.h"
#include "zelk_mr_app_model.h"
#include "zelk_region_sampler.h"
#include "zelk_region_to_sample.h"

bool save_vector(const std::string& path, const vnl_vector<double>& v)
{
  std::ofstream ofs(path.c_str(), std::ios::out | std::ios::trunc);
  if (!ofs)
    return false;
  for (std::size_t i = 0; i < v.size(); ++i)
    ofs << v[i] << '\n';
  ofs.close();
  if (!ofs.fail())
    return true;
  // A write that failed (a full disk, a file size limit) leaves no partial file behind. Only a
  // regular file is removed: a path such as /dev/full names something that is not ours to delete.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    std::remove(path.c_str());
  return false;
}

std::string zelk_example_base_name(const std::string& points_file_name)
{
  if (points_file_name.size() < 4)
    return points_file_name;
  return points_file_name.substr(0, points_file_name.size() - 4);
}

namespace
{
//: Why the shape-style model m (of points of n_dims dimensions) cannot be used, or "".
std::string unusable_shape_model(const trov_shape_model& m, int n_dims, const std::string& what)
{
  if (!m.has_model())
    return what + " has no vector model";
  if (!m.has_aligner())
    return what + " has no aligner";
  const trov_points& ref = m.reference_points();
  if (ref.n_dims() != n_dims)
    return what + " models " + std::to_string(ref.n_dims()) + "-d points, not " + std::to_string(n_dims) + "-d";
  if (m.model().mean().size() != ref.vector().size())
    return what + " has vectors of " + std::to_string(m.model().mean().size()) + " elements, its aligner's of " +
           std::to_string(ref.vector().size());
  return "";
}
} // namespace

bool zelk_model_can_fit(const zelk_mr_app_model& model, std::string& why)
{
  if (model.max_level() < model.min_level())
  {
    why = "the model has no levels";
    return false;
  }
  const zelk_app_model& level = model.level(model.min_level());
  const std::string name = "level " + std::to_string(model.min_level());
  if (!level.shape_model_ptr())
    why = name + " has no shape model";
  else if (!level.has_model())
    why = name + " has no combined model";
  else if (!level.texture_model().has_region())
    why = "the texture model of " + name + " has no sampling region";
  else if (!level.texture_model().region().sampler())
    why = "the sampling region of " + name + " has no sampler";
  else if (!level.texture_model().region().has_control_points())
    why = "the sampling region of " + name + " has no control points";
  else
  {
    why = unusable_shape_model(level.shapeModel(), 2, "the shape model of " + name);
    if (why.empty())
      why = unusable_shape_model(level.texture_model().shape_model(), 1, "the texture model of " + name);
    if (why.empty())
    {
      const int n_shape = level.shapeModel().n_points();
      const int n_control = level.texture_model().region().controlPts().n_points();
      if (n_shape != n_control)
        why = "the shapes of " + name + " have " + std::to_string(n_shape) + " points, its sampling region " +
              std::to_string(n_control);
    }
  }
  return why.empty();
}

std::string zelk_unusable_example(const trov_points& points, const fenk_image_2d_of<vxl_byte>& image,
                                  int model_points, unsigned model_planes)
{
  std::ostringstream why;
  if (points.n_points() == 0)
    why << "no points";
  else if (points.n_points() != model_points)
    why << points.n_points() << " points, the model's shapes have " << model_points;
  else if (image.image().ni() == 0 || image.image().nj() == 0)
    why << "no image";
  else if (image.image().nplanes() != model_planes)
    why << "a " << image.image().nplanes() << "-plane image, the model samples " << model_planes
        << "-plane images";
  return why.str();
}

int process_examples(trov_marked_images& examples, trov_marked_images& marked_images,
                     const zelk_mr_app_model& model, const std::string& prefix)
{
  if (marked_images.size() <= 0)
    return 0;
  std::string model_problem;
  if (!zelk_model_can_fit(model, model_problem))
  {
    std::cerr << "process_examples: " << model_problem << "; no example is processed.\n";
    return marked_images.size();
  }

  zelk_app_model_instance instance;
  instance.set_model(model.level(model.min_level()));
  const int model_points = instance.model().shapeModel().n_points();
  const unsigned model_planes = instance.texture_instance().sampler().n_default_planes();

  int n_failed = 0;
  marked_images.reset();
  do
  {
    const std::string points_name = examples.points_file_name();
    const std::string base_name = zelk_example_base_name(points_name);
    std::cout << points_name << " : " << base_name << std::endl;

    instance.reset();
    const trov_points& points = marked_images.points();
    const fenk_image_2d_of<vxl_byte>& image = marked_images.image();

    std::string why = zelk_unusable_example(points, image, model_points, model_planes);
    if (why.empty())
    {
      try
      {
        instance.fit(image, points);
      }
      catch (const trov_exception& e)
      {
        why = e.what();
      }
    }
    if (!why.empty())
    {
      std::cerr << "Unable to process example " << points_name << " : " << why << std::endl;
      ++n_failed;
      continue;
    }

    const std::pair<const char*, const vnl_vector<double>*> outputs[] = {
        {".b_shape", &instance.shape_instance().params()},
        {".b_tex", &instance.texture_instance().params()},
        {".b_app", &instance.params()}};
    bool saved = true;
    for (const auto& out : outputs)
    {
      const std::string path = prefix + base_name + out.first;
      if (!save_vector(path, *out.second))
      {
        std::cerr << "Failed to save to " << path << std::endl;
        saved = false;
      }
    }
    if (!saved)
      ++n_failed;
  } while (marked_images.next());

  return n_failed;
}
