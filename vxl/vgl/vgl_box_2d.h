#ifndef vgl_box_2d_h_
#define vgl_box_2d_h_
//:
// \file
// \brief Axis-aligned box in 2-d, given by its minimum and maximum corners.
//
// A default box is empty, with min (1,1) and max (0,0). A box is empty when min_x > max_x or
// min_y > max_y. Adding a point to an empty box makes a box of zero size at the point. All empty boxes
// compare equal. Bounds are inclusive: contains() is true on the edges.

#include <ostream>

#include <vgl/vgl_point_2d.h>

template <class T>
class vgl_box_2d
{
 public:
  //: An empty box (min (1,1), max (0,0)).
  vgl_box_2d() = default;
  //: The smallest box holding both points.
  vgl_box_2d(const vgl_point_2d<T>& p1, const vgl_point_2d<T>& p2)
  {
    add(p1);
    add(p2);
  }
  //: The box [xmin, xmax] x [ymin, ymax], stored as given (note the argument order).
  vgl_box_2d(T xmin, T xmax, T ymin, T ymax) : min_x_(xmin), min_y_(ymin), max_x_(xmax), max_y_(ymax) {}

  T min_x() const { return min_x_; }
  T min_y() const { return min_y_; }
  T max_x() const { return max_x_; }
  T max_y() const { return max_y_; }
  vgl_point_2d<T> min_point() const { return vgl_point_2d<T>(min_x_, min_y_); }
  vgl_point_2d<T> max_point() const { return vgl_point_2d<T>(max_x_, max_y_); }

  void set_min_x(T v) { min_x_ = v; }
  void set_min_y(T v) { min_y_ = v; }
  void set_max_x(T v) { max_x_ = v; }
  void set_max_y(T v) { max_y_ = v; }
  void set_min_point(const vgl_point_2d<T>& p)
  {
    min_x_ = p.x();
    min_y_ = p.y();
  }
  void set_max_point(const vgl_point_2d<T>& p)
  {
    max_x_ = p.x();
    max_y_ = p.y();
  }

  //: max_x - min_x, or 0 for an empty box.
  T width() const { return is_empty() ? T(0) : T(max_x_ - min_x_); }
  //: max_y - min_y, or 0 for an empty box.
  T height() const { return is_empty() ? T(0) : T(max_y_ - min_y_); }
  T area() const { return width() * height(); }

  T centroid_x() const { return T(0.5 * (min_x_ + max_x_)); }
  T centroid_y() const { return T(0.5 * (min_y_ + max_y_)); }
  vgl_point_2d<T> centroid() const { return vgl_point_2d<T>(centroid_x(), centroid_y()); }

  bool is_empty() const { return min_x_ > max_x_ || min_y_ > max_y_; }
  //: Makes the box empty (min (1,1), max (0,0)).
  void empty()
  {
    min_x_ = min_y_ = T(1);
    max_x_ = max_y_ = T(0);
  }

  //: Grows the box to hold p.
  void add(const vgl_point_2d<T>& p)
  {
    if (is_empty())
    {
      min_x_ = max_x_ = p.x();
      min_y_ = max_y_ = p.y();
      return;
    }
    if (p.x() < min_x_) min_x_ = p.x();
    if (p.x() > max_x_) max_x_ = p.x();
    if (p.y() < min_y_) min_y_ = p.y();
    if (p.y() > max_y_) max_y_ = p.y();
  }
  //: Grows the box to hold b (an empty b changes nothing).
  void add(const vgl_box_2d<T>& b)
  {
    if (b.is_empty())
      return;
    add(b.min_point());
    add(b.max_point());
  }

  bool contains(T x, T y) const { return !is_empty() && min_x_ <= x && x <= max_x_ && min_y_ <= y && y <= max_y_; }
  bool contains(const vgl_point_2d<T>& p) const { return contains(p.x(), p.y()); }
  //: True when b is not empty and lies inside this box.
  bool contains(const vgl_box_2d<T>& b) const
  {
    return !b.is_empty() && contains(b.min_x(), b.min_y()) && contains(b.max_x(), b.max_y());
  }

  bool operator==(const vgl_box_2d<T>& b) const
  {
    if (is_empty() || b.is_empty())
      return is_empty() && b.is_empty();
    return min_x_ == b.min_x_ && min_y_ == b.min_y_ && max_x_ == b.max_x_ && max_y_ == b.max_y_;
  }
  bool operator!=(const vgl_box_2d<T>& b) const { return !operator==(b); }

  //: Writes "<vgl_box_2d (empty)>" or "<vgl_box_2d minx,miny to maxx,maxy>".
  std::ostream& print(std::ostream& os) const
  {
    if (is_empty())
      return os << "<vgl_box_2d (empty)>";
    return os << "<vgl_box_2d " << min_x_ << ',' << min_y_ << " to " << max_x_ << ',' << max_y_ << '>';
  }

 private:
  T min_x_ = T(1);
  T min_y_ = T(1);
  T max_x_ = T(0);
  T max_y_ = T(0);
};

template <class T>
inline std::ostream& operator<<(std::ostream& os, const vgl_box_2d<T>& b)
{
  return b.print(os);
}

#endif // vgl_box_2d_h_
