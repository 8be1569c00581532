#ifndef trov_shape_model_builder_h_
#define trov_shape_model_builder_h_
//:
// \file
// \brief Builds a statistical shape model from training shapes: the mean shape by repeated
// alignment, every shape mapped into the mean's frame by the aligner, and a linear model of the
// aligned shapes about that mean made by a vector-model builder. The same class builds the
// shape-style model of textures (with a 1-d aligner). Held by value; no clone.
//
// Record: short 1; the vector-model builder, the aligner, the variant maker and the weighted
// fitter, each as a polymorphic pointer (class name and record, or "VSL_NULL_PTR").

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class kesp_vector_model_builder;
class trov_aligner;
class trov_marked_images;
class trov_points;
class trov_shape_model;
class trov_shape_variant_maker;
class trov_shape_wt_fit;
template <class T>
class ozb_data_wrapper;

class trov_shape_model_builder
{
 public:
  //: Nothing held.
  trov_shape_model_builder();
  //: Clones of vm_builder and aligner; no variant maker, no weighted fitter.
  trov_shape_model_builder(const kesp_vector_model_builder& vm_builder, const trov_aligner& aligner);
  //: Clones of everything the other holds.
  trov_shape_model_builder(const trov_shape_model_builder& b);
  trov_shape_model_builder& operator=(const trov_shape_model_builder& b);
  virtual ~trov_shape_model_builder();

  //: Replaces the vector-model builder and the aligner by clones of the ones given (which may be
  //  this builder's own); the variant maker and the weighted fitter stay.
  void set(const kesp_vector_model_builder& vm_builder, const trov_aligner& aligner);
  //: Replaces the variant maker by a clone of m.
  void set_variant_maker(const trov_shape_variant_maker& m);
  //: Replaces the weighted fitter, which every model built gets a clone of, by a clone of f.
  void set_wt_fit(const trov_shape_wt_fit& f);

  //: The vector-model builder (through which callers choose the number of modes); with none,
  //  "trov_shape_model_builder::vmBuilder() no model defined." and abort.
  kesp_vector_model_builder& vmBuilder();
  const kesp_vector_model_builder& vmBuilder() const;
  //: The aligner (after a build its reference is the normalised mean shape); with none,
  //  "trov_shape_model_builder::aligner() no aligner defined." and abort.
  trov_aligner& aligner();
  const trov_aligner& aligner() const;
  //: The variant maker; with none, "trov_shape_model_builder::variant_maker() no variant maker
  //  defined." and abort.
  trov_shape_variant_maker& variant_maker();
  const trov_shape_variant_maker& variant_maker() const;
  //: The weighted fitter, or null.
  const trov_shape_wt_fit* wt_fit() const { return wt_fit_; }
  bool has_wt_fit() const { return wt_fit_ != nullptr; }
  bool has_vm_builder() const { return vm_builder_ != nullptr; }
  bool has_aligner() const { return aligner_ != nullptr; }
  bool has_variant_maker() const { return variant_maker_ != nullptr; }

  //: Builds model from the shapes of data (coordinate vectors in the layout of the aligner's point
  //  set, all of one length). With a variant maker, its variants around the mean of the shapes are
  //  added to them first, and two lines on the standard output say how many. Without any shape,
  //  a message and false, the model as it was. The aligner and the vector-model builder are
  //  required (else their accessors' message and abort).
  bool build(trov_shape_model& model, ozb_data_wrapper<vnl_vector<double>>& data);
  //: build() over the n shapes starting at shapes.
  bool build_from_vectors(trov_shape_model& model, const vnl_vector<double>* shapes, unsigned n);
  //: build() over the point sets of the examples, all read first. An example without points,
  //  with all its points at one place, or with another number of points than the others, is named
  //  on the error stream and left out (see trov_read_example_shapes); one usable example builds a
  //  model without modes. With no usable example nothing is built: a message and false, the model
  //  as it was. A missing-file policy of the examples that stops the run (the stop policy, and the
  //  default policy's first check of all points files) stops the build the same way, after the
  //  policy's message and one naming the file; under the skip policy an example whose points file
  //  is missing is left out and the build goes on.
  bool build_from_examples(trov_shape_model& model, trov_marked_images& examples);
  //: The model proper from the shapes of data, without variants (false, with a message, when data
  //  holds no shape): the mean, the shapes aligned to it, the vector model built about it, the
  //  first shape's pose as the default pose, and a clone of the weighted fitter when there is one.
  bool build_from_shapes(trov_shape_model& model, ozb_data_wrapper<vnl_vector<double>>& data);
  //: The mean of the shapes of data by repeated alignment onto the normalised first shape (at
  //  most 40 passes, until the reference moves by no more than 1e-8 per element); the aligner's
  //  reference is left at the normalised mean, which mean also receives. data must hold a shape
  //  (else a message and abort).
  void mean_shape(trov_points& mean, ozb_data_wrapper<vnl_vector<double>>& data);

  //: "trov_shape_model_builder".
  virtual std::string is_a() const;
  //: A line break, then indented lines "V.M.Builder: ", "Aligner: " and "Variant Maker: ", each
  //  followed by the object in pointer form; no line break after the last. The weighted fitter is
  //  not printed.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the record of b_write. A version other than 1 prints
  //  "trov_shape_model_builder::b_read() Unexpected version number N"; it, a class no prototype
  //  matches, and a damaged record leave the stream bad and the builder as it was.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 1; }

 private:
  //: One pass of the mean estimation: the mean of the shapes of data, each first mapped into the
  //  frame of ref; mean is also the work set.
  void aligned_mean(trov_points& mean, const trov_points& ref, ozb_data_wrapper<vnl_vector<double>>& data);
  void release();

  kesp_vector_model_builder* vm_builder_ = nullptr;
  trov_aligner* aligner_ = nullptr;
  trov_shape_variant_maker* variant_maker_ = nullptr;
  trov_shape_wt_fit* wt_fit_ = nullptr;
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_model_builder& b);
void vsl_b_read(vsl_b_istream& bfs, trov_shape_model_builder& b);
//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_shape_model_builder& b);
void vsl_print_summary(std::ostream& os, const trov_shape_model_builder& b);

//: The usable shapes of a set of examples (see trov_read_example_shapes).
struct trov_example_shapes
{
  //: Index of each example used, in example order.
  std::vector<int> indices;
  //: The point coordinates of each example used.
  std::vector<vnl_vector<double>> shapes;
  //: A clone of the first usable point set (null when there is none), of the examples' class.
  std::unique_ptr<trov_points> prototype;
};

//: True when points has two points or more and all of them lie at one place: such a shape has no
//  extent that an aligner could fit, so no pose maps the others onto it.
bool trov_points_coincide(const trov_points& points);

//: Reads into r the point set of every example, from the first, each once. The examples used are
//  those with points that do not all coincide, all with the number of points most of them have
//  (on a tie, the number met first); every other example is named by its points file on the
//  error stream, after who, and left out. The examples are left at the last one. When the
//  examples' missing-file policy stops the run (trov_sm_data_wrapper::missing_file), its file is
//  named after who, r is left empty and the result is false; otherwise true.
bool trov_read_example_shapes(trov_example_shapes& r, trov_marked_images& examples, const char* who);

#endif // trov_shape_model_builder_h_
