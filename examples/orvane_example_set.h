#ifndef orvane_example_set_h_
#define orvane_example_set_h_
//:
// \file
// \brief Writes a training set of synthetic faces: images, points files and a training-set
// description, and the appearance model assembled from them.
//
// Layout under the set's directory (the description's directories are relative to it, so the
// tool is run from there):
//   set.tsf                    the training-set description (model_dir "models/", image_dir
//                              "images/", points_dir "points/", colour "Grey")
//   images/face_000.png ...    the images: example k is grey PNG, colour JPEG, colour PNG and grey
//                              JPEG in turn for k mod 4 = 0, 1, 2, 3; in a colour set every image
//                              is colour (PNG for even k, JPEG for odd) and the description's
//                              colour is "RGB"
//   points/face_000.pts ...    the 28 landmark points of each example
//   models/face.qmd            the appearance model (orvane_build_example_model)
//   models/face.tri            the triangulation of the model's mean shape
//   models/face.parts          the parts of the face: closed outlines of the head (points 0-15),
//                              of each eye (16-19, 20-23) and of the mouth (24-27)
//   set.complete               the mark of a complete set, written last, after the model: one line,
//                              the generator's options that make the set ("orvane_make_examples -n 40
//                              -w 320 -h 240 -s 1 -l 2 -p 4000", " -c" added for a colour set)
// Every file is written whole under a temporary name beside it and renamed into place, so that a
// file there is complete, whatever stopped the writing. The mark is removed before anything else is
// written: a set without it was left incomplete (or has no model) and is to be made again.

#include <string>

#include "orvane_example_model.h"

struct orvane_example_set_options
{
  std::string dir = "example_set";
  unsigned n_examples = 40;
  unsigned ni = 320;
  unsigned nj = 240;
  unsigned long seed = 1;
  //: Colour images only, read as "RGB", and a model that samples three planes.
  bool colour = false;
  //: Also assemble and write the model.
  bool build_model = true;
  orvane_example_model_options model;
};

//: Name of the image of example k ("face_007.png" and the like).
std::string orvane_example_image_name(unsigned k);
//: Name of the points file of example k ("face_007.pts").
std::string orvane_example_points_name(unsigned k);

//: Name of the mark of a complete set in its directory: "set.complete".
extern const char* const orvane_example_set_mark;

//: Writes the set (and, when asked, the model) under options.dir, creating the directories; the
// mark last, when the model was asked for and written. False, with a message on std::cerr, when a
// file cannot be written or the model cannot be built; the set then has no mark. Memory that runs
// out gives std::bad_alloc (or, in the builder, its message and false), the files written so far
// complete and the set without its mark.
bool orvane_write_example_set(const orvane_example_set_options& options);

#endif // orvane_example_set_h_
