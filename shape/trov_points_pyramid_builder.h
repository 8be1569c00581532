#ifndef trov_points_pyramid_builder_h_
#define trov_points_pyramid_builder_h_
// trov_points_pyramid_builder: says how many levels a multi-resolution model has, whether every
// level uses the same points, builds the points pyramid of a shape and carries a shape's points
// to the next coarser or finer level. Owners hold it through a pointer and write it as its class
// name and record; it is read through vsl_binary_loader<trov_points_pyramid_builder>.

#include <iosfwd>
#include <string>

class vsl_b_ostream;
class vsl_b_istream;
class trov_points;
class trov_points_pyramid;

class trov_points_pyramid_builder
{
 public:
  virtual ~trov_points_pyramid_builder();

  //: Number of levels the builder makes.
  virtual int n_levels() const = 0;
  //: True when every level holds the same points.
  virtual bool same_on_all_levels() const = 0;
  //: Fills a points pyramid from one point set (level 0).
  virtual void build(trov_points_pyramid& pyramid, const trov_points& points) const = 0;
  //: Writes into out the points of level+1 made from the points in of the given level.
  virtual void coarser_points(trov_points& out, const trov_points& in, int level) const = 0;
  //: Writes into out the points of level-1 made from the points in of the given level.
  virtual void finer_points(trov_points& out, const trov_points& in, int level) const = 0;

  //: "trov_points_pyramid_builder" here.
  virtual std::string is_a() const = 0;
  virtual trov_points_pyramid_builder* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Adds a clone of b to the prototypes of vsl_binary_loader<trov_points_pyramid_builder>.
void vsl_add_to_binary_loader(const trov_points_pyramid_builder& b);

void vsl_b_write(vsl_b_ostream& bfs, const trov_points_pyramid_builder& b);
void vsl_b_read(vsl_b_istream& bfs, trov_points_pyramid_builder& b);
//: Class name and record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const trov_points_pyramid_builder* b);
//: Through the loader: the class named in the stream, or null for "VSL_NULL_PTR".
void vsl_b_read(vsl_b_istream& bfs, trov_points_pyramid_builder*& b);

//: Class name, ": " and the summary with the indentation one step deeper.
std::ostream& operator<<(std::ostream& os, const trov_points_pyramid_builder& b);
//: As above, or "No trov_points_pyramid_builder defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_points_pyramid_builder* b);
void vsl_print_summary(std::ostream& os, const trov_points_pyramid_builder& b);
void vsl_print_summary(std::ostream& os, const trov_points_pyramid_builder* b);

#endif // trov_points_pyramid_builder_h_
