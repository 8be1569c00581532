#ifndef trov_points_h_
#define trov_points_h_
// trov_points: abstract set of points held in one contiguous vnl_vector<double>, so that a whole
// shape (or a texture vector seen as points of one dimension) can be handed to a linear model as
// one vector and still be moved, scaled and measured as a set of points.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "trov_point.h"

class trov_points
{
 public:
  trov_points() = default;
  trov_points(const trov_points&) = default;
  trov_points& operator=(const trov_points&) = default;
  virtual ~trov_points();

  //: Replace the coordinate vector by a copy of v.
  virtual void set(const vnl_vector<double>& v) = 0;
  virtual int n_points() const = 0;
  virtual int n_dims() const = 0;
  //: Write the points into pts (only the coordinates this set has; see the derived classes).
  virtual void get_points(std::vector<trov_point>& pts) const = 0;
  //: Replace the points by those of pts (the coordinates this set does not have are ignored).
  virtual void set_points(const std::vector<trov_point>& pts) = 0;

  //: Root-mean-square distance of the points from their centre of gravity; 0 when empty.
  virtual double scale() const;
  //: Centre of gravity; all zero when empty.
  virtual trov_point cog() const;
  //: Multiply every coordinate by s (about the origin).
  virtual void scale_by(double s);
  //: Add t to every point.
  virtual void translate_by(const trov_point& t);
  //: Lower and upper corners of the bounding box; both all zero when empty.
  virtual void bounds(trov_point& lo, trov_point& hi) const = 0;

  virtual std::string is_a() const = 0;
  virtual trov_points* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  //: Writes the record of the base part (version, coordinate vector); derived classes call it.
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  //: Reads the record of the base part; derived classes call it.
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }

  //: The coordinate vector, for reading and for changing values in place.
  vnl_vector<double>& vector() { return v_; }
  const vnl_vector<double>& vector() const { return v_; }

 protected:
  vnl_vector<double> v_;
};

//: Write the record of a point set held by reference.
void vsl_b_write(vsl_b_ostream& bfs, const trov_points& p);
//: Read the record of a point set held by reference.
void vsl_b_read(vsl_b_istream& bfs, trov_points& p);
//: Write a point set held through a pointer: its class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_points* p);
//: Read a point set held through a pointer, through vsl_binary_loader<trov_points>.
//  The object the pointer held is deleted (unless the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_points*& p);
//: Add a clone of p to the prototypes of vsl_binary_loader<trov_points>.
void vsl_add_to_binary_loader(const trov_points& p);

//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_points& p);
//: As above, or "No trov_points defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_points* p);
void vsl_print_summary(std::ostream& os, const trov_points& p);
void vsl_print_summary(std::ostream& os, const trov_points* p);

#endif // trov_points_h_
