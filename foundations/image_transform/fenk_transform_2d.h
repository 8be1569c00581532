#ifndef fenk_transform_2d_h_
#define fenk_transform_2d_h_
// A 2-d homogeneous transform: a 3x3 matrix and a form code naming the kind of
// transform it holds. Mapping, composition and inversion take short cuts for the
// simple forms; the inverse is computed on demand and cached until the matrix changes.

#include <iosfwd>
#include <vgl/vgl_point_2d.h>
#include <vgl/vgl_vector_2d.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;

class fenk_transform_2d
{
 public:
  //: Kinds of transform; the value is the form code written to files.
  enum Form { Identity = 0, Translation, ZoomOnly, RigidBody, Similarity, Affine, Projective, Reflection };

  //: Identity.
  fenk_transform_2d() = default;

  // ---- setters ----
  void set_identity();
  void set_translation(double t_x, double t_y);
  void set_zoom_only(double s_x, double s_y, double t_x, double t_y);
  void set_zoom_only(double s, double t_x, double t_y) { set_zoom_only(s, s, t_x, t_y); }
  void set_rigid_body(double theta, double t_x, double t_y);
  void set_similarity(double s, double theta, double t_x, double t_y);
  //: Similarity with xx = yy = d.x(), xy = -d.y(), yx = d.y(), translation t (never reduced).
  void set_similarity(const vgl_point_2d<double>& d, const vgl_point_2d<double>& t);
  //: Affine map (x, y) -> p + x.u + y.v
  void set_affine(const vgl_point_2d<double>& p, const vgl_vector_2d<double>& u,
                  const vgl_vector_2d<double>& v);
  //: Affine from a 2x3 matrix whose left 2x2 part has no negative determinant.
  void affine(const vnl_matrix<double>& M);
  //: Projective from a 3x3 matrix.
  void projective(const vnl_matrix<double>& M);
  //: Reflection in the line through p1 and p2 (equal points abort).
  void set_reflection(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2);
  //: xt = p.x.tt, yt = p.y.tt; Identity becomes Translation.
  void set_origin(const vgl_point_2d<double>& p);
  //: From the parameter vector of the given form (see params()).
  void set(const vnl_vector<double>& v, Form form);

  // ---- queries ----
  Form form() const { return form_; }
  //: Parameters of the current form.
  void params(vnl_vector<double>& v) const;
  void matrix(vnl_matrix<double>& M) const;
  vnl_matrix<double> matrix() const;

  //: Image of the point (x, y).
  inline vgl_point_2d<double> operator()(double x, double y) const;
  vgl_point_2d<double> operator()(const vgl_point_2d<double>& p) const { return (*this)(p.x(), p.y()); }

  //: Change of the mapped point for the step dp taken at p.
  inline vgl_vector_2d<double> delta(const vgl_point_2d<double>& p, const vgl_vector_2d<double>& dp) const;

  //: Third homogeneous coordinate tx.x + ty.y + tt of the point (x, y); 1 for every form but Projective.
  double homogeneous_w(double x, double y) const { return form_ == Projective ? tx_ * x + ty_ * y + tt_ : 1.0; }

  //: Inverse transform, of the same form (the inverse is cached in this object).
  fenk_transform_2d inverse() const;

  //: True when all nine matrix entries are equal (form codes are not compared).
  bool operator==(const fenk_transform_2d& t) const;
  bool operator!=(const fenk_transform_2d& t) const { return !(*this == t); }

  //: Composition: the transform that applies R first, then L.
  friend fenk_transform_2d operator*(const fenk_transform_2d& L, const fenk_transform_2d& R);

  // ---- output and persistence ----
  void print(std::ostream& os) const;
  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const;
  void b_read(vsl_b_istream& bfs);

 private:
  void calcInverse() const;
  [[noreturn]] static void unrecognised_form(const char* where, int form);

  //: Sets the first two rows to (xx xy xt) and (yx yy yt), the last to (0 0 1), and the form.
  void set_affine_part(double xx, double xy, double xt, double yx, double yy, double yt, Form form);
  //: Sets the nine entries from m in row order (xx xy xt yx yy yt tx ty tt), and the form.
  void set_elements(const double* m, Form form);
  //: The nine entries in row order.
  void get_elements(double* m) const;

  typedef double fenk_transform_2d::*element_ptr;
  //: The nine entries in row order, and those of the cached inverse in the same order.
  static const element_ptr elements_[9];
  static const element_ptr inverse_elements_[9];

  double xx_ = 1, xy_ = 0, xt_ = 0;
  double yx_ = 0, yy_ = 1, yt_ = 0;
  double tx_ = 0, ty_ = 0, tt_ = 1;
  Form form_ = Identity;

  // Cached inverse, same row order as the matrix.
  mutable double xx2_ = 1, xy2_ = 0, xt2_ = 0;
  mutable double yx2_ = 0, yy2_ = 1, yt2_ = 0;
  mutable double tx2_ = 0, ty2_ = 0, tt2_ = 1;
  mutable bool inv_uptodate_ = false;
};

fenk_transform_2d operator*(const fenk_transform_2d& L, const fenk_transform_2d& R);

std::ostream& operator<<(std::ostream& os, const fenk_transform_2d& t);
void vsl_print_summary(std::ostream& os, const fenk_transform_2d& t);
void vsl_b_write(vsl_b_ostream& bfs, const fenk_transform_2d& t);
void vsl_b_read(vsl_b_istream& bfs, fenk_transform_2d& t);

// ---- inline mapping ----

inline vgl_point_2d<double> fenk_transform_2d::operator()(double x, double y) const
{
  switch (form_)
  {
    case Identity:
      return vgl_point_2d<double>(x, y);
    case Translation:
      return vgl_point_2d<double>(x + xt_, y + yt_);
    case ZoomOnly:
      return vgl_point_2d<double>(xx_ * x + xt_, yy_ * y + yt_);
    case RigidBody:
    case Similarity:
    case Affine:
    case Reflection:
      return vgl_point_2d<double>(xx_ * x + xy_ * y + xt_, yx_ * x + yy_ * y + yt_);
    case Projective:
    {
      const double z = tx_ * x + ty_ * y + tt_;
      if (z == 0) return vgl_point_2d<double>(0, 0);
      return vgl_point_2d<double>((xx_ * x + xy_ * y + xt_) / z, (yx_ * x + yy_ * y + yt_) / z);
    }
  }
  unrecognised_form("fenk_transform_2d::operator() : Unrecognised form:", form_);
}

inline vgl_vector_2d<double> fenk_transform_2d::delta(const vgl_point_2d<double>& p,
                                                      const vgl_vector_2d<double>& dp) const
{
  switch (form_)
  {
    case Identity:
    case Translation:
      return dp;
    case ZoomOnly:
      return vgl_vector_2d<double>(xx_ * dp.x(), yy_ * dp.y());
    case RigidBody:
    case Similarity:
    case Affine:
    case Reflection:
      return vgl_vector_2d<double>(xx_ * dp.x() + xy_ * dp.y(), yx_ * dp.x() + yy_ * dp.y());
    case Projective:
    {
      const vgl_point_2d<double> a = (*this)(p.x(), p.y());
      const vgl_point_2d<double> b = (*this)(p.x() + dp.x(), p.y() + dp.y());
      return vgl_vector_2d<double>(b.x() - a.x(), b.y() - a.y());
    }
  }
  unrecognised_form("fenk_transform_2d::delta() : Unrecognised form:", form_);
}

#endif // fenk_transform_2d_h_
