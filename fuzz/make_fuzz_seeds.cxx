// make_fuzz_seeds: writes the seed inputs of every fuzz target, made by the example-set generator
// and the libraries' own writers, into one folder per target:
//
//   make_fuzz_seeds <dir>      writes <dir>/model_file, <dir>/model_pipe, <dir>/tsf_text, ...
//
// The example sets (small synthetic faces, with their models of one and two levels, and models of
// every sampler family and region the registration offers) are written under <dir>/sets.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <tiffio.h>

#include <lirn_tri_vertices.h>
#include <orvane_tiff_private_tags.h>
#include <orvane_example_set.h>
#include <trov_parts.h>
#include <trov_points_1d.h>
#include <trov_points_io_1d.h>
#include <trov_shape_model_data.h>
#include <vil/vil_convert.h>
#include <vil/vil_image_view.h>
#include <vil/vil_load.h>
#include <vil/vil_save.h>
#include <vsl/vsl_binary_io.h>
#include <zelk_app_model.h>
#include <zelk_mr_app_model.h>
#include <zelk_region_sampler.h>
#include <zelk_region_to_sample.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

#include "fuzz_config_seeds.h"
#include "fuzz_containers.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

namespace
{
// Set by fail and never cleared, so one failed step makes main return 1 while every later seed is
// still written.
bool failed = false;

// Reports on stderr and marks the run as failed without stopping it. It returns void, so the void
// helpers below can end with return fail(...).
void fail(const std::string& what)
{
  std::cerr << "make_fuzz_seeds: " << what << '\n';
  failed = true;
}

void copy_seed(const fs::path& from, const fs::path& to)
{
  std::error_code ec;
  // overwrite_existing lets a second run replace the seeds in place. The error_code form reports a
  // failed copy through fail instead of throwing.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec)
    fail("cannot copy " + from.string() + " to " + to.string());
}

void write_bytes(const fs::path& path, const std::string& bytes)
{
  // Binary mode keeps the bytes exactly as given, with no newline translation.
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  // The stream stays failed if it could not be opened or the write fell short, so this one check
  // covers both cases.
  if (!f)
    fail("cannot write " + path.string());
}

//: A vsl stream (header included) holding what write puts in it.
template <class F>
std::string vsl_stream(F write)
{
  std::ostringstream s(std::ios::binary);
  {
    // The block ends the vsl_b_ostream before s.str() is taken, so the string holds everything it
    // wrote, header first.
    vsl_b_ostream os(&s);
    write(os);
  }
  return s.str();
}

//: Writes a small example set (4 faces of 64 x 64 pixels) with a model of the levels; the model
//  samples region (with its sampler) when one is given, else the example's triangles region.
bool make_set(const fs::path& dir, int levels, const zelk_region_to_sample* region = nullptr, bool colour = false)
{
  std::error_code ec;
  // Only the parent folder is made here, and the error code keeps a failure from throwing. The
  // generator's own result below is the check that counts.
  fs::create_directories(dir.parent_path(), ec);
  orvane_example_set_options o;
  o.dir = dir.string();
  o.n_examples = 4;
  o.ni = 64;
  o.nj = 64;
  o.colour = colour;
  o.model.n_levels = levels;
  o.model.n_pixels = 60;
  o.model.region = region;
  // On failure the caller gets false after the report and copies nothing from dir.
  if (!orvane_write_example_set(o))
  {
    fail("cannot write the example set " + dir.string());
    return false;
  }
  return true;
}

// ---- Models of every sampler ----

//: A model of one level whose region is made by sampler name from config (the sampler's class
//  name and its block), built from a set of its own, copied into every folder of seed_dirs as
//  <name>.qmd. A triangles region is given the triangles in tri_path, so that it does not
//  triangulate its points itself.
void sampler_model_seed(const fs::path& sets, const std::string& name, const std::string& config, bool colour,
                        const std::string& tri_path, const std::vector<fs::path>& seed_dirs)
{
  std::istringstream is(config);
  // The unique_ptr owns the region, and make_set only borrows region.get(), so the region stays
  // alive until the set and its model are written.
  const std::unique_ptr<zelk_region_to_sample> region(zelk_region_to_sample::config_new_region(is, {}, nullptr));
  // A config whose class name is not registered, or whose block does not parse, yields no region.
  if (!region)
    return fail("cannot configure the region of " + name);
  // Only triangles regions take the example's triangles. Every other region kind goes straight to
  // building its set.
  if (auto* triangles = dynamic_cast<zelk_triangles_to_sample*>(region.get()))
  {
    std::vector<lirn_tri_vertices> tri;
    if (!lirn_tri_vertices_io::load_the_tri(tri_path, tri))
      return fail("cannot read " + tri_path);
    triangles->set_triangles(tri);
  }
  // Each sampler gets its own set folder under sets, named after the sampler. The model the
  // generator writes there is models/face.qmd.
  const fs::path dir = sets / name;
  if (!make_set(dir, 1, region.get(), colour))
    return;
  // The same model file is copied into each target folder under the sampler's name, for example
  // colour_triangle.qmd.
  for (const fs::path& seeds : seed_dirs)
    copy_seed(dir / "models" / "face.qmd", seeds / (name + ".qmd"));
}

//: Models of every sampler family and region that zelk_add_all_loaders offers, built from sets
//  like the example set one, whose triangulation and parts they use; and the model of one with
//  its samplers replaced by float triangle samplers (which byte images cannot feed).
void model_seeds(const fs::path& sets, const fs::path& one, const std::vector<fs::path>& seed_dirs)
{
  // Both paths point into the one-level set. Triangles regions load the .tri file, and the profile
  // samplers name the .parts file through parts_filepath.
  const std::string tri = (one / "models" / "face.tri").string();
  const std::string parts = (one / "models" / "face.parts").string();
  // Two-space indentation places these keys inside the braces of the profile configs they are
  // spliced into.
  const std::string profiles = "  prof_lo: -2\n  prof_hi: 2\n  parts_filepath: " + parts + "\n";
  // colour is true for exactly the two configs that set n_default_planes to 3, so those sets are
  // made with colour images.
  const struct
  {
    const char* name;
    std::string config;
    bool colour;
  } samplers[] = {
      {"colour_triangle", "zelk_triangle_sampler<vxl_byte>\n{\n  n_default_planes: 3\n}\n", true},
      {"tri_grad", "zelk_tri_grad_sampler<vxl_byte>\n{\n}\n", false},
      {"tri_feature", "zelk_tri_feature_sampler<vxl_byte>\n{\n}\n", false},
      {"diff_invar", "zelk_tri_cart_diff_invar_sampler<vxl_byte>\n{\n}\n", false},
      {"profiles",
       "zelk_profile_set_sampler\n{\n  profile_sampler: trov_profile_sampler_2d<vxl_byte>\n  use_gradient: true\n"
       "  use_sigmoidal_renormalisation: true\n  split_by_sign: true\n  use_exp_distance_filter: true\n" +
           profiles + "}\n",
       false},
      {"wide_profiles",
       "zelk_profile_set_sampler\n{\n  profile_sampler: trov_wide_profile_sampler_2d<vxl_byte>\n  width: 3\n"
       "  n_default_planes: 3\n" +
           profiles + "}\n",
       true},
      {"random", "zelk_random_sampler\n{\n  n_samples: 20\n}\n", false},
      {"merged",
       "zelk_merged_sampler\n{\n  sampler: zelk_triangle_sampler<vxl_byte>\n  {\n  }\n"
       "  sampler: zelk_random_sampler\n  {\n    n_samples: 10\n  }\n}\n",
       false},
      {"points", "zelk_points_sampler_byte\n{\n}\n", false},
  };
  // Each entry reports its own failures, and the loop goes on to the next sampler.
  for (const auto& s : samplers)
    sampler_model_seed(sets, s.name, s.config, s.colour, tri, seed_dirs);

  zelk_mr_app_model model;
  // Reads the one-level model back so its samplers can be swapped.
  if (!model.read_from_file((one / "models" / "face.qmd").string()))
    return fail("cannot read the model of " + one.string());
  // The level range is inclusive at both ends. The one-level set gives a single pass.
  for (int L = model.min_level(); L <= model.max_level(); ++L)
  {
    // A reference into the model, so set_sampler below changes the model itself.
    zelk_region_to_sample& region = model.level(L).texture_model().region();
    zelk_triangle_sampler<float> sampler;
    // Copies the plane count from the sampler being replaced, so the float sampler expects as many
    // planes as the model's images have.
    sampler.set_n_default_planes(region.sampler()->n_default_planes());
    region.set_sampler(sampler);
  }
  // Each target folder is written separately, and a failure in one does not stop the other.
  for (const fs::path& seeds : seed_dirs)
    if (!model.write_to_file((seeds / "float_triangle.qmd").string()))
      fail("cannot write the float sampler's model");
}

// ---- Descriptions ----

void description_seeds(const fs::path& set, const fs::path& text_dir, const fs::path& binary_dir)
{
  copy_seed(set / "set.tsf", text_dir / "set.tsf");
  trov_shape_model_data d;
  // The binary seed is made from the parsed description rather than from the text, so both seeds
  // hold the same content.
  if (!d.load((set / "set.tsf").string()))
    return fail("cannot read the example description");
  // The lambda captures d by reference and runs inside vsl_stream before it returns.
  write_bytes(binary_dir / "set.bin", vsl_stream([&](vsl_b_ostream& os) { d.b_write(os); }));

  // The same set with the keys the example leaves at their defaults set.
  d.set_parts_file("face");
  d.set_restrict_points_to_parts(true);
  d.set_shape_variant_maker("trov_shape_variant_maker");
  d.set_shape_variant_args({"a", "b"});
  d.set_key_point_list("face_keys");
  d.set_colour("RGB");
  d.set_image_format("png");
  d.setProfileLengths(5, 4, 3);
  d.set_sample_int(0.75);
  d.set_use_grad(true);
  d.set_norm_grey(true);
  d.set_min_level(0);
  d.set_max_level(2);
  d.set_params_limiter("kesp_ellipsoid_limits");
  d.set_tex_model("pca+haar1d");
  // full.tsf and full.bin come from the same changed description, so the text and binary targets
  // get matching seeds.
  if (!d.save((text_dir / "full.tsf").string()))
    fail("cannot write full.tsf");
  write_bytes(binary_dir / "full.bin", vsl_stream([&](vsl_b_ostream& os) { d.b_write(os); }));
}

// ---- Points, parts and triangles ----

void points_seeds(const fs::path& set, const fs::path& dir)
{
  // The example's first points file is used as is.
  copy_seed(set / "points" / orvane_example_points_name(0), dir / "face.pts");
  vnl_vector<double> values(5);
  // Five values, evenly spaced: i = 0..4 gives -1, -0.5, 0, 0.5 and 1.
  for (unsigned i = 0; i < 5; ++i)
    values[i] = 0.5 * i - 1.0;
  trov_points_1d one;
  one.set(values);
  trov_points_io_1d io;
  if (!io.savePoints(one, (dir / "line.pts").string()))
    fail("cannot write line.pts");
  // The older form: the count first, then the coordinates.
  write_bytes(dir / "old.pts", "4\n1 2\n3.5 4\n-5 6e1\n7 8\n");
}

void parts_seeds(const fs::path& dir)
{
  // The indices used below all stay under 28, the highest being 27.
  trov_parts parts;
  parts.set_single_part(28);
  trov_part eye;
  eye.set_name("left eye");
  // A closed boundary listed with its first index (10) repeated at the end.
  eye.set_indices({10, 11, 12, 13, 10});
  eye.set_form(trov_part::closed_boundary);
  eye.set_jagged(0);
  trov_part dots;
  dots.set_name("dots");
  // Indices out of order, for a part that is a plain set of points.
  dots.set_indices({27, 20, 5, 4, 3});
  dots.set_form(trov_part::set_of_points);
  parts.parts().push_back(eye);
  parts.parts().push_back(dots);
  if (!parts.write((dir / "face.parts").string()))
    fail("cannot write face.parts");
  // Hand-written text with index ranges, one of them descending (3..1), a bare jagged key and
  // point_density.
  write_bytes(dir / "ranges.parts",
              "part \"mouth\" {\n  indices(20..27,0,3..1)\n  form open_boundary\n  jagged\n  point_density 2\n}\n");
}

// ---- Images ----

void save(const vil_image_view_base& view, const fs::path& path, const char* format = nullptr)
{
  // With no format, vil_save chooses the file type from the extension of path.
  if (!(format ? vil_save(view, path.string().c_str(), format) : vil_save(view, path.string().c_str())))
    fail("cannot write " + path.string());
}

// Maps each byte v to v * factor + 1000. With factor 40, 255 becomes 11200, which fits 16 bits.
// With factor 70000 it becomes 17851000, which needs the 32-bit type.
template <class T>
vil_image_view<T> widened(const vil_image_view<vxl_byte>& v, unsigned factor)
{
  vil_image_view<T> w(v.ni(), v.nj(), v.nplanes());
  for (unsigned p = 0; p < v.nplanes(); ++p)
    for (unsigned j = 0; j < v.nj(); ++j)
      for (unsigned i = 0; i < v.ni(); ++i)
        w(i, j, p) = T(v(i, j, p) * factor + 1000);
  return w;
}

// A JPEG of the view (1 or 3 planes), or of inverted CMYK inks made from it (4 components), with
// arithmetic coding on request.
void jpeg_seed(const vil_image_view<vxl_byte>& v, const fs::path& path, bool cmyk, bool arithmetic)
{
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager must be set before jpeg_create_compress. With jpeg_std_error, a libjpeg
  // error ends the process.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // jpeg_mem_dest allocates buffer and sets size when compression finishes. The buffer stays this
  // function's to free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = v.ni();
  c.image_height = v.nj();
  c.input_components = cmyk ? 4 : int(v.nplanes());
  // The input colour space must be set before jpeg_set_defaults, which bases its choices on it.
  c.in_color_space = cmyk ? JCS_CMYK : v.nplanes() == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  // CMYK input is stored as YCCK.
  if (cmyk)
    jpeg_set_colorspace(&c, JCS_YCCK);
  // Set after jpeg_set_defaults, which would otherwise reset it.
  c.arith_code = arithmetic ? TRUE : FALSE;
  jpeg_set_quality(&c, 80, TRUE);
  jpeg_start_compress(&c, TRUE);
  // One interleaved scanline: ni pixels times the component count.
  std::vector<JSAMPLE> row(std::size_t(v.ni()) * c.input_components);
  for (unsigned j = 0; j < v.nj(); ++j)
  {
    for (unsigned i = 0; i < v.ni(); ++i)
      for (int k = 0; k < c.input_components; ++k)
        row[i * c.input_components + k] = cmyk ? JSAMPLE(k == 3 ? 255 - v(i, j, 0) / 4 : v(i, j, k % v.nplanes()))
                                                : JSAMPLE(v(i, j, unsigned(k)));
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Finishing flushes the compressed data into buffer and sets size. Destroying the compressor
  // does not free buffer.
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  write_bytes(path, std::string(reinterpret_cast<const char*>(buffer), size));
  std::free(buffer);
}

// A bilevel Group 4 fax TIFF of the grey view thresholded at 128.
void fax_seed(const vil_image_view<vxl_byte>& grey, const fs::path& path)
{
  TIFF* t = TIFFOpen(path.string().c_str(), "w");
  if (!t)
    return fail("cannot write " + path.string());
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, grey.ni());
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, grey.nj());
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // With min-is-white, a set bit prints black, so pixels under 128 become the black ones.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // The whole image goes in one strip.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, grey.nj());
  // Bits per row rounded up to whole bytes; 64 pixels take 8 bytes.
  std::vector<unsigned char> row((grey.ni() + 7) / 8);
  for (unsigned j = 0; j < grey.nj(); ++j)
  {
    // Cleared for every row because bits are only ORed in.
    std::fill(row.begin(), row.end(), 0);
    for (unsigned i = 0; i < grey.ni(); ++i)
      if (grey(i, j) < 128)
        row[i / 8] |= 0x80 >> (i % 8);
    TIFFWriteScanline(t, row.data(), j, 0);
  }
  // Closing finishes the compressed strip and writes the file.
  TIFFClose(t);
}

