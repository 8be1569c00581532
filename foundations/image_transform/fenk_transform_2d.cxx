// 2-d homogeneous transform with a form code.

#include "fenk_transform_2d.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

namespace
{
// Name of a form code for error messages. Any code outside 0..7 gives an empty string.
const char* form_name(int form)
{
  switch (form)
  {
    case fenk_transform_2d::Identity:    return "Identity";
    case fenk_transform_2d::Translation: return "Translation";
    case fenk_transform_2d::ZoomOnly:    return "ZoomOnly";
    case fenk_transform_2d::RigidBody:   return "RigidBody";
    case fenk_transform_2d::Similarity:  return "Similarity";
    case fenk_transform_2d::Affine:      return "Affine";
    case fenk_transform_2d::Projective:  return "Projective";
    case fenk_transform_2d::Reflection:  return "Reflection";
    default:                             return "";
  }
}

// Parameter count of each form, indexed by form code in enum order (Identity 0 through Reflection
// 7). These are the vector lengths that params() produces and set() demands. The table has no
// bounds check, so callers test valid_form first, as set() does.
unsigned n_params_of(int form)
{
  static const unsigned n[8] = {0, 2, 4, 3, 4, 6, 9, 4};
  return n[form];
}

// Form codes are exactly the enum values 0..7. set() and b_read use this to reject any other int
// before it is cast to Form or used as a table index.
bool valid_form(int form) { return form >= 0 && form <= 7; }
} // namespace

// Prints where, followed by the offending code, then aborts. Being noreturn lets the inline
// mapping functions end after their switch without a return value.
void fenk_transform_2d::unrecognised_form(const char* where, int form)
{
  std::cerr << where << form << '\n';
  std::abort();
}

// Pointers to members listing the nine entries in row order. set_elements, get_elements,
// operator== and inverse loop over this table instead of naming each field. inverse_elements_
// lists the cached inverse in the same order, so index i in one table pairs with index i in the
// other.
const fenk_transform_2d::element_ptr fenk_transform_2d::elements_[9] = {
    &fenk_transform_2d::xx_, &fenk_transform_2d::xy_, &fenk_transform_2d::xt_,
    &fenk_transform_2d::yx_, &fenk_transform_2d::yy_, &fenk_transform_2d::yt_,
    &fenk_transform_2d::tx_, &fenk_transform_2d::ty_, &fenk_transform_2d::tt_};
const fenk_transform_2d::element_ptr fenk_transform_2d::inverse_elements_[9] = {
    &fenk_transform_2d::xx2_, &fenk_transform_2d::xy2_, &fenk_transform_2d::xt2_,
    &fenk_transform_2d::yx2_, &fenk_transform_2d::yy2_, &fenk_transform_2d::yt2_,
    &fenk_transform_2d::tx2_, &fenk_transform_2d::ty2_, &fenk_transform_2d::tt2_};

// Every non-projective setter ends here. The bottom row is forced to (0, 0, 1), which the mapping,
// delta and composition short cuts assume for every form but Projective. The cached inverse is
// marked stale.
void fenk_transform_2d::set_affine_part(double xx, double xy, double xt, double yx, double yy, double yt, Form form)
{
  xx_ = xx;
  xy_ = xy;
  xt_ = xt;
  yx_ = yx;
  yy_ = yy;
  yt_ = yt;
  tx_ = ty_ = 0;
  tt_ = 1;
  form_ = form;
  inv_uptodate_ = false;
}

// m must hold nine values in row order. The bottom row is taken as given, so only Projective and
// b_read use this path.
void fenk_transform_2d::set_elements(const double* m, Form form)
{
  for (int i = 0; i < 9; ++i)
    this->*elements_[i] = m[i];
  form_ = form;
  inv_uptodate_ = false;
}

void fenk_transform_2d::get_elements(double* m) const
{
  for (int i = 0; i < 9; ++i)
    m[i] = this->*elements_[i];
}

// ---------------------------------------------------------------------------
// Setters

