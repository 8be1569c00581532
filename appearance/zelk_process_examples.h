#ifndef zelk_process_examples_h_
#define zelk_process_examples_h_
//:
// \file
// \brief The working loop of the orvane tool: fits an appearance model to every example of a
// training set and writes the shape, texture and appearance parameters of each to text files.

#include <functional>
#include <string>
#include <thread>

#include <vnl/vnl_vector.h>
#include <vxl_config.h>

template <class T>
class fenk_image_2d_of;
class trov_marked_images;
class trov_points;
class zelk_mr_app_model;
class zelk_region_sampler;

//: Writes v to the file path (created or replaced), one element per line in index order, each in
// the stream's default format (six significant digits) followed by a line end; nothing else, so an
// empty vector gives an empty file. The values are written to "<path>.<process id>.tmp" beside it
// (an ozb_file_replacement, so that SIGINT and SIGTERM remove it in a program that asked for that
// with ozb_remove_temporaries_on_signals), which is then renamed to path: a file under path is
// complete whatever stops the process, and a temporary left by a process that was killed keeps its
// ".tmp" name. A path that names something other than a regular file (a device, a link) is written
// in place. False when the file cannot be created or writing fails (a full disk, a file size limit;
// a regular file in a folder where no file may be created): the temporary is then removed, and so
// is a regular file that path named before, so that the parameter file is complete or absent.
// Memory that cannot be had (for the text, the temporary's name, or by the system to open or write
// the file) gives std::bad_alloc after the same removals.
bool save_vector(const std::string& path, const vnl_vector<double>& v);

//: The base name of the output files of an example: its points-file name as listed, less its last
// four characters ("img001.pts" gives "img001", "set1/a.pts" gives "set1/a", ".pts" gives "");
// a name of fewer than four characters is used whole.
std::string zelk_example_base_name(const std::string& points_file_name);

//: True when the lowest level of model holds everything the fit of an example needs: a shape model
// of 2-d points (vector model and aligner, of one size), a combined model, and a texture model (a
// model of 1-d texture vectors with its aligner, of one size) whose region has a sampler and as
// many control points as the shape model's shapes; every vector model must be able to turn
// vectors into parameters and back (kesp_vector_model::use_problem) and every aligner to align
// the model's points (trov_aligner::points_problem); the sampler must be able to sample the byte
// images of its planes (zelk_region_sampler::image_planes: for a merged sampler, those its members
// sample, which must agree) that the examples give over its region (zelk_region_sampler::
// sampling_problem) into texture vectors of at least one value, and the sizes of the parts must
// agree (zelk_app_model::size_problem). The numbers of the three linear models (means, modes,
// variances, the means and variances of their parameter densities, their limits) and the level's
// shape weights and texture residual variances must all be finite: a model that holds an infinity
// or a NaN gives parameters that are not numbers. Otherwise false, with the reason in why. A model
// file may name no object ("VSL_NULL_PTR") for any of these parts, or parts that do not work
// together, and still be read; fitting it would stop the program.
bool zelk_model_can_fit(const zelk_mr_app_model& model, std::string& why);

//: Why an example with points and image cannot be fitted by (or used to build) a model whose shapes
// have model_points points and whose texture is sampled by sampler, or "" when it can: "no points",
// "<n> points, the model's shapes have <model_points>", "no image", "a <n>-plane image, the model
// samples <m>-plane images" (m the planes of the images the sampler samples,
// zelk_region_sampler::image_planes), or, for another reason the sampler cannot sample the image
// (zelk_region_sampler::sampling_problem; a merged sampler whose members sample images of
// different numbers of planes suits no image), "the model's sampler (<class>) <reason>". The
// checks are made in that order. An example that can be used takes no memory.
std::string zelk_unusable_example(const trov_points& points, const fenk_image_2d_of<vxl_byte>& image,
                                  int model_points, const zelk_region_sampler& sampler);

