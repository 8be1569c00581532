/*
 * Writes seed inputs for the fuzz targets. sampler_config_seeds writes each sampler configuration
 * text as a .txt file. builder_seeds writes builder records, each preceded by the selector byte
 * that fuzz_builders reads first: 1 for the shape builder, 0 for multi-resolution builders through
 * the base pointer, 2 for the texture builder and 3 for the single-level appearance builder. Both
 * functions return false if any file fails or a region cannot be configured, but they carry on so
 * the remaining seeds are still written.
 */
#include "fuzz_config_seeds.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <kesp_eigen_model_builder.h>
#include <ozb_memory_data_collector.h>
#include <ozb_read_props.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_mr_shape_model_builder.h>
#include <trov_shape_model_builder.h>
#include <vsl/vsl_binary_io.h>
#include <vxl_config.h>
#include <zelk_app_model_builder.h>
#include <zelk_calc_shape_weights1.h>
#include <zelk_mr_app_model_builder.h>
#include <zelk_region_to_sample.h>
#include <zelk_texture_model_builder.h>

namespace orvane_fuzz
{
namespace
{
//: Name of the seed and its text.
const std::vector<std::pair<std::string, std::string>>& sampler_texts()
{
  // These texts are in the form read by zelk_region_to_sample::config_new_region. builder_seeds
  // replaces @TRI@ and @PARTS@ with file paths; sampler_config_seeds writes them as they stand.
  static const std::vector<std::pair<std::string, std::string>> texts = {
      {"triangle_byte", "zelk_triangle_sampler<vxl_byte> {\n  tri_filepath: @TRI@\n  n_default_planes: 1\n}\n"},
      {"triangle_float", "zelk_triangle_sampler<float> {\n  tri_filepath: @TRI@\n  sample_interp: 0\n}\n"},
      {"grad", "zelk_tri_grad_sampler<vxl_byte> {\n  tri_filepath: @TRI@\n  n_default_planes: 3\n}\n"},
      {"feature", "zelk_tri_feature_sampler<vxl_byte> {\n  tri_filepath: @TRI@\n}\n"},
      {"diff_invar", "zelk_tri_cart_diff_invar_sampler<float> {\n  tri_filepath: @TRI@\n}\n"},
      {"random", "zelk_random_sampler {\n  n_samples: 50\n  n_default_planes: 1\n}\n"},
      {"merged", "zelk_merged_sampler {\n  sampler: zelk_random_sampler {\n    n_samples: 3\n  }\n"
                 "  sampler: zelk_triangle_sampler<vxl_byte> {\n    sample_interp: 0\n  }\n}\n"},
      {"profile_set", "zelk_profile_set_sampler {\n  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n"
                      "  prof_lo: -3\n  prof_hi: 3\n  parts_filepath: @PARTS@\n  n_default_planes: 1\n}\n"},
      {"points", "zelk_points_sampler_byte {\n  n_default_planes: 3\n}\n"},
  };
  return texts;
}

bool write_file(const std::string& path, const std::string& bytes)
{
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  // A failed open also leaves the stream failed, so this one check covers both the open and the
  // write.
  if (!f)
    std::cerr << "make_fuzz_seeds: cannot write " << path << '\n';
  return bool(f);
}

template <class F>
std::string vsl_record(F write)
{
  std::ostringstream s(std::ios::binary);
  {
    // The vsl stream header stays in the result because the fuzz target reads everything after the
    // selector byte as a whole vsl stream; the inner scope ends os before s.str() is taken.
    vsl_b_ostream os(&s);
    write(os);
  }
  return s.str();
}

std::string replaced(std::string s, const std::string& from, const std::string& to)
{
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again; for example, replacing "a" with "aa" in "a" gives "aa" rather than looping.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}
} // namespace

bool sampler_config_seeds(const std::string& dir)
{
  bool ok = true;
  for (const auto& t : sampler_texts())
    ok = write_file(dir + "/" + t.first + ".txt", t.second) && ok;
  return ok;
}

bool builder_seeds(const std::string& dir)
{
  // The files the regions read while they are configured; their contents go into the records.
  const std::string tri = dir + "/../side.tri", parts = dir + "/../side.parts";
  // && short-circuits here, so the parts file is written only when the triangle file was.
  bool ok = write_file(tri, "version: 1\nn_triangles: 2\n{\n { v1: 0 v2: 1 v3: 2 }\n { v1: 0 v2: 2 v3: 3 }\n}\n") &&
            write_file(parts, "part \"outline\" {\n  indices(0..3)\n  form closed_boundary\n  point_density 1\n"
                              "  smooth\n}\n");

  kesp_eigen_model_builder modes;
  modes.set_mode_choice(0, 10, 0.98);
  const trov_shape_model_builder shape_builder(modes, trov_align_similar_2d());
  const fenk_gaussian_pyramid_builder_2d<vxl_byte> pyr_builder;
  const ozb_memory_data_collector collector;

  // Selector byte 1 makes the fuzz target read this record by value as a trov_shape_model_builder.
  ok = write_file(dir + "/shape_builder", std::string(1, '\1') + vsl_record([&](vsl_b_ostream& os) {
                    vsl_b_write(os, shape_builder);
                  })) && ok;
  trov_mr_shape_model_builder mr_shapes;
  mr_shapes.set_with_n_levels(shape_builder, 2, pyr_builder, false);
  // Selector 0 with a base-class pointer, so the record carries the class name that the loader
  // needs to pick the multi-resolution class.
  ok = write_file(dir + "/mr_shape_builder", std::string(1, '\0') + vsl_record([&](vsl_b_ostream& os) {
                    vsl_b_write(os, static_cast<const trov_mram_builder_base*>(&mr_shapes));
                  })) && ok;

  for (const auto& t : sampler_texts())
  {
    if (t.first == "points")
      continue; // a record that names the points region cannot be read
    std::istringstream text(replaced(replaced(t.second, "@TRI@", tri), "@PARTS@", parts));
    // config_new_region returns a region owned by the caller, or null. A null result marks a
    // failure and skips this sampler's three seeds.
    std::unique_ptr<zelk_region_to_sample> region(zelk_region_to_sample::config_new_region(text, {}, nullptr));
    if (!region)
    {
      std::cerr << "make_fuzz_seeds: no region from the text " << t.first << '\n';
      ok = false;
      continue;
    }
    zelk_texture_model_builder texture_builder;
    // The same mode settings, collector and shape builder serve every sampler, so the seeds differ
    // only in their region.
    texture_builder.set(modes, trov_align_linear_1d(), *region, collector);
    zelk_app_model_builder level_builder;
    level_builder.set(texture_builder, collector, kesp_eigen_model_builder(), zelk_calc_shape_weights1());
    zelk_mr_app_model_builder builder;
    builder.set_with_n_levels(shape_builder, level_builder, 2, 1.0 / pyr_builder.scale_step(), 2000, pyr_builder,
                              false);
    const std::string name = dir + "/" + t.first;
    // Each region gives three seeds: the texture builder (2), the single-level builder (3) and the
    // multi-resolution appearance builder through the base pointer (0).
    ok = write_file(name + "_texture", std::string(1, '\2') + vsl_record([&](vsl_b_ostream& os) {
                      vsl_b_write(os, texture_builder);
                    })) && ok;
    ok = write_file(name + "_level", std::string(1, '\3') + vsl_record([&](vsl_b_ostream& os) {
                      vsl_b_write(os, level_builder);
                    })) && ok;
    ok = write_file(name + "_mr_app", std::string(1, '\0') + vsl_record([&](vsl_b_ostream& os) {
                      vsl_b_write(os, static_cast<const trov_mram_builder_base*>(&builder));
                    })) && ok;
  }
  return ok;
}
} // namespace orvane_fuzz