void fenk_transform_2d::set_identity()
{
  // Relies on the rule that an Identity form always holds the identity matrix, so nothing needs
  // rewriting and any cached inverse stays valid.
  if (form_ == Identity) return;
  set_affine_part(1, 0, 0, 0, 1, 0, Identity);
}

void fenk_transform_2d::set_translation(double t_x, double t_y)
{
  // A zero shift is stored as Identity, so later mapping and composition take the cheapest path.
  if (t_x == 0 && t_y == 0)
  {
    set_identity();
    return;
  }
  set_affine_part(1, 0, t_x, 0, 1, t_y, Translation);
}

void fenk_transform_2d::set_zoom_only(double s_x, double s_y, double t_x, double t_y)
{
  // No reduction here: scales (1, 1) with zero shift still give ZoomOnly, not Identity.
  set_affine_part(s_x, 0, t_x, 0, s_y, t_y, ZoomOnly);
}

void fenk_transform_2d::set_rigid_body(double theta, double t_x, double t_y)
{
  // A zero angle falls through to set_translation, which may in turn reduce to Identity.
  if (theta == 0)
  {
    set_translation(t_x, t_y);
    return;
  }
  // Counter-clockwise rotation: theta = pi/2 gives xx = 0 (up to rounding), xy = -1, yx = 1, so
  // (x, y) maps to (-y, x) before the shift.
  const double c = std::cos(theta), s = std::sin(theta);
  set_affine_part(c, -s, t_x, s, c, t_y, RigidBody);
}

void fenk_transform_2d::set_similarity(double s, double theta, double t_x, double t_y)
{
  // Unit scale falls through to set_rigid_body and possibly further. For example,
  // set_similarity(1, 0, 0, 0) ends as Identity.
  if (s == 1)
  {
    set_rigid_body(theta, t_x, t_y);
    return;
  }
  // The scale is folded into the rotation entries: s = 2, theta = 0 gives xx = yy = 2 and xy = yx
  // = 0.
  const double c = s * std::cos(theta), sn = s * std::sin(theta);
  set_affine_part(c, -sn, t_x, sn, c, t_y, Similarity);
}

void fenk_transform_2d::set_similarity(const vgl_point_2d<double>& d, const vgl_point_2d<double>& t)
{
  set_affine_part(d.x(), -d.y(), t.x(), d.y(), d.x(), t.y(), Similarity);
}

void fenk_transform_2d::set_affine(const vgl_point_2d<double>& p, const vgl_vector_2d<double>& u,
                                   const vgl_vector_2d<double>& v)
{
  // u and v become the first and second columns, so (1, 0) maps to p + u and (0, 1) maps to p + v.
  set_affine_part(u.x(), v.x(), p.x(), u.y(), v.y(), p.y(), Affine);
}

void fenk_transform_2d::affine(const vnl_matrix<double>& M)
{
  if (M.rows() != 2 || M.cols() != 3)
  {
    std::cerr << "fenk_transform_2d::affine : Expect 2x3 matrix, got " << M.rows() << " x " << M.cols()
              << '\n';
    std::abort();
  }
  // Aborts when the 2x2 determinant is negative (xy yx > xx yy); a zero determinant passes. For
  // example, [[0,1,0],[1,0,0]] gives 1 > 0 and aborts.
  if (M(0, 1) * M(1, 0) > M(0, 0) * M(1, 1))
  {
    std::cerr << "fenk_transform_2d::affine :\n"
              << "sub (2x2) matrix should have positive determinant\n";
    std::abort();
  }
  set_affine_part(M(0, 0), M(0, 1), M(0, 2), M(1, 0), M(1, 1), M(1, 2), Affine);
}

void fenk_transform_2d::projective(const vnl_matrix<double>& M)
{
  if (M.rows() != 3 || M.cols() != 3)
  {
    std::cerr << "fenk_transform_2d::projective : Expect 3x3 matrix, got " << M.rows() << " x "
              << M.cols() << '\n';
    std::abort();
  }
  // vnl_matrix keeps its entries contiguous in row order, which is the layout set_elements reads.
  set_elements(M.data_block(), Projective);
}

