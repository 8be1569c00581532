#ifndef trov_points_io_h_
#define trov_points_io_h_
//:
// \file
// \brief Abstract reader and writer of points files. A reader keeps the point set of its last load
// and one flag per point beside it; it also hands out an empty point set and empty flags for an
// example whose points file is missing.

#include <iosfwd>
#include <string>
#include <vector>

class trov_points;
class vsl_b_ostream;
class vsl_b_istream;

class trov_points_io
{
 public:
  trov_points_io() = default;
  virtual ~trov_points_io();

  //: The point set of the last load.
  virtual trov_points& points() = 0;
  //: One flag per point of the last load.
  virtual std::vector<bool>& point_flags() = 0;
  //: Whether the points are present (true from construction).
  virtual bool points_present() const = 0;
  //: An empty point set, handed out for a skipped example.
  virtual trov_points& missing_points() = 0;
  //: The empty flags of a skipped example.
  virtual std::vector<bool>& missing_point_flags();
  //: False.
  virtual bool missing_points_present() const;
  //: Reads a points file; false (with a message on the error stream) when it cannot. Running out
  //  of memory is no fault of the file: std::bad_alloc comes out, the points held before unchanged
  //  (also when the system refuses a read of the file for want of memory, ENOMEM).
  virtual bool loadPoints(const std::string& path) = 0;
  //: Writes a points file; false (with a message on the error stream) when it cannot be opened,
  //  false when it cannot be written. The file is written under a temporary name beside it that
  //  takes its place once whole (ozb_write_file_whole): a failure leaves the file that was there.
  //  Memory that runs out, also where the file is opened (ENOMEM), is std::bad_alloc, with no
  //  message and the file as it was.
  virtual bool savePoints(const trov_points& points, const std::string& path) = 0;
  virtual std::string is_a() const = 0;
  virtual trov_points_io* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

 protected:
  trov_points_io(const trov_points_io&) = default;
  trov_points_io& operator=(const trov_points_io&) = default;

 private:
  std::vector<bool> missing_flags_;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<trov_points_io>.
void vsl_add_to_binary_loader(const trov_points_io& b);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_points_io* b);
//: Through vsl_binary_loader<trov_points_io>.
void vsl_b_read(vsl_b_istream& bfs, trov_points_io*& b);
//: Class name, ": " and the summary, indented.
std::ostream& operator<<(std::ostream& os, const trov_points_io& b);
//: As above, or "No trov_points_io defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_points_io* b);
void vsl_print_summary(std::ostream& os, const trov_points_io* b);

#endif // trov_points_io_h_
