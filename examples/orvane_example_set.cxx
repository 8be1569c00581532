/*
 * Writes a synthetic training set in a fixed order: it removes the completion mark, makes the
 * directories, then renders and saves each example's image and points, then writes the parts file
 * and the set description. When a model is asked for, it builds one from the files just written,
 * saves it, and only then writes the mark. Any failure returns early, so the mark is written only
 * when every step before it succeeded. Image and mark writes go through ozb_write_file_whole.
 */
#include "orvane_example_set.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include <unistd.h>

#include <vil/vil_image_view.h>
#include <vil/vil_save.h>
#include <vul/vul_file.h>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <trov_parts.h>
#include <trov_points_2d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <zelk_mr_app_model.h>

#include "orvane_synthetic_face.h"

namespace
{
// The example number is zero-padded to three digits, so k = 7 gives "face_007" plus the suffix,
// and k = 1234 gives "face_1234". Any unsigned value fits in 32 bytes.
std::string numbered(unsigned k, const char* suffix)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "face_%03u%s", k, suffix);
  return buf;
}

//: The parts of the face: the closed outline of the head, of each eye and of the mouth.
trov_parts face_parts()
{
  // The index ranges follow the order in which object_points emits points: 16 outline points, the
  // eye on the negative side (16-19), the other eye (20-23), and the mouth (24-27).
  const struct
  {
    const char* name;
    int first;
    int n;
  } outlines[] = {{"head", 0, int(orvane_synthetic_face::n_outline_points)},
                  {"left_eye", 16, 4},
                  {"right_eye", 20, 4},
                  {"mouth", 24, 4}};
  trov_parts parts;
  for (const auto& o : outlines)
  {
    std::vector<int> indices;
    for (int i = 0; i < o.n; ++i)
      indices.push_back(o.first + i);
    trov_part part;
    part.set_name(o.name);
    part.set_indices(indices);
    part.set_form(trov_part::closed_boundary);
    parts.parts().push_back(part);
  }
  return parts;
}

bool make_dir(const std::string& path)
{
  // An existing directory counts as success, so writing again over an old set goes ahead.
  if (vul_file::is_directory(path) || vul_file::make_directory(path))
    return true;
  std::cerr << "orvane_write_example_set: cannot create the directory " << path << '\n';
  return false;
}

//: Writes the image whole to path, in the format its name gives.
bool save_image_whole(const vil_image_view<vxl_byte>& image, const std::string& path)
{
  // The format is guessed from the final name rather than from the temporary one handed to the
  // writer.
  const char* format = vil_save_guess_file_format(path.c_str());
  return ozb_write_file_whole(path, [&](const std::string& to) { return vil_save(image, to.c_str(), format); });
}

//: The line of the mark: the generator's options that make the set.
std::string mark_line(const orvane_example_set_options& options)
{
  // The output directory is not part of the line. Options as main sets them by default give
  // "orvane_make_examples -n 40 -w 320 -h 240 -s 1 -l 2 -p 4000".
  std::string line = "orvane_make_examples -n " + std::to_string(options.n_examples) + " -w " +
                     std::to_string(options.ni) + " -h " + std::to_string(options.nj) + " -s " +
                     std::to_string(options.seed) + " -l " + std::to_string(options.model.n_levels) + " -p " +
                     std::to_string(options.model.n_pixels);
  if (options.colour)
    line += " -c";
  return line + '\n';
}

//: Writes the mark whole: memory that runs out while it is opened or written gives std::bad_alloc,
// never a file that cannot be written.
bool write_mark(const std::string& path, const std::string& line)
{
  return ozb_write_file_whole(path, [&](const std::string& to) {
    std::ofstream file;
    if (!ozb_open_output(file, to))
      return false;
    ozb_writing(file, [&] { file << line; });
    // The file is closed before the failure check, so an error in the final flush also gives
    // false.
    file.close();
    return !file.fail();
  });
}
} // namespace

const char* const orvane_example_set_mark = "set.complete";

std::string orvane_example_image_name(unsigned k)
{
  // Even numbers give PNG and odd numbers give JPEG.
  return numbered(k, k % 2 == 0 ? ".png" : ".jpg");
}

std::string orvane_example_points_name(unsigned k)
{
  return numbered(k, ".pts");
}