void fenk_transform_2d::set_reflection(const vgl_point_2d<double>& p1, const vgl_point_2d<double>& p2)
{
  const double x1 = p1.x(), y1 = p1.y();
  const double dx = p2.x() - x1, dy = p2.y() - y1;
  const double dx2 = dx * dx, dy2 = dy * dy, dxy = dx * dy;
  const double L2 = dx2 + dy2;
  // Equal points give no direction, and every entry below would divide by zero.
  if (L2 == 0)
  {
    std::cerr << "fenk_transform_2d::set_reflection() The two points must differ: (" << x1 << ',' << y1 << ")\n";
    std::abort();
  }
  // Linear part is the reflection about direction (dx, dy); the shift is p1 minus that part
  // applied to p1, so p1 stays fixed. Example: p1 = (0, 1), p2 = (1, 1) gives L2 = 1, linear part
  // diag(1, -1) and shift (0, 2), so (x, y) maps to (x, 2 - y).
  const double shear = 2 * dxy / L2;
  set_affine_part((dx2 - dy2) / L2, shear, 2 * (x1 * dy2 - y1 * dxy) / L2, shear, (dy2 - dx2) / L2,
                  2 * (y1 * dx2 - x1 * dxy) / L2, Reflection);
}

void fenk_transform_2d::set_origin(const vgl_point_2d<double>& p)
{
  // Scaling by tt makes (0, 0) map to p in every form, projective included: that point's
  // homogeneous weight is tt, so it maps to (xt/tt, yt/tt) = p.
  xt_ = p.x() * tt_;
  yt_ = p.y() * tt_;
  // Only Identity needs a new form, since every other form already carries a translation. Other
  // forms keep their code.
  if (form_ == Identity) form_ = Translation;
  inv_uptodate_ = false;
}

