#ifndef lirn_tri_vertices_h_
#define lirn_tri_vertices_h_
// lirn_tri_vertices: one triangle of a triangulation, as three indices into a list of points;
// its text and binary forms, and the triangulation file (".tri") writer and reader.
//
// File format, one item per line:
//   version: 1
//   n_triangles: 2
//   {
//    { v1: 0 v2: 1 v3: 2 }
//    { v1: 2 v2: 1 v3: 3 }
//   }
// The reader works on blank-separated words, so any spacing and line breaking is accepted.

#include <iosfwd>
#include <string>
#include <vector>

class vsl_b_ostream;
class vsl_b_istream;

class lirn_tri_vertices
{
 public:
  //: (-1, -1, -1): no triangle.
  lirn_tri_vertices() = default;
  lirn_tri_vertices(int a, int b, int c) : v1(a), v2(b), v3(c) {}

  bool operator==(const lirn_tri_vertices& t) const { return v1 == t.v1 && v2 == t.v2 && v3 == t.v3; }
  bool operator!=(const lirn_tri_vertices& t) const { return !(*this == t); }

  int v1 = -1;
  int v2 = -1;
  int v3 = -1;
};

//: " { v1: a v2: b v3: c } ". Writes nothing and returns false when the stream has already failed.
bool lirn_write_tri_vertices(std::ostream& os, const lirn_tri_vertices& t);
//: Reads "{", then labelled values ("v1:", "v2:", "v3:", in any order) up to "}". True when the
//  closing "}" was read. A field without its label keeps its value. A missing "{" or an unknown
//  label is reported on std::cerr; a value that is not an integer, or the end of the input, ends
//  the reading with false. Memory that runs out gives std::bad_alloc, t unchanged.
bool lirn_read_tri_vertices(std::istream& is, lirn_tri_vertices& t);
//: As lirn_write_tri_vertices.
std::ostream& operator<<(std::ostream& os, const lirn_tri_vertices& t);

//: Binary record of one triangle: int v1, v2, v3 (no version).
void vsl_b_write(vsl_b_ostream& bfs, const lirn_tri_vertices& t);
void vsl_b_read(vsl_b_istream& bfs, lirn_tri_vertices& t);
//: List record: short 2; the count (unsigned); when the count is not 0, bool false and the
//  triangles.
void vsl_b_write(vsl_b_ostream& bfs, const std::vector<lirn_tri_vertices>& list);
//: Reads list versions 2 and 1 (count, then the triangles with no form flag). An unknown
//  version, a refused form flag or a damaged or truncated record puts the stream into its bad
//  state and leaves the list as it was.
void vsl_b_read(vsl_b_istream& bfs, std::vector<lirn_tri_vertices>& list);
void vsl_print_summary(std::ostream& os, const lirn_tri_vertices& t);

//: Writer and reader of triangulation files. No state: both operations can be called on an
//  instance or as lirn_tri_vertices_io::save_the_tri(path, list).
class lirn_tri_vertices_io
{
 public:
  //: Writes the list to the file (replacing it). False, with a message on std::cerr, when the
  //  file cannot be opened or written. Written under a temporary name beside the file that takes
  //  its place once whole (ozb_write_file_whole): a failure leaves the file that was there.
  //  Memory that runs out, also where the file is opened (ENOMEM), is std::bad_alloc, with no
  //  message and the file as it was.
  static bool save_the_tri(const std::string& path, const std::vector<lirn_tri_vertices>& list);

  //: Reads a triangulation file. On success the list holds the file's triangles (a file with a
  //  count of 0 leaves it as it was) and the result is true. The result is false, with a message
  //  on std::cerr and the list left as it was, when the file is not a regular file (a FIFO or a
  //  device is never opened) or cannot be opened, does not start with
  //  "version: 1", holds an unexpected word, a count or index that is not an integer, fewer
  //  triangles than its count, a negative point index, or ends before its closing "}". Memory
  //  that runs out is no fault of the file (nor a file that cannot be opened, when the system
  //  cannot have the memory to open it, or refuses a read of it for want of memory):
  //  std::bad_alloc comes out, the list as it was.
  static bool load_the_tri(const std::string& path, std::vector<lirn_tri_vertices>& list);
};

//: Smallest point index used by the triangles; 999999 for an empty list.
int lirn_min_point_index(const std::vector<lirn_tri_vertices>& list);
//: Largest point index used by the triangles; -999999 for an empty list.
int lirn_max_point_index(const std::vector<lirn_tri_vertices>& list);

//: True when every index of every triangle lies in 0 .. n_points-1. Otherwise writes
//  "<who> Triangle k uses point index v outside 0..n_points-1" (the first such triangle) to
//  std::cerr, unless who is null, and returns false.
bool lirn_tri_vertices_in_range(const std::vector<lirn_tri_vertices>& list, int n_points,
                                const char* who = nullptr);

//: True when the three indices of t lie in 0 .. n_points-1.
inline bool lirn_tri_vertices_valid(const lirn_tri_vertices& t, int n_points)
{
  return t.v1 >= 0 && t.v2 >= 0 && t.v3 >= 0 && t.v1 < n_points && t.v2 < n_points && t.v3 < n_points;
}

#endif // lirn_tri_vertices_h_
