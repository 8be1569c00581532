#ifndef zelk_calc_shape_weights1_h_
#define zelk_calc_shape_weights1_h_
//:
// \file
// \brief Shape weights that give the shape parameters, together, the total variance of the
// texture parameters.

#include "zelk_calc_shape_weights.h"

//: Every shape parameter gets the weight factor * sqrt(t / s), where s and t are the sums of the
// mode variances of the shape model and of the texture model (the weight is factor alone when
// either sum is not positive).
//
// Record: short 1, double factor.
class zelk_calc_shape_weights1 : public zelk_calc_shape_weights
{
 public:
  //: Factor 1.0.
  zelk_calc_shape_weights1() = default;

  void set_factor(double factor) { factor_ = factor; }
  double factor() const { return factor_; }

  //: Always true.
  bool calcWeights(vnl_vector<double>& w, const trov_shape_model& shape_model,
                   const zelk_texture_model& texture_model) override;

  //: "zelk_calc_shape_weights1".
  std::string is_a() const override;
  zelk_calc_shape_weights* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  //: Reads the record of b_write. Another version prints "zelk_calc_shape_weights1::b_read()
  // Unexpected version number N", puts the stream into its bad state and keeps the factor.
  void b_read(vsl_b_istream& bfs) override;

 private:
  double factor_ = 1.0;
};

#endif // zelk_calc_shape_weights1_h_
