#include "orvane_tool.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <new>
#include <ostream>
#include <string>

#include <vsl/vsl_binary_io.h>
#include <vul/vul_arg.h>
#include <vul/vul_file.h>
#include <vxl_config.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <gasq_haar_1d_compressor.h>
#include <kesp_add_all_loaders.h>
#include <ozb_file_replacement.h>
#include <ozb_threads.h>
#include <trov_add_all_loaders.h>
#include <trov_points_1d.h>
#include <trov_points_2d.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <xulp_axis_gaussian.h>
#include <zelk_add_all_loaders.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

void print_usage()
{
  std::cout << "orvane -i raw_tsf  -d output_dir \n"
            << "Loads TSF from raw_tsf.tsf \n"
            << "For each set of points we match the model, computing the shape,\n"
            << "texture and appearance parameters.  These are then saved to text files\n"
            << "ptsname.b_shape, ptsname.b_tex, pts_name.b_app in the output_dir\n";
}

void register_loaders()
{
  trov_add_all_loaders();
  kesp_add_all_loaders();
  zelk_add_all_loaders();

  vsl_add_to_binary_loader(zelk_triangles_to_sample());
  vsl_add_to_binary_loader(zelk_triangle_sampler<vxl_byte>());
  vsl_add_to_binary_loader(trov_points_1d());
  vsl_add_to_binary_loader(trov_points_2d());
  vsl_add_to_binary_loader(fenk_gaussian_pyramid_builder_2d<vxl_byte>());
  vsl_add_to_binary_loader(xulp_axis_gaussian());
  vsl_add_to_binary_loader(gasq_haar_1d_compressor());
}

unsigned orvane_thread_count()
{
  return ozb_thread_count("fitting");
}

namespace
{
//: "Not enough memory to <what>." on std::cerr; the exit status 1.
int no_memory(const char* what)
{
  std::cerr << "Not enough memory to " << what << '.' << std::endl;
  return 1;
}

//: Writes the name under which the description name is read (trov_shape_model_data::tsf_file_name:
// ".tsf" added unless it is there) without taking memory.
void write_tsf_file_name(std::ostream& os, const std::string& name)
{
  const bool has_suffix =
      name.size() > 4 && (name.compare(name.size() - 4, 4, ".tsf") == 0 || name.compare(name.size() - 4, 4, ".TSF") == 0);
  os << name << (has_suffix ? "" : ".tsf");
}

//: Loads the description named name into data; false after "Unable to load <name>.tsf" on
// std::cout (followed by " : not enough memory" when memory for it could not be had).
bool load_description(trov_shape_model_data& data, const std::string& name)
{
  bool loaded = false;
  const char* why = "";
  try
  {
    loaded = data.load(name);
  }
  catch (const std::bad_alloc&)
  {
    why = " : not enough memory";
  }
  if (!loaded)
  {
    std::cout << "Unable to load ";
    write_tsf_file_name(std::cout, name);
    std::cout << why << std::endl;
  }
  return loaded;
}

//: Opens and reads the model that data names (model_dir + model_name + ".qmd") into model and
// checks that it can fit; false after the message that says why not.
bool read_model(const trov_shape_model_data& data, zelk_mr_app_model& model)
{
  try
  {
    const std::string model_path = data.model_dir() + data.model_name() + ".qmd";
    // Only a regular file is opened: opening a FIFO would wait for a writer that may never come,
    // and a device may never end.
    if (vul_file::exists(model_path) && !vul_file::is_directory(model_path) &&
        !vul_file::is_regular_file(model_path))
    {
      std::cerr << "Model file " << model_path << " is not a regular file. Stopping." << std::endl;
      return false;
    }
    vsl_b_ifstream bfs(model_path);
    if (!bfs)
    {
      // A file that opened but does not start as a binary stream is named for what it is.
      if (!bfs.is_open() || vul_file::is_directory(model_path))
        std::cerr << "Unable to open " << model_path << " for input. Stopping." << std::endl;
      else if (vul_file::size(model_path) == 0)
        std::cerr << "Model file " << model_path << " is empty. Stopping." << std::endl;
      else
        std::cerr << "Model file " << model_path << " is not a model file. Stopping." << std::endl;
      return false;
    }
    std::cout << "Loading Appearance Model from " << model_path << std::endl;
    vsl_b_read(bfs, model);
    if (!bfs)
    {
      std::cerr << "Failed to read model from " << model_path << std::endl;
      return false;
    }
    bfs.close();
    std::string model_problem;
    if (!zelk_model_can_fit(model, model_problem))
    {
      std::cerr << "Failed to read model from " << model_path << " : " << model_problem << '.' << std::endl;
      return false;
    }
    return true;
  }
  catch (const std::bad_alloc&)
  {
    // The path is written from its parts: its own memory may be what could not be had.
    std::cerr << "Failed to read model from " << data.model_dir() << data.model_name() << ".qmd : not enough memory"
              << std::endl;
    return false;
  }
}
} // namespace

int orvane_main(int argc, char** argv)
{
  // What the run is doing, named when memory for it cannot be had; the steps that say more (the
  // description, the model, each example) catch it themselves.
  const char* doing = "read the command line";
  try
  {
    vul_arg<std::string> tsf_path("-i", "TSF file giving points + images", "");
    vul_arg<std::string> out_dir("-d", "Base directory for data to be output.", "");
    vul_arg_parse(argc, argv);

    // A file size limit makes a write that passes it fail (the file is then reported and removed)
    // instead of ending the process with its signal, which would leave a file cut short.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ctrl-C or a kill (SIGINT, SIGTERM) removes the temporary of the file being written before
    // ending the program as the signal would.
    ozb_remove_temporaries_on_signals();

    doing = "register the classes that model files name";
    register_loaders();

    if (tsf_path().empty() || out_dir().empty())
    {
      print_usage();
      std::cout.flush();
      doing = "print the option list";
      vul_arg_display_usage_and_exit();
    }

    doing = "load the training-set description";
    trov_shape_model_data data;
    if (!load_description(data, tsf_path()))
      return 1;

    doing = "read the model";
    zelk_mr_app_model model;
    if (!read_model(data, model))
      return 1;

    doing = "set up the examples";
    trov_sm_data_wrapper_2d examples;
    examples.set(data, -1, 0);

    doing = "fit the examples";
    int n_failed = 0;
    try
    {
      n_failed = process_examples(examples, examples, model, out_dir(), orvane_thread_count());
    }
    catch (const trov_sm_data_wrapper::missing_file&)
    {
      // The missing-file policy stops the run; its message has named the file, and the parameter
      // files already written stay.
      return 1;
    }
    if (n_failed > 0)
    {
      std::cerr << n_failed << " of " << examples.size() << " examples could not be processed." << std::endl;
      return 1;
    }
    return 0;
  }
  catch (const std::bad_alloc&)
  {
    return no_memory(doing);
  }
}
