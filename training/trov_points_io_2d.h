#ifndef trov_points_io_2d_h_
#define trov_points_io_2d_h_
//:
// \file
// \brief Reader and writer of 2-d points files.
//
// The file written:
//   version: 1
//   n_points: 3
//   {
//   10 20
//   ...
//   }
// The reader also takes "image_size_x:" and "image_size_y:" (each with an integer, ignored) and
// "//" comment lines anywhere after the version, and the older form without a header: a count
// followed by that many x y pairs. A file that cannot be parsed is a failure, and the points held
// from the previous load are then kept unchanged. Only regular files are read (a device or a FIFO is
// refused without being opened), and words are read in pieces of at most trov_max_word_length
// characters, so a file without white space is refused after its first piece.
//
// Memory that runs out while a file is read is no fault of the file: std::bad_alloc comes out of
// the reading functions, and the points and flags held stay as they were.

#include <iosfwd>
#include <string>
#include <vector>

#include <trov_points_2d.h>
#include "trov_points_io.h"

class trov_points_io_2d : public trov_points_io
{
 public:
  trov_points_io_2d();
  trov_points_io_2d(const trov_points_io_2d&) = default;
  trov_points_io_2d& operator=(const trov_points_io_2d&) = default;
  ~trov_points_io_2d() override;

  trov_points& points() override { return points_; }
  std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() const override { return present_; }
  trov_points& missing_points() override { return missing_points_; }

  //: Reads a 2-d points file (either form); on success the points and one true flag per point are
  //  held. On failure a message goes to the error stream and the result is false.
  bool loadPoints(const std::string& path) override;
  //: Writes the points in the versioned form.
  bool savePoints(const trov_points& points, const std::string& path) override;

  std::string is_a() const override;
  trov_points_io* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

  //: Parses the text of a points file from is (the work of loadPoints after opening the file).
  bool parse(std::istream& is);

  //: Reads n x y pairs into v (all x values, then all y values). A negative n, the end of the input
  //  before the last pair or a value that is not a number gives false with a message, v unchanged
  //  (so does std::bad_alloc).
  static bool read_points(std::istream& is, int n, vnl_vector<double>& v);

  //: Reads an older-form file (a count, then the pairs) into points; prints
  //  "Loading points in old format from <path>" on the standard output. False when the file is not
  //  a regular file or cannot be opened, the count cannot be read or the pairs cannot all be read
  //  (points then unchanged). Memory that runs out, the memory to open the file included, gives
  //  std::bad_alloc, the points unchanged.
  static bool load_old_format(trov_points_2d& points, const std::string& path);

 protected:
  //: The work of parse without holding anything: the file's coordinates (x values, then y values)
  //  in v. False with the parser's messages.
  static bool parse_values(std::istream& is, vnl_vector<double>& v);
  //: The work of loadPoints without holding anything: opens path and parses it into v.
  static bool read_file(const std::string& path, vnl_vector<double>& v);
  //: Holds the coordinates of v (v is left with the ones held before) and one true flag per point;
  //  when memory runs out nothing changes.
  void hold(vnl_vector<double>& v);

  trov_points_2d points_;
  trov_points_2d missing_points_;
  std::vector<bool> flags_;
  bool present_ = true;
};

#endif // trov_points_io_2d_h_
