#ifndef trov_app_model_instance_base_h_
#define trov_app_model_instance_base_h_
// trov_app_model_instance_base: one object described by a single-level model (a shape model
// instance, an appearance model instance): its parameters and pose, fitted to points.
//
// An instance is unbound until set_model; the model is not owned and must outlive the binding.
// A typical use: bind once, then for every example reset(), fitToPoints(points, n) and read
// params().

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

class trov_app_model_base;
class trov_points;

class trov_app_model_instance_base
{
 public:
  trov_app_model_instance_base() = default;
  trov_app_model_instance_base(const trov_app_model_instance_base&) = default;
  trov_app_model_instance_base& operator=(const trov_app_model_instance_base&) = default;
  virtual ~trov_app_model_instance_base();

  //: Bind to a model of the matching class (not owned).
  virtual void set_model(const trov_app_model_base& model) = 0;
  //: The bound model; aborts when there is none.
  virtual const trov_app_model_base& model() const = 0;
  //: Fit the instance to target points with n_iterations iterations.
  virtual void fitToPoints(const trov_points& points, int n_iterations) = 0;
  //: Parameters to zero (the model's mean).
  virtual void reset() = 0;
  virtual void set_params(const vnl_vector<double>& params) = 0;
  virtual const vnl_vector<double>& params() const = 0;
  //: Set the pose.
  virtual void pose(const vnl_vector<double>& pose) = 0;
  virtual const vnl_vector<double>& pose() const = 0;
  //: The instance's points in the image frame (brought up to date on demand).
  virtual const trov_points& points() const = 0;

  //: Class name ("trov_app_model_instance_base" names the base).
  virtual std::string is_a() const = 0;
  //: A new copy, owned by the caller.
  virtual trov_app_model_instance_base* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  //: The pose setter under another name: pose(p).
  void set_pose(const vnl_vector<double>& p) { pose(p); }

  short version_no() const { return 1; }
};

//: The record of an instance held by reference (the instance's own b_write/b_read).
void vsl_b_write(vsl_b_ostream& bfs, const trov_app_model_instance_base& inst);
void vsl_b_read(vsl_b_istream& bfs, trov_app_model_instance_base& inst);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_app_model_instance_base* inst);
//: Read through vsl_binary_loader<trov_app_model_instance_base>; the object held before is
//  deleted (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_app_model_instance_base*& inst);
//: Add a clone of inst to the prototypes of vsl_binary_loader<trov_app_model_instance_base>.
void vsl_add_to_binary_loader(const trov_app_model_instance_base& inst);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_app_model_instance_base& inst);
//: As above, or "No trov_app_model_instance_base defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_app_model_instance_base* inst);
void vsl_print_summary(std::ostream& os, const trov_app_model_instance_base& inst);
void vsl_print_summary(std::ostream& os, const trov_app_model_instance_base* inst);

#endif // trov_app_model_instance_base_h_
