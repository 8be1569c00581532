// Tests of the 2-d transform: setters and their reductions, parameters, mapping,
// composition of every pair of forms against the full matrix product, inverses,
// printing and the binary record.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>

#include "fenk_test_io.h"
#include "fenk_transform_2d.h"

namespace
{
// Tests the 2-d transform class through its public calls. example() gives one transform of each
// form, and form_describes() checks that a transform's matrix has the structure its form code
// promises. Every setter, parameter round trip, mapping, composition and inverse is then checked
// against that structure and against plain 3x3 matrix arithmetic done here. The tests also cover
// the cached inverse and the exact text of each printed form. Binary records are written, read
// back and rejected when they are bad, and a bad read must leave the transform as it was.
typedef fenk_transform_2d T2;

// The value of pi is written out, since the rotation parameters are compared against multiples of
// it.
const double pi = 3.14159265358979323846;

// vec({}) gives an empty vector, which the Identity form takes as its parameters.
vnl_vector<double> vec(std::initializer_list<double> v)
{
  vnl_vector<double> r(unsigned(v.size()));
  unsigned i = 0;
  for (double x : v) r[i++] = x;
  return r;
}

// One example of every form, with entries that make mistakes visible.
T2 example(T2::Form f, bool uniform_zoom = false)
{
  T2 t;
  switch (f)
  {
    case T2::Identity:
      break;
    case T2::Translation:
      t.set_translation(5, -2);
      break;
    // Only ZoomOnly uses uniform_zoom. A zoom with equal factors can combine with a rotation and
    // stay a similarity; unequal factors cannot.
    case T2::ZoomOnly:
      if (uniform_zoom)
        t.set_zoom_only(2, 2, 1, -1);
      else
        t.set_zoom_only(2, 3, 1, -1);
      break;
    case T2::RigidBody:
      t.set_rigid_body(0.7, -3, 4);
      break;
    case T2::Similarity:
      t.set_similarity(1.5, 0.3, 2, -1);
      break;
    case T2::Affine:
      t.set_affine(vgl_point_2d<double>(1, 2), vgl_vector_2d<double>(1.2, 0.3), vgl_vector_2d<double>(-0.4, 0.9));
      break;
    case T2::Projective:
    {
      // The small bottom row keeps w near 1 for the test points. At (100, 40), w = 1 + 0.1 + 0.08
      // = 1.18.
      vnl_matrix<double> M(3, 3);
      M(0, 0) = 1.1; M(0, 1) = 0.2; M(0, 2) = 3;
      M(1, 0) = 0.1; M(1, 1) = 0.9; M(1, 2) = -2;
      M(2, 0) = 0.001; M(2, 1) = 0.002; M(2, 2) = 1;
      t.projective(M);
      break;
    }
    case T2::Reflection:
      // The mirror line runs through (1, 2) and (4, 6), with direction (3, 4).
      t.set_reflection(vgl_point_2d<double>(1, 2), vgl_point_2d<double>(4, 6));
      break;
  }
  return t;
}

// A plain triple loop, so the expected products do not depend on the composition code under test.
vnl_matrix<double> product(const vnl_matrix<double>& A, const vnl_matrix<double>& B)
{
  vnl_matrix<double> C(3, 3);
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j)
    {
      double s = 0;
      for (unsigned k = 0; k < 3; ++k) s += A(i, k) * B(k, j);
      C(i, j) = s;
    }
  return C;
}

// Point mapped by a full 3x3 matrix in homogeneous coordinates.
vgl_point_2d<double> apply(const vnl_matrix<double>& M, double x, double y)
{
  // Divides by the third homogeneous coordinate, as a projective map does.
  const double w = M(2, 0) * x + M(2, 1) * y + M(2, 2);
  return vgl_point_2d<double>((M(0, 0) * x + M(0, 1) * y + M(0, 2)) / w, (M(1, 0) * x + M(1, 1) * y + M(1, 2)) / w);
}

void expect_matrix_near(const vnl_matrix<double>& A, const vnl_matrix<double>& B, double tol, const std::string& what)
{
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j) EXPECT_NEAR(A(i, j), B(i, j), tol) << what << " entry " << i << "," << j;
}

