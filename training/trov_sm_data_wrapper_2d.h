#ifndef trov_sm_data_wrapper_2d_h_
#define trov_sm_data_wrapper_2d_h_
//:
// \file
// \brief Iteration over the examples of a training set of 2-d shapes: the points reader reads
// every point, or only the points that the description's parts file uses when the description
// restricts its points to the parts; the byte image reader takes the description's colour mode.
// Copies and clones are plain trov_sm_data_wrapper objects.

#include "trov_sm_data_wrapper.h"

class trov_sm_data_wrapper_2d : public trov_sm_data_wrapper
{
 public:
  //: A 2-d points reader and a byte image reader; no description.
  trov_sm_data_wrapper_2d();
  //: As the default, then set(data, n, policy).
  trov_sm_data_wrapper_2d(const trov_shape_model_data& data, int n, int policy);
  ~trov_sm_data_wrapper_2d() override;

  //: Stores the description and gives the image reader its colour mode.
  void set_shape_model_data(const trov_shape_model_data& data) override;
  //: Installs new readers (a subset reader over the points the parts use when the description
  //  restricts its points to the parts), then starts iterating as the base does.
  void set(const trov_shape_model_data& data, int n = -1, int policy = check_all_first) override;
};

#endif // trov_sm_data_wrapper_2d_h_