void image_seeds(const fs::path& set, const fs::path& dir)
{
  for (unsigned k = 0; k < 4; ++k)
    copy_seed(set / "images" / orvane_example_image_name(k), dir / orvane_example_image_name(k));
  // A failed load gives a view with no planes, so the check below also stops on it.
  const vil_image_view<vxl_byte> grey = vil_load((set / "images" / orvane_example_image_name(0)).string().c_str());
  const vil_image_view<vxl_byte> colour = vil_load((set / "images" / orvane_example_image_name(2)).string().c_str());
  // Images 0 and 2 of the example set must be grey and colour. Every derived image below depends
  // on this.
  if (grey.nplanes() != 1 || colour.nplanes() != 3)
    return fail("the example images are not grey and colour PNG files");
  for (const char* ext : {"tif", "bmp", "pgm"})
    save(grey, dir / (std::string("grey.") + ext));
  // A TIFF file with private tags, which libtiff warns about and reads all the same.
  {
    // Reads back the grey.tif that the loop above just wrote.
    std::ifstream f(dir / "grey.tif", std::ios::binary);
    const std::vector<unsigned char> plain((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::vector<unsigned char> tagged = orvane_tiff_with_private_tags(plain);
    if (tagged.empty())
      fail("cannot add private tags to grey.tif");
    write_bytes(dir / "grey_private_tags.tif", std::string(tagged.begin(), tagged.end()));
  }
  for (const char* ext : {"tif", "bmp", "ppm"})
    save(colour, dir / (std::string("colour.") + ext));
  save(widened<vxl_uint_16>(grey, 40), dir / "grey16.png");
  save(widened<vxl_uint_16>(colour, 40), dir / "colour16.tif");
  // 70000 is used because the result needs more than 16 bits; see widened.
  save(widened<vxl_uint_32>(grey, 70000), dir / "grey32.tif");
  jpeg_seed(colour, dir / "arithmetic.jpg", false, true);
  jpeg_seed(colour, dir / "ycck.jpg", true, false);
  fax_seed(grey, dir / "fax.tif");
}

// ---- Container records ----

// Small values of every record type.
std::vector<double> sample(orvane_fuzz::tag<std::vector<double>>) { return {1.5, -2.0, 1e300}; }
std::vector<int> sample(orvane_fuzz::tag<std::vector<int>>) { return {1, -1, 300, -70000}; }
std::vector<unsigned char> sample(orvane_fuzz::tag<std::vector<unsigned char>>) { return {0, 7, 255}; }
std::vector<bool> sample(orvane_fuzz::tag<std::vector<bool>>) { return {true, false, true}; }
// The same text that vsl writes for a null pointer, here stored as an ordinary string element.
std::vector<std::string> sample(orvane_fuzz::tag<std::vector<std::string>>) { return {"ab", "", "VSL_NULL_PTR"}; }
std::vector<std::vector<unsigned>> sample(orvane_fuzz::tag<std::vector<std::vector<unsigned>>>)
{
  return {{1, 2}, {}, {300}};
}
std::list<int> sample(orvane_fuzz::tag<std::list<int>>) { return {5, -6}; }
std::map<std::string, double> sample(orvane_fuzz::tag<std::map<std::string, double>>) { return {{"x", 1.0}, {"y", 2.0}}; }
std::set<unsigned long> sample(orvane_fuzz::tag<std::set<unsigned long>>) { return {1, 1000, 1000000}; }
std::pair<int, std::string> sample(orvane_fuzz::tag<std::pair<int, std::string>>) { return {-3, "pair"}; }
vnl_vector<double> sample(orvane_fuzz::tag<vnl_vector<double>>) { return vnl_vector<double>(4, 0.25); }
vnl_matrix<double> sample(orvane_fuzz::tag<vnl_matrix<double>>) { return vnl_matrix<double>(2, 3, -1.0); }
vnl_diag_matrix<double> sample(orvane_fuzz::tag<vnl_diag_matrix<double>>) { return vnl_diag_matrix<double>(3, 2.0); }
std::vector<vnl_vector<double>> sample(orvane_fuzz::tag<std::vector<vnl_vector<double>>>)
{
  return {vnl_vector<double>(2, 1.0), vnl_vector<double>()};
}
vil_image_view<vxl_byte> sample(orvane_fuzz::tag<vil_image_view<vxl_byte>>)
{
  vil_image_view<vxl_byte> v(3, 2, 2);
  v.fill(9);
  return v;
}
vil_image_view<float> sample(orvane_fuzz::tag<vil_image_view<float>>)
{
  vil_image_view<float> v(2, 2);
  v.fill(0.5f);
  return v;
}
std::vector<vgl_point_2d<double>> sample(orvane_fuzz::tag<std::vector<vgl_point_2d<double>>>)
{
  return {vgl_point_2d<double>(1, 2), vgl_point_2d<double>(-3, 4)};
}
std::pair<vgl_box_2d<double>, vgl_vector_2d<double>> sample(orvane_fuzz::tag<std::pair<vgl_box_2d<double>, vgl_vector_2d<double>>>)
{
  return {vgl_box_2d<double>(0, 1, 2, 3), vgl_vector_2d<double>(5, 6)};
}

void container_seeds(const fs::path& dir)
{
  // visit_container_kind passes a tag whose type is the record type of that kind, and sample(t)
  // picks the matching overload above.
  for (unsigned kind = 0; kind < orvane_fuzz::n_container_kinds; ++kind)
    orvane_fuzz::visit_container_kind(kind, [&](auto t) {
      std::string record;
      // vil_memory_chunk has no sample overload, so a chunk of 6 byte-format elements is written
      // directly.
      if constexpr (std::is_same_v<typename decltype(t)::type, vil_memory_chunk>)
      {
        vil_memory_chunk chunk(6, VIL_PIXEL_FORMAT_BYTE);
        record = vsl_stream([&](vsl_b_ostream& os) { vsl_b_write(os, chunk); });
      }
      else
        record = vsl_stream([&](vsl_b_ostream& os) { vsl_b_write(os, sample(t)); });
      // Each record is written twice. The first byte is kind << 1 | seekable, so kind 3 gives byte
      // 7 in kind3_file and byte 6 in kind3_pipe.
      for (unsigned seekable = 0; seekable < 2; ++seekable)
        write_bytes(dir / ("kind" + std::to_string(kind) + (seekable ? "_file" : "_pipe")),
                    std::string(1, char(kind << 1 | seekable)) + record);
    });
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::cerr << "usage: make_fuzz_seeds <dir>\n";
    return 1;
  }
  // The program's registration, which reading a model file needs.
  orvane_fuzz::register_loaders_once();
  // A null handler silences libtiff warnings, including those about the private tags of
  // grey_private_tags.tif.
  TIFFSetWarningHandler(nullptr);

  const fs::path root = argv[1];
  const char* targets[] = {"model_file", "model_pipe", "tsf_text",   "tsf_binary",     "points",  "parts",
                           "triangles",  "image",      "containers", "sampler_config", "builders"};
  for (const char* t : targets)
  {
    std::error_code ec;
    // Each target folder is emptied so that no seeds from an earlier run remain. ec is reused, so
    // the check sees the result of create_directories.
    fs::remove_all(root / t, ec);
    fs::create_directories(root / t, ec);
    if (ec)
      fail("cannot make " + (root / t).string());
  }
  // Both sets are made first because every later step reads files out of them.
  const fs::path one = root / "sets" / "one_level", two = root / "sets" / "two_levels";
  // Without the sets no other seed can be made, so the run stops at once.
  if (!make_set(one, 1) || !make_set(two, 2))
    return 1;
  for (const char* t : {"model_file", "model_pipe"})
  {
    copy_seed(one / "models" / "face.qmd", root / t / "one_level.qmd");
    copy_seed(two / "models" / "face.qmd", root / t / "two_levels.qmd");
  }
  // The sampler sets go under root/sets next to one_level and two_levels.
  model_seeds(root / "sets", one, {root / "model_file", root / "model_pipe"});
  description_seeds(one, root / "tsf_text", root / "tsf_binary");
  points_seeds(one, root / "points");
  parts_seeds(root / "parts");
  copy_seed(one / "models" / "face.tri", root / "triangles" / "face.tri");
  image_seeds(one, root / "image");
  container_seeds(root / "containers");
  // Either helper returning false marks the run as failed, but main still returns only at the end.
  if (!orvane_fuzz::sampler_config_seeds((root / "sampler_config").string()) ||
      !orvane_fuzz::builder_seeds((root / "builders").string()))
    failed = true;
  return failed ? 1 : 0;
}