void fenk_transform_2d::set(const vnl_vector<double>& v, Form form)
{
  // Checking the int catches a Form cast from outside the enum before n_params_of indexes its
  // table.
  const int f = form;
  if (!valid_form(f))
  {
    std::cerr << "fenk_transform_2d::set() Unexpected form: " << f << '\n';
    std::abort();
  }
  // Identity ignores v whatever its length, because the size check below comes after this.
  if (f == Identity)
  {
    set_identity();
    return;
  }
  const unsigned n = n_params_of(f);
  // A wrong length aborts with the required count, e.g. "2 parameters required for Translation".
  if (v.size() != n)
  {
    std::cerr << "fenk_transform_2d::set() " << n << " parameters required for " << form_name(f)
              << ". Passed " << v.size() << '\n';
    std::abort();
  }
  switch (form)
  {
    case Translation:
      // Translation, ZoomOnly and RigidBody go through their setters, so they may reduce: a (0, 0)
      // translation becomes Identity. Similarity, Affine, Projective and Reflection are stored
      // with the requested form as is.
      set_translation(v[0], v[1]);
      return;
    case ZoomOnly:
      set_zoom_only(v[0], v[1], v[2], v[3]);
      return;
    case RigidBody:
      set_rigid_body(v[0], v[1], v[2]);
      return;
    case Similarity:
      // v = (a, b, tx, ty) gives xx = yy = a, xy = b, yx = -b. params() reads back exactly this
      // layout.
      set_affine_part(v[0], v[1], v[2], -v[1], v[0], v[3], Similarity);
      return;
    case Affine:
      set_affine_part(v[0], v[1], v[2], v[3], v[4], v[5], Affine);
      return;
    case Projective:
      set_elements(v.data_block(), Projective);
      return;
    case Reflection:
      // v = (a, b, tx, ty) gives xy = yx = b and yy = -a, the same shape as the matrix
      // set_reflection builds.
      set_affine_part(v[0], v[1], v[2], v[1], -v[0], v[3], Reflection);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Queries

void fenk_transform_2d::params(vnl_vector<double>& v) const
{
  // Each case writes the values set() accepts for that form. So set(v, form()) after params(v)
  // rebuilds the same matrix, up to rounding of the RigidBody angle.
  switch (form_)
  {
    case Identity:
      v.set_size(0);
      return;
    case Translation:
      v.set_size(2);
      v[0] = xt_;
      v[1] = yt_;
      return;
    case RigidBody:
      v.set_size(3);
      // xy holds -sin theta, so atan2(-xy, xx) recovers theta in (-pi, pi].
      v[0] = std::atan2(-xy_, xx_);
      v[1] = xt_;
      v[2] = yt_;
      return;
    case ZoomOnly:
    case Similarity:
    case Reflection:
      // The two scales (ZoomOnly) or the first row of the linear part, then the translation.
      v.set_size(4);
      v[0] = xx_;
      v[1] = (form_ == ZoomOnly) ? yy_ : xy_;
      v[2] = xt_;
      v[3] = yt_;
      return;
    case Affine:
    case Projective:
    {
      // The first two rows (Affine) or all three, in row order.
      double m[9];
      get_elements(m);
      v.set_size(form_ == Affine ? 6 : 9);
      for (unsigned i = 0; i < v.size(); ++i)
        v[i] = m[i];
      return;
    }
  }
  // Reached only when form_ holds a code outside the enum.
  std::cerr << "fenk_transform_2d::params() Unexpected form: " << int(form_) << '\n';
  std::abort();
}

void fenk_transform_2d::matrix(vnl_matrix<double>& M) const
{
  M.set_size(3, 3);
  get_elements(M.data_block());
}

vnl_matrix<double> fenk_transform_2d::matrix() const
{
  vnl_matrix<double> M(3, 3);
  matrix(M);
  return M;
}

bool fenk_transform_2d::operator==(const fenk_transform_2d& t) const
{
  // Exact comparison of the nine entries only. Form codes and the cached inverse are ignored, so a
  // ZoomOnly with unit scales and zero shift equals Identity.
  for (element_ptr e : elements_)
    if (!(this->*e == t.*e))
      return false;
  return true;
}

// ---------------------------------------------------------------------------
// Inverse

void fenk_transform_2d::calcInverse() const
{
  // Starts from the identity so each case writes only the entries it changes. The bottom row stays
  // (0, 0, 1) for every form but Projective.
  xx2_ = yy2_ = tt2_ = 1;
  xy2_ = xt2_ = yx2_ = yt2_ = tx2_ = ty2_ = 0;

  switch (form_)
  {
    case Identity:
      break;
    case Translation:
      xt2_ = -xt_;
      yt2_ = -yt_;
      break;
    case ZoomOnly:
      // Per-axis inverse: x' = 2x + 4 gives xx2 = 0.5 and xt2 = -2, so x = 0.5 x' - 2.
      xx2_ = 1.0 / xx_;
      yy2_ = 1.0 / yy_;
      xt2_ = -xt_ / xx_;
      yt2_ = -yt_ / yy_;
      break;
    case RigidBody:
      // The inverse rotation is the transpose, and the shift is minus the transpose applied to
      // (xt, yt).
      xx2_ = xx_;
      xy2_ = yx_;
      yx2_ = xy_;
      yy2_ = yy_;
      xt2_ = -(xx_ * xt_ + yx_ * yt_);
      yt2_ = -(xy_ * xt_ + yy_ * yt_);
      break;
    case Similarity:
    case Affine:
    case Reflection:
    {
      // General 2x2 inverse. A zero determinant, such as a similarity with scale 0, aborts.
      const double det = xx_ * yy_ - xy_ * yx_;
      if (det == 0)
      {
        std::cerr << "fenk_transform_2d::calcInverse() : No inverse exists for this affine transform "
                     "(det==0)\n";
        std::abort();
      }
      xx2_ = yy_ / det;
      xy2_ = -xy_ / det;
      yx2_ = -yx_ / det;
      yy2_ = xx_ / det;
      // Uses the inverse entries just written, so these two lines must follow them.
      xt2_ = -(xx2_ * xt_ + xy2_ * yt_);
      yt2_ = -(yx2_ * xt_ + yy2_ * yt_);
      break;
    }
    case Projective:
    {
      // Adjugate over the determinant.
      const double d0 = yy_ * tt_ - yt_ * ty_;
      const double d1 = ty_ * xt_ - tt_ * xy_;
      const double d2 = xy_ * yt_ - xt_ * yy_;
      const double d3 = yt_ * tx_ - yx_ * tt_;
      const double d4 = xx_ * tt_ - xt_ * tx_;
      const double d5 = yx_ * xt_ - yt_ * xx_;
      const double d6 = yx_ * ty_ - yy_ * tx_;
      const double d7 = xy_ * tx_ - xx_ * ty_;
      const double d8 = xx_ * yy_ - xy_ * yx_;
      // Cofactor expansion along the first row: d0, d3 and d6 are the cofactors of xx, xy and xt.
      const double det = xx_ * d0 + xy_ * d3 + xt_ * d6;
      if (det == 0)
      {
        std::cerr << "fenk_transform_2d::calcInverse() : No inverse exists for this projective "
                     "transform (det==0)\n";
        std::abort();
      }
      // Divides once, then multiplies each of the nine cofactors.
      const double r = 1.0 / det;
      xx2_ = d0 * r;
      xy2_ = d1 * r;
      xt2_ = d2 * r;
      yx2_ = d3 * r;
      yy2_ = d4 * r;
      yt2_ = d5 * r;
      tx2_ = d6 * r;
      ty2_ = d7 * r;
      tt2_ = d8 * r;
      break;
    }
    default:
      unrecognised_form("fenk_transform_2d::calcInverse() : Unrecognised form:", form_);
  }
  // Set only after every entry is written; the abort paths never reach it.
  inv_uptodate_ = true;
}

fenk_transform_2d fenk_transform_2d::inverse() const
{
  // Computed once, then reused until a setter, set_origin or b_read clears the flag.
  if (!inv_uptodate_) calcInverse();

  // The inverse's entries are this one's cached inverse, and its cached inverse is this one.
  fenk_transform_2d inv;
  // Swapping the two sets makes inv.inverse() need no computation: it returns this object's exact
  // entries.
  for (int i = 0; i < 9; ++i)
  {
    inv.*elements_[i] = this->*inverse_elements_[i];
    inv.*inverse_elements_[i] = this->*elements_[i];
  }
  // Each form's inverse stays in that form, e.g. a Translation by t inverts to a Translation by
  // -t.
  inv.form_ = form_;
  inv.inv_uptodate_ = true;
  return inv;
}

// ---------------------------------------------------------------------------
// Composition

fenk_transform_2d operator*(const fenk_transform_2d& L, const fenk_transform_2d& R)
{
  typedef fenk_transform_2d T;
  // Returns the other operand unchanged, cached inverse included.
  if (L.form_ == T::Identity) return R;
  if (R.form_ == T::Identity) return L;

  T P;
  // A left shift (a, b) adds a and b times R's bottom row to R's top two rows. For non-projective
  // R that bottom row is (0, 0, 1), so only xt and yt change. R's form is kept: a shift after a
  // ZoomOnly stays ZoomOnly.
  if (L.form_ == T::Translation)
  {
    P = R;
    if (R.form_ == T::Projective)
    {
      P.xx_ += L.xt_ * R.tx_;
      P.xy_ += L.xt_ * R.ty_;
      P.xt_ += L.xt_ * R.tt_;
      P.yx_ += L.yt_ * R.tx_;
      P.yy_ += L.yt_ * R.ty_;
      P.yt_ += L.yt_ * R.tt_;
    }
    else
    {
      P.xt_ += L.xt_;
      P.yt_ += L.yt_;
    }
    P.inv_uptodate_ = false;
    return P;
  }

  // The product's third column is L applied to (a, b, 1). For a projective L this changes tt as
  // well. L's form is kept.
  if (R.form_ == T::Translation)
  {
    P = L;
    P.xt_ += L.xx_ * R.xt_ + L.xy_ * R.yt_;
    P.yt_ += L.yx_ * R.xt_ + L.yy_ * R.yt_;
    P.tt_ += L.tx_ * R.xt_ + L.ty_ * R.yt_;
    P.inv_uptodate_ = false;
    return P;
  }

  // Any projective operand needs the full 3x3 product.
  if (L.form_ == T::Projective || R.form_ == T::Projective)
  {
    P.xx_ = L.xx_ * R.xx_ + L.xy_ * R.yx_ + L.xt_ * R.tx_;
    P.xy_ = L.xx_ * R.xy_ + L.xy_ * R.yy_ + L.xt_ * R.ty_;
    P.xt_ = L.xx_ * R.xt_ + L.xy_ * R.yt_ + L.xt_ * R.tt_;
    P.yx_ = L.yx_ * R.xx_ + L.yy_ * R.yx_ + L.yt_ * R.tx_;
    P.yy_ = L.yx_ * R.xy_ + L.yy_ * R.yy_ + L.yt_ * R.ty_;
    P.yt_ = L.yx_ * R.xt_ + L.yy_ * R.yt_ + L.yt_ * R.tt_;
    P.tx_ = L.tx_ * R.xx_ + L.ty_ * R.yx_ + L.tt_ * R.tx_;
    P.ty_ = L.tx_ * R.xy_ + L.ty_ * R.yy_ + L.tt_ * R.ty_;
    P.tt_ = L.tx_ * R.xt_ + L.ty_ * R.yt_ + L.tt_ * R.tt_;
    P.form_ = T::Projective;
    P.inv_uptodate_ = false;
    return P;
  }

  // Bottom rows are both (0, 0, 1) here. So the 2x2 parts multiply, and the shift is L's linear
  // part times R's shift plus L's shift.
  P.xx_ = L.xx_ * R.xx_ + L.xy_ * R.yx_;
  P.xy_ = L.xx_ * R.xy_ + L.xy_ * R.yy_;
  P.xt_ = L.xx_ * R.xt_ + L.xy_ * R.yt_ + L.xt_;
  P.yx_ = L.yx_ * R.xx_ + L.yy_ * R.yx_;
  P.yy_ = L.yx_ * R.xy_ + L.yy_ * R.yy_;
  P.yt_ = L.yx_ * R.xt_ + L.yy_ * R.yt_ + L.yt_;
  P.tx_ = P.ty_ = 0;
  P.tt_ = 1;
  P.inv_uptodate_ = false;

  // Two operands of one form give that form back, e.g. ZoomOnly after ZoomOnly stays ZoomOnly.
  // Reflection is the exception below.
  if (L.form_ == R.form_)
  {
    P.form_ = L.form_;
    if (P.form_ == T::RigidBody)
    {
      // Keep the rotation orthonormal against rounding.
      const double det = P.xx_ * P.yy_ - P.xy_ * P.yx_;
      if (det != 0)
      {
        P.xx_ /= det;
        P.xy_ /= det;
        P.yx_ /= det;
        P.yy_ /= det;
      }
    }
    else if (P.form_ == T::Reflection)
    {
      // A reflection followed by a reflection is a rotation (scaled when the
      // reflections are): its matrix has xx == yy and yx == -xy exactly.
      P.form_ = T::Similarity;
    }
    return P;
  }

  // Any Affine, or one Reflection mixed with another form, gives a general Affine.
  if (L.form_ == T::Affine || R.form_ == T::Affine || L.form_ == T::Reflection ||
      R.form_ == T::Reflection)
  {
    P.form_ = T::Affine;
    return P;
  }

  // Left: ZoomOnly, RigidBody or Similarity, two different ones.
  if (L.form_ == T::ZoomOnly || R.form_ == T::ZoomOnly)
  {
    // Equal zoom scales commute with rotation, e.g. zoom (2, 2) with angle theta gives xx = yy = 2
    // cos theta, a Similarity. Unequal scales give Affine.
    const T& Z = (L.form_ == T::ZoomOnly) ? L : R;
    P.form_ = (Z.xx_ == Z.yy_) ? T::Similarity : T::Affine;
    return P;
  }

  // RigidBody with Similarity.
  P.form_ = T::Similarity;
  return P;
}

// ---------------------------------------------------------------------------
// Output

void fenk_transform_2d::print(std::ostream& os) const
{
  // Nested detail lines use one more vsl_indent level, undone at the end.
  os << vsl_indent() << "Form: ";
  vsl_indent_inc(os);
  switch (form_)
  {
    case Identity:
      os << "Identity";
      break;
    case Translation:
      os << "Translation (" << xt_ << ',' << yt_ << ')';
      break;
    case ZoomOnly:
      os << "ZoomOnly\n"
         << vsl_indent() << "scale factor = (" << xx_ << ',' << yy_ << ")\n"
         << vsl_indent() << "translation = (" << xt_ << ',' << yt_ << ')';
      break;
    case RigidBody:
      os << "RigidBody\n"
         << vsl_indent() << "angle = " << std::atan2(yx_, xx_) << '\n'
         << vsl_indent() << "translation = (" << xt_ << ',' << yt_ << ')';
      break;
    case Similarity:
      // The first row is (s cos A, -s sin A), so its length gives s. yx = s sin A gives the angle.
      os << "Similarity {"
         << " s= " << std::sqrt(xx_ * xx_ + xy_ * xy_) << " A= " << std::atan2(yx_, xx_) << " t= (" << xt_
         << ',' << yt_ << " ) }";
      break;
    case Affine:
    case Reflection:
      os << (form_ == Affine ? "Affine\n" : "Reflection\n")
         << vsl_indent() << xx_ << ' ' << xy_ << '\n'
         << vsl_indent() << yx_ << ' ' << yy_ << '\n'
         << vsl_indent() << "translation = (" << xt_ << ',' << yt_ << ')';
      break;
    case Projective:
      os << "Projective\n"
         << vsl_indent() << xx_ << ' ' << xy_ << ' ' << xt_ << '\n'
         << vsl_indent() << yx_ << ' ' << yy_ << ' ' << yt_ << '\n'
         << vsl_indent() << tx_ << ' ' << ty_ << ' ' << tt_;
      break;
  }
  vsl_indent_dec(os);
}

std::ostream& operator<<(std::ostream& os, const fenk_transform_2d& t)
{
  // The type name goes first, and print runs one indent level deeper.
  os << "fenk_transform_2d:\n";
  vsl_indent_inc(os);
  t.print(os);
  vsl_indent_dec(os);
  return os;
}

void vsl_print_summary(std::ostream& os, const fenk_transform_2d& t)
{
  vsl_indent_inc(os);
  t.print(os);
  vsl_indent_dec(os);
}

// ---------------------------------------------------------------------------
// Binary record

void fenk_transform_2d::b_write(vsl_b_ostream& bfs) const
{
  // Record layout: version, form code as an int, then the nine entries in row order, which b_read
  // reads back in the same order.
  vsl_b_write(bfs, version_no());
  vsl_b_write(bfs, int(form_));
  double m[9];
  get_elements(m);
  for (double e : m) vsl_b_write(bfs, e);
}

void fenk_transform_2d::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  // Any version other than 1 stops the read here, leaving this transform unchanged.
  if (!vsl_detail::read_version(bfs, version, 1, "fenk_transform_2d::b_read(vsl_b_istream&)"))
    return;
  int f = 0;
  double m[9];
  vsl_b_read(bfs, f);
  // Everything is read into locals first, so a truncated or failing stream leaves the transform
  // untouched.
  for (double& e : m) vsl_b_read(bfs, e);
  if (!bfs) return;
  if (!valid_form(f))
  {
    std::cerr << "I/O ERROR: fenk_transform_2d::b_read(vsl_b_istream&)\n"
              << "           Unknown form code " << f << '\n';
    // Marks the stream failed so callers see the error. The transform keeps its old value.
    bfs.is().clear(std::ios::badbit);
    return;
  }
  // The form code comes from the record as is, and the cached inverse is marked stale.
  set_elements(m, Form(f));
}

void vsl_b_write(vsl_b_ostream& bfs, const fenk_transform_2d& t) { t.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, fenk_transform_2d& t) { t.b_read(bfs); }
