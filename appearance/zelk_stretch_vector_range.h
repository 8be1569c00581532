#ifndef zelk_stretch_vector_range_h_
#define zelk_stretch_vector_range_h_
//:
// \file
// \brief Maps the range of values of a vector linearly onto [lo, hi], or about a middle value.

#include "zelk_vector_normaliser.h"

//: Maps the vector's own range of values onto [lo, hi]; with use_mid set, maps 0 to mid with the
// largest scale that keeps both extremes inside [lo, hi]. Meant for textures in the texture-model
// frame. Record: short 1, double lo, double mid, double hi, use_mid as a short (1 or 0).
class zelk_stretch_vector_range : public zelk_vector_normaliser
{
  double lo_ = 0.0;
  double hi_ = 255.0;
  double mid_ = 128.0;
  bool use_mid_ = false;

 public:
  //: lo 0, hi 255, mid 128, use_mid false.
  zelk_stretch_vector_range() = default;
  //: lo, hi; mid 0 and use_mid false.
  zelk_stretch_vector_range(double lo, double hi) : lo_(lo), hi_(hi), mid_(0.0), use_mid_(false) {}
  //: lo, mid, hi with use_mid set.
  zelk_stretch_vector_range(double lo, double mid, double hi) : lo_(lo), hi_(hi), mid_(mid), use_mid_(true) {}
  zelk_stretch_vector_range(const zelk_stretch_vector_range&) = default;
  zelk_stretch_vector_range& operator=(const zelk_stretch_vector_range&) = default;
  ~zelk_stretch_vector_range() override;

  //: lo and hi; use_mid cleared, mid unchanged.
  void set(double lo, double hi);
  //: lo, mid and hi; use_mid set.
  void set(double lo, double mid, double hi);

  double lo() const { return lo_; }
  double hi() const { return hi_; }
  double mid() const { return mid_; }
  bool use_mid() const { return use_mid_; }

  //: True: the normaliser works on model-frame textures.
  bool in_model_frame() const override { return true; }

  //: Every element x becomes c + a x (see the class comment). An empty vector is unchanged, a
  // single element becomes lo; without use_mid, a vector whose elements are all equal becomes lo
  // everywhere (its range is empty, so no finite scale maps it onto [lo, hi]).
  void apply(vnl_vector<double>& v) const override;

  std::string is_a() const override;
  zelk_vector_normaliser* clone() const override;
  //: " Range: [lo,hi]", or " Range: [lo,mid,hi]" with use_mid.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads version 1; another version prints a message and puts the stream into
  // its bad state; a failed stream leaves the
  // object as it was.
  void b_read(vsl_b_istream& bfs) override;
};

#endif // zelk_stretch_vector_range_h_
