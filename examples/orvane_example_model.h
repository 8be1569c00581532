#ifndef orvane_example_model_h_
#define orvane_example_model_h_
//:
// \file
// \brief Builds the example appearance model from the examples of a training set through the
// library's builders: a similarity-aligned shape model, per level a texture model over a triangles
// region sampled with the byte triangle sampler, and a combined model of weighted shape parameters
// and texture parameters, each a principal-mode model built by kesp_eigen_model_builder.

#include <string>

class trov_marked_images;
class zelk_mr_app_model;
class zelk_region_to_sample;

struct orvane_example_model_options
{
  //: Number of pyramid levels (one shape model serves all of them).
  int n_levels = 1;
  //: Approximate number of sample pixels of the level-0 region. The default suits the faces of a
  // 320 x 240 set: the region is more than half the size of every face, so that every level-0
  // texture is sampled from the full-resolution image, where orvane samples it.
  int n_pixels = 4000;
  //: Planes of the images sampled: 1 (grey) or 3 (colour).
  unsigned n_planes = 1;
  //: Proportions of the variance kept by the shape, texture and combined models.
  double shape_prop = 0.98;
  double tex_prop = 0.98;
  double combined_prop = 0.98;
  //: Name stored in the model.
  std::string name = "face";
  //: When not empty, the triangulation of the mean shape is written to this file.
  std::string tri_path;
  //: When given (not owned), the levels sample copies of this region with its sampler (made, for
  // example, by zelk_region_to_sample::config_new_region) in place of the triangles region.
  const zelk_region_to_sample* region = nullptr;
  //: A line per level on std::cout (sample pixels and modes); the builder's progress lines go
  // there in any case.
  bool verbose = false;
};

//: Builds model from the examples with zelk_mr_app_model_builder, configured as:
//  - shapes: one shape model for all levels (trov_shape_model_builder with trov_align_similar_2d,
//    at most n-1 modes keeping shape_prop of the variance);
//  - regions: a zelk_triangles_to_sample with the triangulation of the mean shape (which a first
//    shape model built from the examples gives; written to tri_path when it is not empty),
//    sampled by zelk_triangle_sampler<vxl_byte> on n_planes planes, or the given region; the
//    builder sizes level 0 to about n_pixels samples (when the region's number of samples
//    follows its size) and halves the region for each level above;
//  - textures: trov_align_linear_1d, keeping tex_prop of the variance; weights from
//    zelk_calc_shape_weights1 (shape and texture parameters of equal total variance); the combined
//    model keeps combined_prop; samples in ozb_memory_data_collector; gaussian byte pyramids.
// The model gets the name. Returns false, with a message on std::cerr, when the set has no example,
// the triangulation cannot be written to tri_path, or the builder cannot build the model (a
// missing-file policy of the examples that stops the run stops it so).
bool orvane_build_example_model(zelk_mr_app_model& model, trov_marked_images& examples,
                                const orvane_example_model_options& options);

#endif // orvane_example_model_h_