// True when the matrix has the structure that the form code claims.
bool form_describes(const T2& t)
{
  // The last row and the zero entries are compared exactly, because the forms below Projective are
  // expected to store exact 0s and 1s. The rotation-based checks use 1e-12, since they involve
  // sines and cosines.
  const vnl_matrix<double> M = t.matrix();
  const bool last_row = M(2, 0) == 0 && M(2, 1) == 0 && M(2, 2) == 1;
  switch (t.form())
  {
    case T2::Identity:
      return last_row && M(0, 0) == 1 && M(1, 1) == 1 && M(0, 1) == 0 && M(1, 0) == 0 && M(0, 2) == 0 && M(1, 2) == 0;
    case T2::Translation:
      return last_row && M(0, 0) == 1 && M(1, 1) == 1 && M(0, 1) == 0 && M(1, 0) == 0;
    case T2::ZoomOnly:
      return last_row && M(0, 1) == 0 && M(1, 0) == 0;
    case T2::RigidBody:
      // A rotation block has the shape [c -s; s c] with c^2 + s^2 = 1.
      return last_row && std::fabs(M(0, 0) - M(1, 1)) < 1e-12 && std::fabs(M(0, 1) + M(1, 0)) < 1e-12 &&
             std::fabs(M(0, 0) * M(0, 0) + M(0, 1) * M(0, 1) - 1) < 1e-12;
    case T2::Similarity:
      return last_row && std::fabs(M(0, 0) - M(1, 1)) < 1e-12 && std::fabs(M(0, 1) + M(1, 0)) < 1e-12;
    case T2::Affine:
      return last_row;
    case T2::Projective:
      return true;
    case T2::Reflection:
      // A reflection block has the shape [a b; b -a].
      return last_row && std::fabs(M(0, 0) + M(1, 1)) < 1e-12 && std::fabs(M(0, 1) - M(1, 0)) < 1e-12;
  }
  // Reached only by a form code outside the enumeration.
  return false;
}

// The order I T Z R S A P F matches the letters of the composition table.
const T2::Form all_forms[8] = {T2::Identity, T2::Translation, T2::ZoomOnly,   T2::RigidBody,
                               T2::Similarity, T2::Affine,    T2::Projective, T2::Reflection};
} // namespace

// ---------------------------------------------------------------------------
// Setters

TEST(fenk_transform_2d, setters_reduce_to_simpler_forms)
{
  struct Case
  {
    const char* what;
    T2 t;
    T2::Form expected;
  };
  std::vector<Case> cases;
  // One transform is reused, and each push_back stores a copy of its current state.
  T2 t;
  t.set_translation(0, 0);
  cases.push_back({"translation (0,0)", t, T2::Identity});
  t.set_translation(0, 1);
  cases.push_back({"translation (0,1)", t, T2::Translation});
  // A zero angle leaves only the shift, so the form drops to Translation; with a zero shift as
  // well it drops to Identity.
  t.set_rigid_body(0, 1, 2);
  cases.push_back({"rigid body angle 0", t, T2::Translation});
  t.set_rigid_body(0, 0, 0);
  cases.push_back({"rigid body all 0", t, T2::Identity});
  t.set_similarity(1, 0.3, 1, 2);
  cases.push_back({"similarity s=1", t, T2::RigidBody});
  t.set_similarity(1, 0, 1, 2);
  cases.push_back({"similarity s=1 A=0", t, T2::Translation});
  // Unit zoom factors keep ZoomOnly even though the matrix is the identity.
  t.set_zoom_only(1, 1, 0, 0);
  cases.push_back({"zoom 1,1", t, T2::ZoomOnly});
  // The similarity built from a point pair keeps the form Similarity, whatever the matrix turns
  // out to be.
  t.set_similarity(vgl_point_2d<double>(1, 0), vgl_point_2d<double>(0, 0));
  cases.push_back({"similarity from (1,0) never reduced", t, T2::Similarity});
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, c.t.form()) << c.what;
    EXPECT_TRUE(form_describes(c.t)) << c.what;
  }
}

TEST(fenk_transform_2d, default_is_identity)
{
  const T2 t;
  EXPECT_EQ(T2::Identity, t.form());
  vnl_matrix<double> I(3, 3, 0.0);
  I(0, 0) = I(1, 1) = I(2, 2) = 1;
  expect_matrix_near(t.matrix(), I, 0, "default");
}

