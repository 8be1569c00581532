#ifndef ozb_chord_h_
#define ozb_chord_h_
// Row spans of a rasterised region.

#include <iosfwd>
#include <vector>

class vsl_b_ostream;
class vsl_b_istream;

//: The pixels start_x to end_x (inclusive) of row y.
class ozb_chord
{
 public:
  //: An empty span: start_x 0, end_x -1, y 0.
  ozb_chord() = default;
  ozb_chord(int start_x, int end_x, int y) : start_x_(start_x), end_x_(end_x), y_(y) {}

  int start_x() const { return start_x_; }
  int end_x() const { return end_x_; }
  int y() const { return y_; }

  bool operator==(const ozb_chord& c) const
  {
    return start_x_ == c.start_x_ && end_x_ == c.end_x_ && y_ == c.y_;
  }
  bool operator!=(const ozb_chord& c) const { return !(*this == c); }

  //: start_x, end_x and y as binary ints; no version number.
  void b_write(vsl_b_ostream& bfs) const;
  void b_read(vsl_b_istream& bfs);

 private:
  int start_x_ = 0;
  int end_x_ = -1;
  int y_ = 0;
};

void vsl_b_write(vsl_b_ostream& bfs, const ozb_chord& c);
void vsl_b_read(vsl_b_istream& bfs, ozb_chord& c);

//: "([start_x,end_x],y)".
std::ostream& operator<<(std::ostream& os, const ozb_chord& c);
void vsl_print_summary(std::ostream& os, const ozb_chord& c);

//: List record: short 2; the count (unsigned); when the count is not 0, bool false and then the
// spans one by one.
void vsl_b_write(vsl_b_ostream& bfs, const std::vector<ozb_chord>& chords);

//: Reads versions 2 and 1 (count, then the spans with no form flag). On an unknown version, a
// refused form or a damaged record the stream goes bad and the list is left as it was.
void vsl_b_read(vsl_b_istream& bfs, std::vector<ozb_chord>& chords);

//: "Vector length: " n, then the first five spans, then " ..." when there are more.
void vsl_print_summary(std::ostream& os, const std::vector<ozb_chord>& chords);

#endif // ozb_chord_h_
