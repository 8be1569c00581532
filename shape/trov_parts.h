#ifndef trov_parts_h_
#define trov_parts_h_
// trov_part: a named part of a shape (an open or closed boundary through an ordered list of
// landmark indices, or a loose set of points), and trov_parts: the ordered list of the parts of
// a shape, with the index operations that restrict a point set to the points the parts use.

#include <iosfwd>
#include <string>
#include <vector>

class vsl_b_ostream;
class vsl_b_istream;

class trov_part
{
 public:
  //: The forms of a part (the value is the code stored in records).
  enum { open_boundary = 0, closed_boundary = 1, set_of_points = 2 };

  //: No indices, largest index -1, jagged, open boundary, named "Part0".
  trov_part() = default;
  trov_part(const trov_part&) = default;
  trov_part& operator=(const trov_part&) = default;
  virtual ~trov_part();

  virtual std::string is_a() const;
  //: Writes the part as one block of the parts-file text format.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads a record written by b_write. A damaged record (or a form code other than 0, 1 or 2)
  //  puts the stream into its bad state and leaves the part as it was; a version other than 1
  //  aborts.
  virtual void b_read(vsl_b_istream& bfs);
  short version_no() const { return 1; }

  const std::vector<int>& indices() const { return indices_; }
  //: Replaces the indices; the largest index becomes their maximum, 0 for an empty list.
  void set_indices(const std::vector<int>& indices);
  //: Recomputes the largest index from the indices (0 for an empty list).
  void update_largest_index();
  int largest_index() const { return largest_index_; }

  int form() const { return form_; }
  void set_form(int form) { form_ = form; }
  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  //: Curve type: 1 jagged, 0 smooth.
  int jagged() const { return jagged_; }
  void set_jagged(int jagged) { jagged_ = jagged; }
  bool is_smooth() const { return jagged_ == 0; }

  //: Indices 0 .. n-1, largest index n-1, closed boundary, jagged; returns true.
  bool set_closed_range(int n);

  //: Exchanges every field with p's; allocates nothing, so it cannot fail (a reader fills a copy
  //  of a part and takes it over this way).
  void swap(trov_part& p) noexcept;

  //: Equal curve type, form, name and indices (the largest index is not compared).
  bool operator==(const trov_part& p) const;
  bool operator!=(const trov_part& p) const { return !(*this == p); }

 private:
  std::vector<int> indices_;
  int largest_index_ = -1;
  int jagged_ = 1;
  int form_ = open_boundary;
  std::string name_ = "Part0";
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_part& p);
void vsl_b_read(vsl_b_istream& bfs, trov_part& p);
std::ostream& operator<<(std::ostream& os, const trov_part& p);
void vsl_print_summary(std::ostream& os, const trov_part& p);

//: List record: short 2; the count (unsigned); when the count is not 0, bool false and the part
//  records one by one.
void vsl_b_write(vsl_b_ostream& bfs, const std::vector<trov_part>& parts);
//: Reads versions 2 and 1 (count, then the records with no form flag). An unknown version, a
//  refused form flag or a damaged record puts the stream into its bad state and leaves the list
//  as it was.
void vsl_b_read(vsl_b_istream& bfs, std::vector<trov_part>& parts);
//: "Vector length: " n, then the first five parts, then " ..." when there are more.
void vsl_print_summary(std::ostream& os, const std::vector<trov_part>& parts);

class trov_parts
{
 public:
  trov_parts() = default;
  trov_parts(const trov_parts&) = default;
  trov_parts& operator=(const trov_parts&) = default;
  virtual ~trov_parts();

  virtual std::string is_a() const;
  //: Every part's block followed by one extra line end.
  virtual void print_summary(std::ostream& os) const;
  virtual void b_write(vsl_b_ostream& bfs) const;
  //: Reads a record written by b_write; see the list reader. A version other than 1 is reported
  //  and puts the stream into its bad state.
  virtual void b_read(vsl_b_istream& bfs);
  //: Renumbers the indices of all parts densely from 0 in the order of first use.
  virtual void reindex();
  //: The distinct non-negative indices used by the parts, in the order of first use.
  virtual void point_subset(std::vector<unsigned>& subset) const;
  short version_no() const { return 1; }

  unsigned n_parts() const { return static_cast<unsigned>(parts_.size()); }
  //: The largest of the parts' largest indices, starting from 0.
  int max_index() const;
  //: Exactly one part (the first one kept, or a default part), set to the closed range 0..n-1;
  //  returns true.
  bool set_single_part(int n);

  //: Reads a ".parts" file into the list (see trov_read_parts in trov_parts_file.h). False, with
  //  the list unchanged, only when the file cannot be opened.
  bool read(const std::string& path);
  //: Writes the list as a ".parts" file (print_summary). False, after "Unable to open " path
  //  " for output." on the error stream, when the file cannot be opened; false when writing fails.
  //  Written under a temporary name beside the file that takes its place once whole
  //  (ozb_write_file_whole): a failure leaves the file that was there. Memory that runs out, also
  //  where the file is opened (ENOMEM), is std::bad_alloc, with no message and the file as it was.
  bool write(const std::string& path) const;

  const std::vector<trov_part>& parts() const { return parts_; }
  std::vector<trov_part>& parts() { return parts_; }
  //: Part i; requires i < n_parts() (not checked).
  const trov_part& part(unsigned i) const { return parts_[i]; }
  trov_part& part(unsigned i) { return parts_[i]; }

  bool operator==(const trov_parts& p) const { return parts_ == p.parts_; }
  bool operator!=(const trov_parts& p) const { return !(*this == p); }

 private:
  std::vector<trov_part> parts_;
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_parts& p);
void vsl_b_read(vsl_b_istream& bfs, trov_parts& p);
//: "trov_parts: " and a line end, then the summary one indentation step deeper.
std::ostream& operator<<(std::ostream& os, const trov_parts& p);
void vsl_print_summary(std::ostream& os, const trov_parts& p);

#endif // trov_parts_h_