TEST(fenk_transform_2d, setter_matrices)
{
  T2 t;
  // With s = 2 and A = pi / 6, M(0,0) = 2 cos(pi / 6) ≈ 1.732 and M(1,0) = 2 sin(pi / 6) = 1.
  t.set_similarity(2, pi / 6, 3, 4);
  const vnl_matrix<double> M = t.matrix();
  EXPECT_NEAR(2 * std::cos(pi / 6), M(0, 0), 1e-15);
  EXPECT_NEAR(-2 * std::sin(pi / 6), M(0, 1), 1e-15);
  EXPECT_NEAR(2 * std::sin(pi / 6), M(1, 0), 1e-15);
  EXPECT_EQ(M(0, 0), M(1, 1));
  EXPECT_EQ(3, M(0, 2));
  EXPECT_EQ(4, M(1, 2));

  t.set_affine(vgl_point_2d<double>(5, 6), vgl_vector_2d<double>(1, 3), vgl_vector_2d<double>(2, 4));
  const vgl_point_2d<double> q = t(10, 100); // p + 10 u + 100 v
  EXPECT_EQ(5 + 10 + 200, q.x());
  EXPECT_EQ(6 + 30 + 400, q.y());

  // The three-argument zoom uses one factor for both axes: (5, 7) maps to (3 * 5 + 1, 3 * 7 + 2) =
  // (16, 23).
  t.set_zoom_only(3, 1, 2);
  EXPECT_EQ(T2::ZoomOnly, t.form());
  EXPECT_EQ(vgl_point_2d<double>(3 * 5 + 1, 3 * 7 + 2), t(5, 7));
}

TEST(fenk_transform_2d, set_origin)
{
  T2 t;
  t.set_origin(vgl_point_2d<double>(3, 4));
  EXPECT_EQ(T2::Translation, t.form());
  EXPECT_EQ(vgl_point_2d<double>(4, 6), t(1, 2));

  // The rest of the matrix is kept; the origin is scaled by tt.
  vnl_matrix<double> M(3, 3, 0.0);
  // Here tt = 2, so set_origin(1, -1) stores (2, -2) in the translation column and keeps every
  // other entry.
  M(0, 0) = 2; M(1, 1) = 2; M(2, 2) = 2; M(2, 0) = 0.5;
  t.projective(M);
  t.set_origin(vgl_point_2d<double>(1, -1));
  const vnl_matrix<double> R = t.matrix();
  EXPECT_EQ(T2::Projective, t.form());
  EXPECT_EQ(2, R(0, 2));
  EXPECT_EQ(-2, R(1, 2));
  EXPECT_EQ(0.5, R(2, 0));
  EXPECT_EQ(2, R(0, 0));
}

TEST(fenk_transform_2d, reflection_fixes_its_line)
{
  T2 t;
  const vgl_point_2d<double> p1(1, 2), p2(4, 6);
  t.set_reflection(p1, p2);
  EXPECT_EQ(T2::Reflection, t.form());
  EXPECT_TRUE(form_describes(t));
  for (double s : {-2.0, 0.0, 0.5, 1.0, 3.0})
  {
    // The point 1 + 3s, 2 + 4s runs along the mirror line, and each such point must be left where
    // it is.
    const double x = 1 + 3 * s, y = 2 + 4 * s;
    const vgl_point_2d<double> q = t(x, y);
    EXPECT_NEAR(x, q.x(), 1e-12);
    EXPECT_NEAR(y, q.y(), 1e-12);
  }
  // A point off the line goes to its mirror image: (1,2) + (4,-3) -> (1,2) - (4,-3).
  const vgl_point_2d<double> q = t(5, -1);
  EXPECT_NEAR(-3, q.x(), 1e-12);
  EXPECT_NEAR(5, q.y(), 1e-12);
}

// ---------------------------------------------------------------------------
// Parameters