//: Starts a thread that runs body, or throws std::system_error when the system refuses one.
using zelk_thread_starter = std::thread (*)(std::function<void()> body);
//: Replaces what process_examples starts its threads with (std::thread, which a null starter puts
// back); tests use it to make the system refuse threads.
void zelk_set_thread_starter(zelk_thread_starter starter);

//: Fits one appearance model instance, bound to the lowest level of model, to every example and
// writes its parameters to prefix + base name + ".b_shape" (shape parameters), ".b_tex" (texture
// parameters) and ".b_app" (combined appearance parameters); the prefix is joined without a
// separator, so a directory is given with its trailing "/" (it is not created).
//
// examples supplies the current points-file name, marked_images the points, the image, reset and
// next (the tool passes the same iterator for both). For each example, from the first on: the
// line "<points file> : <base name>" on std::cout; the instance is reset; the points and then the
// image are taken; the instance is fitted (zelk_app_model_instance::fit); the three vectors are
// saved (save_vector), and each file that cannot be written prints "Failed to save to <path>" on
// std::cerr, followed by " : not enough memory" when memory for its name, its text or its writing
// could not be had; when any cannot, the others this example wrote are removed again, so that the
// example is left with none of its three files (a file under one of its names from an earlier run
// is gone too: replaced, then removed).
//
// The loop goes past an example it cannot process and counts it: one without points, with
// another number of points than the model's shapes, with an empty image (it could not be loaded)
// or an image of another number of planes than the model's sampler samples (zelk_unusable_example,
// whose reason is reported), one whose fit throws a sampling
// exception, one for which memory cannot be had (std::bad_alloc anywhere in its work: its names,
// its points and image, its fit, the copy of its parameters: "not enough memory for the example
// with image <image file>", or "not enough memory" alone when even the image's name cannot be
// had), or one whose fitted parameters are not all finite (these print "Unable to process example
// <points file> : <reason>" on std::cerr and write no files; an example whose points-file name
// cannot be had is named "number <k>", k counted from 1, and has no console line), and one whose
// files could not all be written. After a fit that ran out of memory the instance is made again
// from the model for the next example. A training set without examples processes nothing; a model
// that zelk_model_can_fit refuses processes none of them ("process_examples: <reason>; no example
// is processed." on std::cerr), nor does a run that cannot have the memory to check the model or
// make the instance ("process_examples: not enough memory; no example is processed.").
//
// With n_threads above 1 the examples after the first are fitted by that many worker threads, each
// with its own instance (a copy of the one that fitted the first example) and its own copies of the
// iterators, sharing the model, which they only read. The console text of each example and its
// files are still written in the order of the examples, exactly as on one thread: what a worker
// writes to std::cout and std::cerr is held until the examples before it are written, and a
// worker fits at most a few examples (4 per thread) ahead of the one being written, so that what
// is held does not grow with the number of examples. Threads the system refuses to start
// (zelk_set_thread_starter), or the memory of their copies, leave the work to those that started,
// or to the calling thread when none did, after one line "WARNING: ..." on std::cerr; so does
// memory refused for what the threads share (the slots of their results, the holding of their
// console text), before any starts. The iterators must then clone themselves
// (trov_marked_images::clone) and reach example k with set_index(k); examples that is not
// marked_images is cloned but not moved, as the loop on one thread does not move it. A
// trov_sm_data_wrapper whose missing-file policy waits for a missing file, and a model whose
// sampler's samples continue from its earlier ones (a random sampler,
// zelk_region_sampler::depends_on_earlier_samples), are walked on one thread whatever n_threads
// says. An exception an example raises (such as the missing-file policy that stops the run) leaves
// process_examples after the console text and files of the examples before it, as on one thread.
//
// Returns the number of examples that could not be processed (0 when all succeeded). Memory that
// runs out never leaves process_examples by std::bad_alloc, on any thread.
int process_examples(trov_marked_images& examples, trov_marked_images& marked_images,
                     const zelk_mr_app_model& model, const std::string& prefix, unsigned n_threads = 1);

#endif // zelk_process_examples_h_
