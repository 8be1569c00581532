#ifndef zelk_texture_model_h_
#define zelk_texture_model_h_
//:
// \file
// \brief Statistical model of the texture of one pyramid level, with the region it is sampled over.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

#include <trov_shape_model.h>

class vsl_b_ostream;
class vsl_b_istream;
class fenk_image_pyramid;
class trov_points;
class zelk_region_to_sample;

//: The model of the texture vectors of one level: a trov_shape_model used as the model of textures
// (a texture travels as a 1-d point set; the model's 1-d aligner gives the texture pose, such as an
// intensity offset and scale) and the region to sample, which owns the sampler that turns an image
// and control points into a texture vector.
//
// Record: the class name "zelk_texture_model" (string), short 1, the texture shape model's record,
// the region as a polymorphic pointer (class name and record, or "VSL_NULL_PTR").
class zelk_texture_model
{
 public:
  //: Default texture shape model, no region.
  zelk_texture_model();
  //: A copy of the texture shape model and a clone of the other's region.
  zelk_texture_model(const zelk_texture_model& other);
  zelk_texture_model& operator=(const zelk_texture_model& other);
  //: Takes over other's texture shape model and region without copying them; other is left
  // without them.
  zelk_texture_model& operator=(zelk_texture_model&& other) noexcept;
  virtual ~zelk_texture_model();

  //: Assigns the texture shape model and stores a clone of region.
  void set(const trov_shape_model& texture_shape_model, const zelk_region_to_sample& region);

  //: The model of the texture vectors.
  const trov_shape_model& shape_model() const { return shape_model_; }
  trov_shape_model& shape_model() { return shape_model_; }

  //: The region; "zelk_texture_model::region() No object defined." and abort when none.
  const zelk_region_to_sample& region() const;
  zelk_region_to_sample& region();
  //: True when a region is held.
  bool has_region() const { return region_ != nullptr; }

  //: The pyramid level on which to sample the texture for points (the region's choice; aborts
  // like region() when there is none).
  int image_level(const trov_points& points, const fenk_image_pyramid& pyramid) const;

  //: Number of texture parameters (the texture shape model's n_params).
  int n_params() const;
  //: The variance of each texture mode (aborts when the texture shape model has no vector model).
  const vnl_vector<double>& param_variances() const;

  //: True when both regions are absent or of the same class, and the texture shape models are
  // equal (classes of their parts; contents are not compared).
  bool operator==(const zelk_texture_model& other) const;
  bool operator!=(const zelk_texture_model& other) const { return !(*this == other); }

  //: "zelk_texture_model".
  virtual std::string is_a() const;
  //: A line end; indented "Model: " and the texture shape model, a line end; indented
  // "Image Sampler: " and the region, a line end.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads the record of b_write. A leading class name other than "zelk_texture_model" prints
  // "DerivedClass::load : Attempted to load object of type <name> into object of type
  // zelk_texture_model" (unprintable bytes of the name as \xHH); a version other than 1 prints its
  // message; both put the stream into its bad state. A record
  // that fails to read leaves the model as it was and the stream failed.
  virtual void b_read(vsl_b_istream& bfs);

  short version_no() const { return 1; }

 private:
  trov_shape_model shape_model_;
  zelk_region_to_sample* region_ = nullptr;
};

void vsl_b_write(vsl_b_ostream& bfs, const zelk_texture_model& m);
void vsl_b_read(vsl_b_istream& bfs, zelk_texture_model& m);
//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model& m);
//: As above, or "No zelk_texture_model defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const zelk_texture_model* m);
void vsl_print_summary(std::ostream& os, const zelk_texture_model& m);

#endif // zelk_texture_model_h_
