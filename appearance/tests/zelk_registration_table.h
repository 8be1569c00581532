#ifndef zelk_registration_table_h_
#define zelk_registration_table_h_
// What zelk_add_all_loaders registers, in its order: the prototype of every class with the base
// whose loader receives it, and the regions created by sampler name. Shared by the tests of the
// library's registration and of the program's, with a probe of a loader's prototypes.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <vsl/vsl_binary_loader.h>

//: Every class zelk_add_all_loaders adds, in its order, with the base whose loader receives it.
const std::pair<const char*, const char*> zelk_registered_prototypes[] = {
    {"trov_app_model_base", "zelk_app_model"},
    {"trov_app_model_instance_base", "zelk_app_model_instance"},
    {"trov_ami_level_changer", "zelk_app_model_level_changer"},
    {"zelk_calc_shape_weights", "zelk_calc_shape_weights1"},
    {"zelk_calc_shape_weights", "zelk_calc_shape_weights2"},
    {"zelk_vector_normaliser", "zelk_crop_vector_range"},
    {"trov_mr_app_model_base", "zelk_mr_app_model"},
    {"trov_mram_builder_base", "zelk_mr_app_model_builder"},
    {"zelk_vector_normaliser", "zelk_stretch_vector_range"},
    {"zelk_region_sampler", "zelk_triangle_sampler<vxl_byte>"},
    {"zelk_region_sampler", "zelk_triangle_sampler<float>"},
    {"zelk_region_sampler", "zelk_tri_grad_sampler<vxl_byte>"},
    {"zelk_region_sampler", "zelk_tri_grad_sampler<float>"},
    {"zelk_region_sampler", "zelk_tri_cart_diff_invar_sampler<vxl_byte>"},
    {"zelk_region_sampler", "zelk_tri_cart_diff_invar_sampler<float>"},
    {"zelk_region_sampler", "zelk_tri_feature_sampler<vxl_byte>"},
    {"zelk_region_sampler", "zelk_tri_feature_sampler<float>"},
    {"zelk_region_sampler", "zelk_merged_sampler"},
    {"zelk_region_sampler", "zelk_random_sampler"},
    {"zelk_region_to_sample", "zelk_triangles_to_sample"},
    {"zelk_region_sampler", "zelk_profile_set_sampler"},
    {"zelk_region_to_sample", "zelk_profiles_to_sample"},
    {"zelk_robust_kernel", "zelk_rkernel_zero_high"},
    {"zelk_region_sampler", "zelk_triangle_sampler_byte"},
    {"zelk_region_sampler", "zelk_triangle_sampler_float"},
    {"zelk_region_sampler", "zelk_tri_grad_sampler_byte"},
    {"zelk_region_sampler", "zelk_tri_grad_sampler_float"},
};

//: The regions created by sampler name that zelk_add_all_loaders appends, in lookup order: the
//  region's class and its sampler's.
const std::pair<const char*, const char*> zelk_region_entries[] = {
    {"zelk_profiles_to_sample", "zelk_profile_set_sampler"},
    {"zelk_points_to_sample", "zelk_points_sampler_byte"},
    {"zelk_triangles_to_sample", "zelk_triangle_sampler<vxl_byte>"},
    {"zelk_triangles_to_sample", "zelk_triangle_sampler<float>"},
    {"zelk_triangles_to_sample", "zelk_tri_grad_sampler<vxl_byte>"},
    {"zelk_triangles_to_sample", "zelk_tri_grad_sampler<float>"},
    {"zelk_triangles_to_sample", "zelk_tri_feature_sampler<vxl_byte>"},
    {"zelk_triangles_to_sample", "zelk_tri_feature_sampler<float>"},
    {"zelk_triangles_to_sample", "zelk_tri_cart_diff_invar_sampler<vxl_byte>"},
    {"zelk_triangles_to_sample", "zelk_tri_cart_diff_invar_sampler<float>"},
    {"zelk_triangles_to_sample", "zelk_merged_sampler"},
    {"zelk_triangles_to_sample", "zelk_random_sampler"},
};

//: The sampler names of the regions created by name, in lookup order.
inline std::vector<std::string> zelk_region_entry_samplers()
{
  std::vector<std::string> names;
  for (const auto& e : zelk_region_entries)
    names.push_back(e.second);
  return names;
}

//: The loader of one base: its prototype count, and the class names from a position on.
struct zelk_loader_probe
{
  std::function<std::size_t()> count;
  std::function<std::vector<std::string>(std::size_t)> names;
};

template <class Base>
zelk_loader_probe zelk_probe()
{
  return {[] { return vsl_binary_loader<Base>::instance().object().size(); },
          [](std::size_t first) {
            std::vector<std::string> names;
            const std::vector<Base*>& all = vsl_binary_loader<Base>::instance().object();
            for (std::size_t i = first; i < all.size(); ++i)
              names.push_back(all[i]->is_a());
            return names;
          }};
}

typedef std::map<std::string, std::vector<std::string>> zelk_names_by_loader;

//: Runs registration and gives, for every loader probed, the class names it added.
inline zelk_names_by_loader zelk_names_added(const std::map<std::string, zelk_loader_probe>& loaders,
                                             const std::function<void()>& registration)
{
  std::map<std::string, std::size_t> before;
  for (const auto& l : loaders)
    before[l.first] = l.second.count();
  registration();
  zelk_names_by_loader added;
  for (const auto& l : loaders)
    added[l.first] = l.second.names(before[l.first]);
  return added;
}

//: No names for every loader probed.
inline zelk_names_by_loader zelk_no_names(const std::map<std::string, zelk_loader_probe>& loaders)
{
  zelk_names_by_loader names;
  for (const auto& l : loaders)
    names[l.first];
  return names;
}

//: Appends the class name of each row to the names of its loader.
template <std::size_t N>
void zelk_add_rows(zelk_names_by_loader& names, const std::pair<const char*, const char*> (&rows)[N])
{
  for (const auto& r : rows)
    names[r.first].push_back(r.second);
}

#endif // zelk_registration_table_h_
