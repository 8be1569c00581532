#ifndef zelk_crop_vector_range_h_
#define zelk_crop_vector_range_h_
//:
// \file
// \brief Clamps every element of a vector into [min, max].

#include "zelk_vector_normaliser.h"

//: Clamps every element into [min, max]; meant for textures in the image frame.
// Record: short 1, double min, double max.
class zelk_crop_vector_range : public zelk_vector_normaliser
{
  double min_ = 0.0;
  double max_ = 255.0;

 public:
  //: The range [0, 255].
  zelk_crop_vector_range() = default;
  zelk_crop_vector_range(double min, double max) : min_(min), max_(max) {}
  zelk_crop_vector_range(const zelk_crop_vector_range&) = default;
  zelk_crop_vector_range& operator=(const zelk_crop_vector_range&) = default;
  ~zelk_crop_vector_range() override;

  void set(double min, double max)
  {
    min_ = min;
    max_ = max;
  }
  double min() const { return min_; }
  double max() const { return max_; }

  //: False: the normaliser works on image-frame textures.
  bool in_model_frame() const override { return false; }

  //: A value below min becomes min, then a value above max becomes max.
  void apply(vnl_vector<double>& v) const override;

  std::string is_a() const override;
  zelk_vector_normaliser* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads version 1; another version prints a message and puts the stream into
  // its bad state; a failed stream leaves the
  // object as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // zelk_crop_vector_range_h_
