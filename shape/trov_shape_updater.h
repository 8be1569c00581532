#ifndef trov_shape_updater_h_
#define trov_shape_updater_h_
// trov_shape_updater: applies an increment dp to a shape model instance. dp holds a pose increment
// (as many values as the instance's current pose, in the form the aligner's composeWithDelta takes)
// followed by a shape-parameter increment (one value per parameter of the instance).
//
// trov_linear_shape_updater composes the pose and adds the shape increment to the parameters.
// trov_compose_shape_updater_2d applies the increment in the frame of the model's mean shape and
// carries it onto the current shape through a thin-plate spline warp, then refits the instance.

#include <iosfwd>
#include <string>

#include <ozb_thin_plate_spline_2d.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

class trov_shape_model;
class trov_shape_model_instance;

class trov_shape_updater
{
 public:
  trov_shape_updater() = default;
  trov_shape_updater(const trov_shape_updater&) = default;
  trov_shape_updater& operator=(const trov_shape_updater&) = default;
  virtual ~trov_shape_updater();

  //: The model whose instances will be updated.
  virtual void set_model(const trov_shape_model& model) = 0;
  //: Apply dp to inst (bound to the model given to set_model).
  virtual void update(trov_shape_model_instance& inst, const vnl_vector<double>& dp) = 0;

  //: Class name ("trov_shape_updater" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_shape_updater* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

class trov_linear_shape_updater : public trov_shape_updater
{
 public:
  ~trov_linear_shape_updater() override;
  //: Does nothing.
  void set_model(const trov_shape_model& model) override;
  //: pose := composeWithDelta(pose, first n values of dp) when the pose has n > 0 values;
  //  params := params + the rest of dp.
  void update(trov_shape_model_instance& inst, const vnl_vector<double>& dp) override;

  std::string is_a() const override;
  trov_shape_updater* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1 only.
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;
};

class trov_compose_shape_updater_2d : public trov_shape_updater
{
 public:
  ~trov_compose_shape_updater_2d() override;
  //: The spline's source points become the mean shape of the model's vector model.
  void set_model(const trov_shape_model& model) override;
  //: Warps the shape of (identity pose + pose increment, shape increment), which lies close to the
  //  mean, by the spline that maps the mean onto the instance's current points; then fits the
  //  instance to the warped points with one iteration.
  void update(trov_shape_model_instance& inst, const vnl_vector<double>& dp) override;

  //: The warp between the mean shape and the current shape of the last update.
  const ozb_thin_plate_spline_2d& tps() const { return tps_; }

  std::string is_a() const override;
  trov_shape_updater* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  //: short 1, then the spline's record.
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  ozb_thin_plate_spline_2d tps_;
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_updater& u);
void vsl_b_read(vsl_b_istream& bfs, trov_shape_updater& u);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_updater* u);
//: Read through vsl_binary_loader<trov_shape_updater>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_shape_updater*& u);
//: Add a clone of u to the prototypes of vsl_binary_loader<trov_shape_updater>.
void vsl_add_to_binary_loader(const trov_shape_updater& u);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_shape_updater& u);
//: As above, or "No trov_shape_updater defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_shape_updater* u);
void vsl_print_summary(std::ostream& os, const trov_shape_updater& u);
void vsl_print_summary(std::ostream& os, const trov_shape_updater* u);

#endif // trov_shape_updater_h_
