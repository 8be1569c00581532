#ifndef orvane_example_model_h_
#define orvane_example_model_h_
//:
// \file
// \brief Assembles a multi-resolution appearance model from the examples of a training set through
// the library: a similarity-aligned shape model, per level a texture model over a triangles region
// sampled with the byte triangle sampler, and a combined model of weighted shape parameters and
// texture parameters, each a principal-mode model built by kesp_eigen_model_builder.

#include <string>

class trov_marked_images;
class zelk_mr_app_model;

struct orvane_example_model_options
{
  //: Number of pyramid levels (one shape model serves all of them).
  int n_levels = 1;
  //: Approximate number of sample pixels of the level-0 region.
  int n_pixels = 2000;
  //: Proportions of the variance kept by the shape, texture and combined models.
  double shape_prop = 0.98;
  double tex_prop = 0.98;
  double combined_prop = 0.98;
  //: Name stored in the model.
  std::string name = "face";
  //: When not empty, the triangulation of the mean shape is written to this file.
  std::string tri_path;
  //: Progress lines on std::cout.
  bool verbose = false;
};

//: Builds model from the examples (every image is read once; the points files are read by a first
// check that all examples have them, by the shape builder and by the texture pass):
//  1. shapes: one shape model for all levels, built by trov_mr_shape_model_builder with a
//     trov_shape_model_builder (the mean shape by repeated similarity alignment, every shape
//     aligned to it, the principal modes about the mean; the default pose is the first shape's);
//  2. regions: the mean shape under the default pose, triangulated, scaled so that level 0 covers
//     about n_pixels sample pixels, and halved for each level above;
//  3. per level L: every example's texture sampled at its fitted shape (5 iterations) on level L
//     of its gaussian image pyramid, a texture model built by trov_shape_model_builder with
//     trov_align_linear_1d, weights that give shape and texture parameters equal total variance,
//     and the combined model of the joined vectors.
// Returns false, with a message on std::cerr, when the set has fewer than two examples or an
// example has no points.
bool orvane_build_example_model(zelk_mr_app_model& model, trov_marked_images& examples,
                                const orvane_example_model_options& options);

#endif // orvane_example_model_h_