TEST(fenk_transform_2d, set_then_params_round_trip)
{
  struct Case
  {
    T2::Form form;
    vnl_vector<double> v;
  };
  // Reflection parameters a, b, tx and ty give the block [a b; b -a]. (0.6, 0.8) has a^2 + b^2 =
  // 1, so it is a true mirror.
  const std::vector<Case> cases = {
      {T2::Translation, vec({1.5, -2})},
      {T2::ZoomOnly, vec({2, 3, 4, 5})},
      {T2::RigidBody, vec({0.4, 1, 2})},
      {T2::Similarity, vec({1.2, -0.5, 3, 4})},
      {T2::Affine, vec({1, 2, 3, 4, 5, 6})},
      {T2::Projective, vec({1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {T2::Reflection, vec({0.6, 0.8, -1, 2})},
  };
  for (const Case& c : cases)
  {
    T2 t;
    t.set(c.v, c.form);
    EXPECT_EQ(c.form, t.form());
    EXPECT_TRUE(form_describes(t)) << c.form;
    vnl_vector<double> p;
    t.params(p);
    ASSERT_EQ(c.v.size(), p.size()) << c.form;
    for (unsigned i = 0; i < p.size(); ++i) EXPECT_NEAR(c.v[i], p[i], 1e-15) << c.form << " param " << i;
  }
}

TEST(fenk_transform_2d, params_of_reduced_and_wrapped_forms)
{
  T2 t;
  vnl_vector<double> p;
  // An angle of 3pi/2 is read back as -pi/2, the same rotation in a different range.
  t.set(vec({3 * pi / 2, 1, 2}), T2::RigidBody);
  t.params(p);
  ASSERT_EQ(3u, p.size());
  EXPECT_NEAR(-pi / 2, p[0], 1e-12);

  // A zero shift reduces to Identity, whose parameter vector is empty.
  t.set(vec({0, 0}), T2::Translation);
  EXPECT_EQ(T2::Identity, t.form());
  t.params(p);
  EXPECT_EQ(0u, p.size());

  t.set(vec({}), T2::Identity);
  EXPECT_EQ(T2::Identity, t.form());
}

TEST(fenk_transform_2d, set_affine_after_projective_clears_third_row)
{
  // The example starts with a non-zero bottom row, so a lower form that left it in place would
  // fail here.
  T2 t = example(T2::Projective);
  t.set(vec({1, 2, 3, 4, 5, 6}), T2::Affine);
  const vnl_matrix<double> M = t.matrix();
  EXPECT_EQ(0, M(2, 0));
  EXPECT_EQ(0, M(2, 1));
  EXPECT_EQ(1, M(2, 2));
  for (T2::Form f : {T2::Similarity, T2::Reflection})
  {
    T2 u = example(T2::Projective);
    // Similarity and Reflection both take four parameters, and both must also reset the bottom
    // row.
    u.set(vec({1, 2, 3, 4}), f);
    EXPECT_TRUE(form_describes(u)) << f;
  }
}

TEST(fenk_transform_2d_death, set_with_wrong_parameter_count)
{
  T2 t;
  EXPECT_DEATH(t.set(vec({1, 2, 3}), T2::Similarity),
               "fenk_transform_2d::set\\(\\) 4 parameters required for Similarity\\. Passed 3");
  EXPECT_DEATH(t.set(vec({1}), T2::Translation),
               "fenk_transform_2d::set\\(\\) 2 parameters required for Translation\\. Passed 1");
  // 8 is one past the last form.
  EXPECT_DEATH(t.set(vec({1, 2, 3}), T2::Form(8)), "fenk_transform_2d::set\\(\\) Unexpected form: 8");
}

TEST(fenk_transform_2d_death, affine_and_projective_check_their_matrices)
{
  T2 t;
  EXPECT_DEATH(t.affine(vnl_matrix<double>(3, 3, 0.0)), "fenk_transform_2d::affine : Expect 2x3 matrix, got 3 x 3");
  vnl_matrix<double> M(2, 3, 0.0);
  // affine() rejects this matrix with determinant -1, yet the singular-transform test shows it
  // accepts determinant 0.
  M(0, 0) = 1; M(1, 1) = -1; // det -1
  EXPECT_DEATH(t.affine(M), "fenk_transform_2d::affine :\nsub \\(2x2\\) matrix should have positive determinant");
  EXPECT_DEATH(t.projective(vnl_matrix<double>(2, 3, 0.0)),
               "fenk_transform_2d::projective : Expect 3x3 matrix, got 2 x 3");
}

// ---------------------------------------------------------------------------
// Mapping

TEST(fenk_transform_2d, mapping_agrees_with_the_matrix_for_every_form)
{
  const double pts[4][2] = {{0, 0}, {1.5, -2.25}, {-7, 3}, {100, 40}};
  for (T2::Form f : all_forms)
  {
    const T2 t = example(f);
    const vnl_matrix<double> M = t.matrix();
    for (const auto& p : pts)
    {
      const vgl_point_2d<double> q = t(p[0], p[1]), r = apply(M, p[0], p[1]);
      EXPECT_NEAR(r.x(), q.x(), 1e-12) << f;
      EXPECT_NEAR(r.y(), q.y(), 1e-12) << f;
      // The point overload must give the same result as the coordinate overload.
      EXPECT_EQ(q, t(vgl_point_2d<double>(p[0], p[1])));
      // A step maps to the difference of the mapped points.
      const vgl_vector_2d<double> dp(0.5, -0.25);
      // delta() must match the difference of the two mapped points, including under the projective
      // example, where it depends on the starting point.
      const vgl_vector_2d<double> d = t.delta(vgl_point_2d<double>(p[0], p[1]), dp);
      const vgl_point_2d<double> q2 = t(p[0] + dp.x(), p[1] + dp.y());
      EXPECT_NEAR(q2.x() - q.x(), d.x(), 1e-12) << f;
      EXPECT_NEAR(q2.y() - q.y(), d.y(), 1e-12) << f;
    }
  }
}

TEST(fenk_transform_2d, projective_point_on_the_vanishing_line_maps_to_origin)
{
  vnl_matrix<double> M(3, 3, 0.0);
  // With w = x - 2, the point (2, 9) gives w = 0 and maps to (0, 0). The point (3, 1) gives w = 1
  // and maps to (3 + 5, 1 + 7) = (8, 8).
  M(0, 0) = 1; M(1, 1) = 1; M(0, 2) = 5; M(1, 2) = 7;
  M(2, 0) = 1; M(2, 1) = 0; M(2, 2) = -2; // w = x - 2
  T2 t;
  t.projective(M);
  EXPECT_EQ(vgl_point_2d<double>(0, 0), t(2, 9));
  EXPECT_EQ(vgl_point_2d<double>((3 + 5) / 1.0, (1 + 7) / 1.0), t(3, 1));
}

TEST(fenk_transform_2d, equality_compares_matrices_not_forms)
{
  T2 a, b;
  a.set_zoom_only(1, 1, 0, 0); // identity matrix, form ZoomOnly
  EXPECT_TRUE(a == b);
  EXPECT_NE(a.form(), b.form());
  // The comparison is exact, so even a shift of 1e-300 makes the two transforms differ.
  b.set_translation(0, 1e-300);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
}

// ---------------------------------------------------------------------------
// Composition

TEST(fenk_transform_2d, composition_of_every_pair_of_forms)
{
  // Forms of L * R, with the non-uniform zoom of example(); rows L, columns R, in the
  // order I T Z R S A P F.
  const char* table[8] = {
      "ITZRSAPF", // I
      "TTZRSAPF", // T
      "ZZZAAAPA", // Z
      "RRARSAPA", // R
      "SSASSAPA", // S
      "AAAAAAPA", // A
      "PPPPPPPP", // P
      "FFAAAAPS", // F (a reflection after a reflection is a rotation)
  };
  // The position of a letter in codes is the numeric form value, so the table check also fixes the
  // order of the enumeration.
  const std::string codes = "ITZRSAPF";
  for (int l = 0; l < 8; ++l)
    for (int r = 0; r < 8; ++r)
    {
      const T2 L = example(all_forms[l]), R = example(all_forms[r]);
      const T2 P = L * R;
      const std::string what = std::string("L=") + codes[l] + " R=" + codes[r];
      // For example, Z after R is A because the zoom is non-uniform, and F after F is S.
      EXPECT_EQ(codes.find(table[l][r]), std::size_t(P.form())) << what;
      EXPECT_TRUE(form_describes(P)) << what;

      // The matrix is the product of the matrices (up to the homogeneous scale of w).
      const vnl_matrix<double> full = product(L.matrix(), R.matrix());
      // The tolerance covers the rounding of the products and the rescaling of the matrix by w.
      expect_matrix_near(P.matrix(), full, 1e-12, what);

      // R is applied first.
      const vgl_point_2d<double> q = P(3.5, -1.25), s = L(R(3.5, -1.25));
      EXPECT_NEAR(s.x(), q.x(), 1e-10) << what;
      EXPECT_NEAR(s.y(), q.y(), 1e-10) << what;
    }
}

TEST(fenk_transform_2d, composition_with_a_zoom)
{
  // A zoom keeps a similarity only when it zooms both axes alike.
  struct Case
  {
    T2::Form other;
    bool uniform;
    T2::Form expected;
  };
  // A uniform zoom turns a rigid body into a similarity; a uniform zoom with a reflection becomes
  // Affine.
  const Case cases[] = {
      {T2::RigidBody, true, T2::Similarity},  {T2::RigidBody, false, T2::Affine},
      {T2::Similarity, true, T2::Similarity}, {T2::Similarity, false, T2::Affine},
      {T2::Reflection, true, T2::Affine},
  };
  for (const Case& c : cases)
  {
    const T2 Z = example(T2::ZoomOnly, c.uniform), O = example(c.other);
    // Both orders of composition are checked, and each must give the expected form.
    for (const T2& P : {Z * O, O * Z})
    {
      EXPECT_EQ(c.expected, P.form()) << c.other << " uniform " << c.uniform;
      EXPECT_TRUE(form_describes(P));
    }
  }
}

TEST(fenk_transform_2d, composition_keeps_translation_and_rigidity)
{
  T2 a, b;
  a.set_translation(1, 2);
  b.set_translation(-1, -2);
  const T2 c = a * b;
  EXPECT_EQ(T2::Translation, c.form()); // stays Translation though the sum is zero
  EXPECT_EQ(vgl_point_2d<double>(4, 5), c(4, 5));

  // Many small rotations stay an exact rotation.
  T2 r, step;
  // 1000 steps of 0.01 give an angle of 10 radians. The checks below require the determinant to
  // stay 1 to 1e-14 and M(0,0) to match cos 10 ≈ -0.839.
  step.set_rigid_body(0.01, 0.1, 0);
  for (int i = 0; i < 1000; ++i) r = step * r;
  EXPECT_EQ(T2::RigidBody, r.form());
  const vnl_matrix<double> M = r.matrix();
  EXPECT_NEAR(1.0, M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0), 1e-14);
  EXPECT_NEAR(std::cos(10.0), M(0, 0), 1e-12);
}

TEST(fenk_transform_2d, composition_with_identity_returns_the_other_operand)
{
  const T2 I;
  for (T2::Form f : all_forms)
  {
    const T2 t = example(f);
    // Composing with the identity must keep the other operand's form and matrix exactly, not
    // reduce or rebuild them.
    const T2 a = I * t, b = t * I;
    EXPECT_EQ(f, a.form());
    EXPECT_EQ(f, b.form());
    EXPECT_TRUE(a == t);
    EXPECT_TRUE(b == t);
  }
}

// ---------------------------------------------------------------------------
// Inverse

TEST(fenk_transform_2d, inverse_of_every_form)
{
  vnl_matrix<double> I(3, 3, 0.0);
  I(0, 0) = I(1, 1) = I(2, 2) = 1;
  for (T2::Form f : all_forms)
  {
    const T2 t = example(f);
    // The inverse keeps the form of the transform, and the two matrices must multiply to the
    // identity in both orders.
    const T2 inv = t.inverse();
    EXPECT_EQ(f, inv.form());
    expect_matrix_near(product(t.matrix(), inv.matrix()), I, 1e-12, "T * inverse");
    expect_matrix_near(product(inv.matrix(), t.matrix()), I, 1e-12, "inverse * T");
    const vgl_point_2d<double> p = inv(t(2.5, -4));
    EXPECT_NEAR(2.5, p.x(), 1e-12) << f;
    EXPECT_NEAR(-4, p.y(), 1e-12) << f;
    // The inverse of the inverse is the matrix itself, exactly.
    EXPECT_TRUE(inv.inverse() == t) << f;
    EXPECT_TRUE(t.inverse() == inv) << f; // cached value is stable
  }
}

TEST(fenk_transform_2d, inverse_is_recomputed_after_a_change)
{
  T2 t;
  // The zoom (2, 4) with shift (1, 1) has an inverse that maps (1, 1) to ((1 - 1) / 2, (1 - 1) /
  // 4) = (0, 0).
  t.set_zoom_only(2, 4, 1, 1);
  EXPECT_EQ(vgl_point_2d<double>(0, 0), t.inverse()(1, 1));
  t.set_zoom_only(4, 2, 0, 0);
  // If the cached inverse of the previous zoom were kept, this would still give (0, 0).
  EXPECT_EQ(vgl_point_2d<double>(0.25, 0.5), t.inverse()(1, 1));
  T2 u = t; // the copy carries the cache of the matrix it copies
  EXPECT_EQ(vgl_point_2d<double>(0.25, 0.5), u.inverse()(1, 1));
  vnl_vector<double> p(4);
  p[0] = 1; p[1] = 1; p[2] = 3; p[3] = 3;
  // The parameters set factors (1, 1) and shift (3, 3). The inverse then maps (1, 1) to (1 - 3, 1
  // - 3) = (-2, -2), which shows the copied cache was dropped.
  u.set(p, T2::ZoomOnly);
  EXPECT_EQ(vgl_point_2d<double>(-2, -2), u.inverse()(1, 1));
}

TEST(fenk_transform_2d, reflection_is_its_own_inverse)
{
  const T2 t = example(T2::Reflection);
  const vnl_matrix<double> A = t.matrix(), B = t.inverse().matrix();
  expect_matrix_near(A, B, 1e-12, "reflection inverse");
}

TEST(fenk_transform_2d_death, reflection_needs_two_distinct_points)
{
  T2 t;
  EXPECT_DEATH(t.set_reflection(vgl_point_2d<double>(1, 2), vgl_point_2d<double>(1, 2)),
               "fenk_transform_2d::set_reflection\\(\\) The two points must differ: \\(1,2\\)");
}

TEST(fenk_transform_2d_death, singular_transforms_have_no_inverse)
{
  vnl_matrix<double> M(2, 3, 0.0);
  // The rows (1, 2) and (2, 4) give a determinant of 1 * 4 - 2 * 2 = 0. The matrix is accepted,
  // and the failure comes only when the inverse is asked for.
  M(0, 0) = 1; M(0, 1) = 2; M(1, 0) = 2; M(1, 1) = 4; // det 0: accepted
  T2 t;
  t.affine(M);
  EXPECT_EQ(T2::Affine, t.form());
  EXPECT_DEATH(t.inverse(), "fenk_transform_2d::calcInverse\\(\\) : No inverse exists for this affine transform "
                            "\\(det==0\\)");
  // An all-ones 3x3 matrix has rank 1, so it has no inverse.
  vnl_matrix<double> P(3, 3, 1.0);
  T2 p;
  p.projective(P);
  EXPECT_DEATH(p.inverse(), "fenk_transform_2d::calcInverse\\(\\) : No inverse exists");
}

// ---------------------------------------------------------------------------
// Printing

TEST(fenk_transform_2d, print_every_form)
{
  struct Case
  {
    T2 t;
    const char* text;
  };
  std::vector<Case> cases;
  T2 t;
  cases.push_back({t, "Form: Identity"});
  t.set_translation(1.5, -2);
  cases.push_back({t, "Form: Translation (1.5,-2)"});
  t.set_zoom_only(2, 3, 1, -1);
  cases.push_back({t, "Form: ZoomOnly\n  scale factor = (2,3)\n  translation = (1,-1)"});
  t.set_rigid_body(0.5, 1, 2);
  cases.push_back({t, "Form: RigidBody\n  angle = 0.5\n  translation = (1,2)"});
  t.set_similarity(2, 0.5, 1, 2);
  // Similarity prints on one line in braces, while the other forms print one field per indented
  // line.
  cases.push_back({t, "Form: Similarity { s= 2 A= 0.5 t= (1,2 ) }"});
  t.set_affine(vgl_point_2d<double>(5, 6), vgl_vector_2d<double>(1, 3), vgl_vector_2d<double>(2, 4));
  cases.push_back({t, "Form: Affine\n  1 2\n  3 4\n  translation = (5,6)"});
  t.set(vec({1, 2, 5, 6}), T2::Reflection);
  // Parameters (1, 2, 5, 6) give the block [1 2; 2 -1], as the reflection shape requires, with
  // translation (5, 6).
  cases.push_back({t, "Form: Reflection\n  1 2\n  2 -1\n  translation = (5,6)"});
  t.set(vec({1, 2, 3, 4, 5, 6, 7, 8, 9}), T2::Projective);
  cases.push_back({t, "Form: Projective\n  1 2 3\n  4 5 6\n  7 8 9"});
  for (const Case& c : cases)
  {
    std::ostringstream os;
    c.t.print(os);
    EXPECT_EQ(c.text, os.str());
  }
}

TEST(fenk_transform_2d, stream_operator_and_summary_indent)
{
  T2 t;
  t.set_zoom_only(2, 3, 1, -1);
  std::ostringstream os;
  os << t;
  // The stream operator adds a line with the class name and indents the printed form by two more
  // spaces.
  EXPECT_EQ("fenk_transform_2d:\n  Form: ZoomOnly\n    scale factor = (2,3)\n    translation = (1,-1)", os.str());
  std::ostringstream os2;
  // The summary is indented by one level, and the level is restored once the summary is written.
  vsl_print_summary(os2, T2());
  EXPECT_EQ("  Form: Identity", os2.str());
  // The indentation is back where it was.
  os2 << vsl_indent();
  EXPECT_EQ("  Form: Identity", os2.str());
}

// ---------------------------------------------------------------------------
// Binary record

TEST(fenk_transform_2d, record_bytes_by_hand)
{
  T2 t;
  t.set_zoom_only(2, 3, 1, -1);
  // version 1, form 2, then xx xy xt yx yy yt tx ty tt as little-endian doubles
  const std::string zero = fenk_bytes({0, 0, 0, 0, 0, 0, 0, 0});
  const std::string expected = fenk_bytes({0x81, 0x82}) + fenk_bytes({0, 0, 0, 0, 0, 0, 0, 0x40}) + zero +
                               fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}) + zero +
                               fenk_bytes({0, 0, 0, 0, 0, 0, 0x08, 0x40}) +
                               fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0xBF}) + zero + zero +
                               fenk_bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  // fenk_hex compares the bytes in readable form, so a failure shows where they differ.
  const std::string written = fenk_record_bytes([&](vsl_b_ostream& bfs) { vsl_b_write(bfs, t); });
  EXPECT_EQ(fenk_hex(expected), fenk_hex(written));

  fenk_record_reader rd(expected);
  T2 u;
  vsl_b_read(rd.bfs(), u);
  // The reader must consume the whole record and leave the stream good.
  EXPECT_TRUE(!!rd.bfs());
  EXPECT_TRUE(rd.at_end());
  EXPECT_EQ(T2::ZoomOnly, u.form());
  EXPECT_TRUE(u == t);
}

