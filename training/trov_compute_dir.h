#ifndef trov_compute_dir_h_
#define trov_compute_dir_h_
//:
// \file
// \brief trov_compute_dir: gives every point of a shape one unit direction (x and y of a
// trov_point) along which a profile is sampled. The concrete computer is
// trov_normals_from_parts_2d.

#include <iosfwd>
#include <string>
#include <vector>

#include <vsl/vsl_binary_io.h>

#include <trov_point.h>

class trov_compute_dir
{
 public:
  trov_compute_dir() = default;
  trov_compute_dir(const trov_compute_dir&) = default;
  trov_compute_dir& operator=(const trov_compute_dir&) = default;
  virtual ~trov_compute_dir();

  //: Computes compute_dirs for all points, then appends the directions of the listed point
  //  indices, in list order, to dirs (its earlier entries stay in front). An index with no
  //  direction is misuse: message and abort.
  virtual void compute_subset_dirs(std::vector<trov_point>& dirs, const std::vector<trov_point>& points,
                                   const std::vector<unsigned>& indices);

  //: dirs := one unit direction per point, in point order (only x and y of the points are read).
  virtual void compute_dirs(std::vector<trov_point>& dirs, const std::vector<trov_point>& points) = 0;

  //: Class name, also written into binary streams ("trov_compute_dir" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_compute_dir* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_dir& c);
void vsl_b_read(vsl_b_istream& bfs, trov_compute_dir& c);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_compute_dir* c);
//: Read through vsl_binary_loader<trov_compute_dir>; the object held before is deleted (nothing
//  happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_compute_dir*& c);
//: Add a clone of c to the prototypes of vsl_binary_loader<trov_compute_dir>.
void vsl_add_to_binary_loader(const trov_compute_dir& c);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_compute_dir& c);
//: As above, or "No trov_compute_dir defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_compute_dir* c);
void vsl_print_summary(std::ostream& os, const trov_compute_dir& c);
void vsl_print_summary(std::ostream& os, const trov_compute_dir* c);

#endif // trov_compute_dir_h_