bool orvane_write_example_set(const orvane_example_set_options& options)
{
  // An empty directory option means the current directory.
  const std::string dir = options.dir.empty() ? std::string(".") : options.dir;
  // The mark goes first and comes back last: a set without it is not complete.
  const std::string mark_path = dir + "/" + orvane_example_set_mark;
  // errno is cleared so that only unlink's own error is tested. A mark that does not exist, or a
  // path component that is not a directory, is the normal state on a first run.
  errno = 0;
  if (::unlink(mark_path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR)
  {
    std::cerr << "orvane_write_example_set: cannot remove " << mark_path << '\n';
    return false;
  }
  // The set's directory is made before its subdirectories.
  if (!make_dir(dir) || !make_dir(dir + "/images") || !make_dir(dir + "/points") || !make_dir(dir + "/models"))
    return false;

  std::vector<std::string> points_files;
  std::vector<std::string> image_files;
  trov_points_io_2d points_writer;
  for (unsigned k = 0; k < options.n_examples; ++k)
  {
    // Each example gets its own seed, used both for the face's shape and for its render noise. For
    // example, seed 1 and k = 3 give 1000006.
    const unsigned long seed = options.seed * 1000003UL + k;
    const orvane_synthetic_face face = orvane_synthetic_face::random(seed, options.ni, options.nj);
    // Grey PNG, colour JPEG, colour PNG, grey JPEG in turn, or colour only.
    const unsigned nplanes = (options.colour || k % 4 == 1 || k % 4 == 2) ? 3 : 1;
    const vil_image_view<vxl_byte> image = face.render(options.ni, options.nj, nplanes, seed);
    const std::string image_name = orvane_example_image_name(k);
    const std::string points_name = orvane_example_points_name(k);
    if (!save_image_whole(image, dir + "/images/" + image_name))
    {
      std::cerr << "orvane_write_example_set: cannot write " << dir << "/images/" << image_name << '\n';
      return false;
    }
    trov_points_2d points;
    points.set_vgl_points(face.image_points());
    // A points file that cannot be saved stops the set without a message from this function.
    if (!points_writer.savePoints(points, dir + "/points/" + points_name))
      return false;
    // Bare file names are stored, because the description's directories are prepended to them.
    points_files.push_back(points_name);
    image_files.push_back(image_name);
  }

  const std::string parts_path = dir + "/models/" + options.model.name + ".parts";
  if (!face_parts().write(parts_path))
  {
    std::cerr << "orvane_write_example_set: cannot write " << parts_path << '\n';
    return false;
  }

  trov_shape_model_data data;
  data.set_model_name(options.model.name);
  // These directories are relative, so the description is read from inside the set's directory.
  data.set_model_dir("models/");
  data.set_image_dir("images/");
  data.set_points_dir("points/");
  data.set_tri_file(options.model.name + ".tri");
  data.set_colour(options.colour ? "RGB" : "Grey");
  data.set_n_pixels(options.model.n_pixels);
  data.set_shape_aligner("AlignSimilar2D");
  data.set_min_level(0);
  // For example, two levels give levels 0 to 1.
  data.set_max_level(options.model.n_levels - 1);
  // One kesp_n_modes value is reused for all three models, and only its prop changes between them.
  kesp_n_modes modes;
  modes.prop = options.model.shape_prop;
  data.set_shape_modes(modes);
  modes.prop = options.model.tex_prop;
  data.set_tex_modes(modes);
  modes.prop = options.model.combined_prop;
  data.set_combined_modes(modes);
  data.files(points_files, image_files);
  if (!data.save(dir + "/set.tsf"))
  {
    std::cerr << "orvane_write_example_set: cannot write " << dir << "/set.tsf\n";
    return false;
  }
  // Without a model the set gets no mark, even though the description is complete.
  if (!options.build_model)
    return true;

  // The model is built from the files just written, read back through the training-set iterator.
  trov_shape_model_data build_data = data;
  build_data.set_image_dir(dir + "/images/");
  build_data.set_points_dir(dir + "/points/");
  trov_sm_data_wrapper_2d examples;
  examples.set(build_data, -1, 0);
  orvane_example_model_options model_options = options.model;
  model_options.tri_path = dir + "/models/" + options.model.name + ".tri";
  // The sampling planes follow the colour option. A grey set still holds colour JPEG and PNG
  // images, but its model samples one plane.
  model_options.n_planes = options.colour ? 3 : 1;
  zelk_mr_app_model model;
  if (!orvane_build_example_model(model, examples, model_options))
    return false;
  const std::string model_path = dir + "/models/" + options.model.name + ".qmd";
  if (!model.write_to_file(model_path))
  {
    std::cerr << "orvane_write_example_set: cannot write " << model_path << '\n';
    return false;
  }
  // The mark is written last, only after the model file is in place.
  if (!write_mark(mark_path, mark_line(options)))
  {
    std::cerr << "orvane_write_example_set: cannot write " << mark_path << '\n';
    return false;
  }
  return true;
}