TEST(fenk_transform_2d, record_round_trip_of_every_form)
{
  for (T2::Form f : all_forms)
  {
    const T2 t = example(f);
    const std::string bytes = fenk_record_bytes([&](vsl_b_ostream& bfs) { t.b_write(bfs); });
    // Each record is a 2-byte header followed by 9 doubles of 8 bytes, 74 bytes in all, whatever
    // the form.
    EXPECT_EQ(2u + 9 * 8, bytes.size());
    fenk_record_reader rd(bytes);
    T2 u;
    u.set_translation(9, 9);
    u.inverse(); // a cache that must not survive the read
    u.b_read(rd.bfs());
    ASSERT_TRUE(!!rd.bfs());
    EXPECT_EQ(f, u.form());
    EXPECT_TRUE(u == t);
    // The inverse must come from the matrix that was read, not from the translation (9, 9).
    EXPECT_TRUE(u.inverse() == t.inverse()) << f;
  }
}

TEST(fenk_transform_2d, bad_records_leave_the_transform_unchanged)
{
  // 72 zero bytes, as many as the nine doubles of a full record.
  const std::string tail = std::string(9 * 8, '\0');
  struct Case
  {
    const char* what;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"version 2", fenk_bytes({0x82, 0x82}) + tail, "Unknown version number 2"},
      {"form 8", fenk_bytes({0x81, 0x88}) + tail, "Unknown form code 8"},
      {"form -1", fenk_bytes({0x81, 0xFF}) + tail, "Unknown form code -1"},
      {"truncated", fenk_bytes({0x81, 0x82, 0, 0, 0}), ""},
  };
  for (const Case& c : cases)
  {
    T2 t;
    t.set_similarity(2, 0.5, 1, 2);
    const T2 before = t;
    fenk_record_reader rd(c.bytes);
    // The error text goes to stderr, so it is captured to check its wording.
    testing::internal::CaptureStderr();
    t.b_read(rd.bfs());
    const std::string err = testing::internal::GetCapturedStderr();
    // Every bad record must leave the stream failed.
    EXPECT_TRUE(!rd.bfs()) << c.what;
    EXPECT_TRUE(t == before) << c.what;
    EXPECT_EQ(T2::Similarity, t.form()) << c.what;
    if (*c.message)
    {
      EXPECT_NE(std::string::npos, err.find("I/O ERROR: fenk_transform_2d::b_read(vsl_b_istream&)\n")) << c.what;
      // The detail line is indented by eleven spaces under the header line.
      EXPECT_NE(std::string::npos, err.find(std::string("           ") + c.message)) << c.what;
    }
  }
}

TEST(fenk_transform_2d, read_on_a_failed_stream_reads_nothing)
{
  fenk_record_reader rd(fenk_bytes({0x81, 0x80}) + std::string(72, '\0'));
  // The stream is failed before the read, so b_read must not consume anything or change the
  // transform.
  rd.bfs().is().setstate(std::ios::failbit);
  T2 t;
  t.set_translation(1, 2);
  t.b_read(rd.bfs());
  EXPECT_EQ(T2::Translation, t.form());
  rd.bfs().is().clear();
  // Once the state is cleared, the first byte of the record is still the next one, which shows
  // that nothing was consumed.
  EXPECT_EQ(0x81, rd.bfs().is().get());
}
