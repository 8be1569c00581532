// Vectors, matrices, references, fixed-size and diagonal forms, small inverses and rounding.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>

#include <vnl/vnl_det.h>
#include <vnl/vnl_diag_matrix.h>
#include <vnl/vnl_inverse.h>
#include <vnl/vnl_math.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_matrix_fixed.h>
#include <vnl/vnl_matrix_ref.h>
#include <vnl/vnl_transpose.h>
#include <vnl/vnl_vector.h>
#include <vnl/vnl_vector_fixed.h>
#include <vnl/vnl_vector_ref.h>
#include <vxl_config.h>

namespace
{
template <class V>
std::string printed(const V& v)
{
  std::ostringstream s;
  s << v;
  return s.str();
}

// Straightforward product used to check both the inline and the optimised paths.
template <class T>
vnl_matrix<T> naive_product(const vnl_matrix<T>& A, const vnl_matrix<T>& B)
{
  vnl_matrix<T> C(A.rows(), B.cols());
  for (unsigned i = 0; i < A.rows(); ++i)
    for (unsigned j = 0; j < B.cols(); ++j)
    {
      double s = 0;
      for (unsigned k = 0; k < A.cols(); ++k)
        s += double(A(i, k)) * double(B(k, j));
      C(i, j) = T(s);
    }
  return C;
}

template <class T>
vnl_matrix<T> patterned(unsigned r, unsigned c, int seed)
{
  vnl_matrix<T> m(r, c);
  for (unsigned i = 0; i < r; ++i)
    for (unsigned j = 0; j < c; ++j)
      m(i, j) = T(((i * 7 + j * 13 + unsigned(seed)) % 17) - 8) / T(4);
  return m;
}
} // namespace

// A sized vector starts at zero, and set_size to a different length throws away the old contents,
// so the 3.0 fill does not survive the growth to six. The (3, 7) constructor fills three copies of
// 7, giving a sum of 21.
TEST(vnl_vector, new_and_resized_vectors_are_zero)
{
  vnl_vector<double> v(4);
  for (double x : v)
    EXPECT_EQ(x, 0.0);
  v.fill(3.0);
  v.set_size(6);
  for (double x : v)
    EXPECT_EQ(x, 0.0);
  EXPECT_EQ(vnl_vector<int>(3, 7).sum(), 21);
}

TEST(vnl_vector, set_size_keeps_storage_and_values_when_size_unchanged)
{
  vnl_vector<double> v{1.0, 2.0, 3.0};
  // The pointer is saved so the test can show that set_size with an unchanged length keeps the
  // same buffer instead of reallocating.
  const double* before = v.data_block();
  v.set_size(3);
  EXPECT_EQ(v.data_block(), before);
  EXPECT_EQ(v, (vnl_vector<double>{1.0, 2.0, 3.0}));
  // Copy assignment of an equal size reuses the storage too.
  const vnl_vector<double> other{4.0, 5.0, 6.0};
  // The values are copied into the existing buffer, so v[2] reads 6 through the old storage.
  v = other;
  EXPECT_EQ(v.data_block(), before);
  EXPECT_EQ(v[2], 6.0);
}

TEST(vnl_vector, ref_writes_through_to_foreign_memory_and_never_reallocates)
{
  double buf[3] = {1, 2, 3};
  // The reference wraps buf without copying it, so every in-place operation below lands in buf
  // itself.
  vnl_vector_ref<double> r(3, buf);
  EXPECT_EQ(r.data_block(), buf);
  r *= 2.0;
  EXPECT_EQ(buf[2], 6.0);
  // Assigning a vector of equal length copies element by element into buf; the data pointer is not
  // replaced.
  r = vnl_vector<double>{7, 8, 9};
  EXPECT_EQ(r.data_block(), buf);
  EXPECT_EQ(buf[0], 7.0);
  // set_size is allowed on a reference only when the length stays the same; any other length
  // aborts, as the death test below shows.
  r.set_size(3);
  EXPECT_EQ(r.data_block(), buf);
  {
    vnl_vector_ref<double> copy(r); // refers to the same memory; its destructor frees nothing
    copy[1] = -1.0;
  }
  EXPECT_EQ(buf[1], -1.0);
  // A moved-from reference keeps its memory; the target gets a copy.
  vnl_vector<double> owner(std::move(r));
  // The move constructor gives owner a fresh buffer, so moving out of a reference acts as a copy
  // and leaves r pointing at buf.
  EXPECT_NE(owner.data_block(), buf);
  EXPECT_EQ(r.data_block(), buf);
}

TEST(vnl_vector_death, ref_size_change_aborts)
{
  double buf[3] = {1, 2, 3};
  vnl_vector_ref<double> r(3, buf);
  // Each EXPECT_DEATH runs its statement in a child process and matches the text of the abort
  // message against the given pattern.
  EXPECT_DEATH(r.set_size(4), "cannot change the size");
  EXPECT_DEATH(r = vnl_vector<double>(2), "cannot change the size");
}

TEST(vnl_vector, arithmetic_and_reductions)
{
  // The inputs are small integers, so every result below is exact in double and plain EXPECT_EQ
  // needs no tolerance.
  const vnl_vector<double> a{1, -2, 3};
  const vnl_vector<double> b{4, 5, -6};
  EXPECT_EQ(a + b, (vnl_vector<double>{5, 3, -3}));
  EXPECT_EQ(a - b, (vnl_vector<double>{-3, -7, 9}));
  EXPECT_EQ(a * 2.0, (vnl_vector<double>{2, -4, 6}));
  EXPECT_EQ(2.0 * a, (vnl_vector<double>{2, -4, 6}));
  EXPECT_EQ(a / 2.0, (vnl_vector<double>{0.5, -1, 1.5}));
  EXPECT_EQ(-a, (vnl_vector<double>{-1, 2, -3}));
  // A scalar minus a vector subtracts each element from the scalar: 1-1=0, 1-(-2)=3, 1-3=-2.
  EXPECT_EQ(1.0 - a, (vnl_vector<double>{0, 3, -2}));
  EXPECT_EQ(dot_product(a, b), 4 - 10 - 18);
  EXPECT_EQ(element_product(a, b), (vnl_vector<double>{4, -10, -18}));
  EXPECT_EQ(element_quotient(b, a), (vnl_vector<double>{4, -2.5, -2}));
  // The sum of squared differences is (1-4)^2 + (-2-5)^2 + (3+6)^2 = 9 + 49 + 81.
  EXPECT_EQ(vnl_vector_ssd(a, b), 9 + 49 + 81);
  // Cross product traced: (-2*-6 - 3*5, 3*4 - 1*-6, 1*5 - (-2)*4) = (-3, 18, 13).
  EXPECT_EQ(cross_3d(a, b), (vnl_vector<double>{-3, 18, 13}));
  EXPECT_EQ(a.squared_magnitude(), 14.0);
  EXPECT_DOUBLE_EQ(a.magnitude(), std::sqrt(14.0));
  EXPECT_DOUBLE_EQ(a.two_norm(), std::sqrt(14.0));
  // one_norm adds the magnitudes 1+2+3, and inf_norm takes the largest magnitude, 3.
  EXPECT_EQ(a.one_norm(), 6.0);
  EXPECT_EQ(a.inf_norm(), 3.0);
  EXPECT_EQ(a.sum(), 2.0);
  EXPECT_DOUBLE_EQ(a.mean(), 2.0 / 3.0);
  EXPECT_EQ(a.min_value(), -2.0);
  EXPECT_EQ(a.max_value(), 3.0);
  EXPECT_EQ(a.arg_min(), 1u);
  EXPECT_EQ(a.arg_max(), 2u);
  // inf_norm uses magnitudes, so -4 beats 2 even though it is the smaller signed value.
  EXPECT_EQ(vnl_vector<int>({-4, 2}).inf_norm(), 4u);
  // The outer product is 3x2 with op(i, j) = a[i] * b[j], so op(2, 1) = 3 * 10.
  const vnl_matrix<double> op = outer_product(a, vnl_vector<double>{1, 10});
  EXPECT_EQ(op.rows(), 3u);
  EXPECT_EQ(op(2, 1), 30.0);
}

TEST(vnl_vector, normalize_extract_update_roll_flip)
{
  vnl_vector<double> v{3, 4};
  // (3, 4) has magnitude 5, so normalize divides in place to give 0.6 and 0.8.
  v.normalize();
  EXPECT_DOUBLE_EQ(v[0], 0.6);
  EXPECT_DOUBLE_EQ(v[1], 0.8);
  vnl_vector<double> z(3);
  z.normalize(); // a zero vector stays zero (no NaN)
  EXPECT_TRUE(z.is_zero());
  EXPECT_TRUE(z.is_finite());

  vnl_vector<int> w{1, 2, 3, 4, 5};
  // extract takes a length and then a start index, so (2, 3) copies the two elements from index 3
  // onward.
  EXPECT_EQ(w.extract(2, 3), (vnl_vector<int>{4, 5}));
  // update overwrites elements starting at index 1 with the given vector; the length stays five.
  w.update(vnl_vector<int>{9, 9}, 1);
  EXPECT_EQ(w, (vnl_vector<int>{1, 9, 9, 4, 5}));
  // roll returns a rotated copy and leaves w alone, which is why roll(-1) below works on the same
  // {1, 9, 9, 4, 5}.
  EXPECT_EQ(w.roll(1), (vnl_vector<int>{5, 1, 9, 9, 4}));
  EXPECT_EQ(w.roll(-1), (vnl_vector<int>{9, 9, 4, 5, 1}));
  // Unlike roll, flip reverses the vector in place.
  w.flip();
  EXPECT_EQ(w, (vnl_vector<int>{5, 4, 9, 9, 1}));

  vnl_vector<double> bad{1.0, std::numeric_limits<double>::quiet_NaN()};
  EXPECT_FALSE(bad.is_finite());
  EXPECT_TRUE(bad.has_nans());
}

TEST(vnl_vector_death, misuse_aborts)
{
  vnl_vector<double> a(3), b(4);
  EXPECT_DEATH(a += b, "different lengths");
  EXPECT_DEATH(dot_product(a, b), "different lengths");
  EXPECT_DEATH(a.get(3), "out of range");
  EXPECT_DEATH(a.put(5, 1.0), "out of range");
  // extract(2, 2) on a length-3 vector would need indices 2 and 3, and update of a length-4 vector
  // at 0 would run past the end; both abort.
  EXPECT_DEATH(a.extract(2, 2), "vnl_vector<T>::extract");
  EXPECT_DEATH(a.update(b, 0), "vnl_vector<T>::update");
}

TEST(vnl_matrix, row_major_contiguous_layout)
{
  vnl_matrix<double> m(2, 3);
  for (unsigned i = 0; i < 6; ++i)
    m.data_block()[i] = i + 1;
  EXPECT_EQ(m(0, 2), 3.0);
  EXPECT_EQ(m(1, 0), 4.0);
  EXPECT_EQ(m[1][2], 6.0);
  EXPECT_EQ(m.get_row(1), (vnl_vector<double>{4, 5, 6}));
  EXPECT_EQ(m.get_column(1), (vnl_vector<double>{2, 5}));
  const vnl_matrix<double> t = m.transpose();
  EXPECT_EQ(t.rows(), 3u);
  EXPECT_EQ(t(2, 1), 6.0);
  vnl_matrix<double> sq(3, 3, 0.0);
  sq.set_identity();
  EXPECT_TRUE(sq.is_identity());
  // set_row and set_column return the matrix, so calls chain; set_column with a scalar then
  // overwrites the 3 that set_row put at (0, 2).
  sq.set_row(0, vnl_vector<double>{1, 2, 3}).set_column(2, 7.0);
  EXPECT_EQ(sq.get_row(0), (vnl_vector<double>{1, 2, 7}));
  EXPECT_EQ(sq.get_diagonal(), (vnl_vector<double>{1, 1, 7}));
  // The extract arguments are rows, cols, top row, left column, so this 1x2 block starting at (1,
  // 1) holds {5, 6}.
  EXPECT_EQ(m.extract(1, 2, 1, 1), vnl_matrix<double>(vnl_vector<double>{5, 6}.data_block(), 1, 2));
  vnl_matrix<double> big(3, 5, 0.0);
  // update places m with its top-left corner at (1, 2), so big(1, 2) = m(0, 0) = 1 and big(2, 3) =
  // m(1, 1) = 5; the rest stays zero, so the sum is 1+...+6 = 21.
  big.update(m, 1, 2);
  EXPECT_EQ(big(2, 3), 5.0);
  EXPECT_EQ(big(1, 2), 1.0);
  EXPECT_EQ(big.sum(), 21.0);
  EXPECT_EQ(m.max_value(), 6.0);
  // arg_max is an index into the row-major block, and 6 is at position 5.
  EXPECT_EQ(m.arg_max(), 5u);
  // Frobenius norm is sqrt(1+4+9+16+25+36). The inf norm is the largest row sum of magnitudes,
  // 4+5+6 = 15, and the one norm is the largest column sum, 3+6 = 9.
  EXPECT_DOUBLE_EQ(m.frobenius_norm(), std::sqrt(91.0));
  EXPECT_EQ(m.operator_inf_norm(), 15.0);
  EXPECT_EQ(m.operator_one_norm(), 9.0);
}

TEST(vnl_matrix, set_size_keeps_storage_when_unchanged_and_zeroes_otherwise)
{
  vnl_matrix<double> m(2, 2, 5.0);
  const double* p = m.data_block();
  m.set_size(2, 2);
  EXPECT_EQ(m.data_block(), p);
  EXPECT_EQ(m(1, 1), 5.0);
  m.set_size(4, 1); // same count, new shape: contents reset
  EXPECT_EQ(m.rows(), 4u);
  EXPECT_TRUE(m.is_zero());
  // A size change that alters the element count also zeroes every entry.
  m.set_size(3, 5);
  EXPECT_EQ(m.size(), 15u);
  EXPECT_TRUE(m.is_zero());
}

TEST(vnl_matrix, ref_wraps_foreign_memory)
{
  float buf[6] = {1, 2, 3, 4, 5, 6};
  // The reference reads buf row-major, so (1, 0) is buf[3].
  vnl_matrix_ref<float> r(2, 3, buf);
  EXPECT_EQ(r(1, 0), 4.0f);
  r.set_size(2, 3);
  EXPECT_EQ(r.data_block(), buf);
  // Assigning a same-shaped matrix copies into buf, which is why buf[5] changes.
  r = vnl_matrix<float>(2, 3, 1.0f);
  EXPECT_EQ(buf[5], 1.0f);
  // A 3x2 shape has the same six elements and still aborts, so a reference refuses any change of
  // shape, not only a change of element count.
  EXPECT_DEATH(r.set_size(3, 2), "cannot change the size");
}

// Products across the inline/optimised threshold, for non-square shapes, in double and float.
TEST(vnl_matrix, products_match_naive_evaluation_at_all_sizes)
{
  // Each triple is A's rows, the shared inner dimension and B's columns. The set includes 1x1,
  // single-row and single-column cases as well as large sizes.
  const unsigned shapes[][3] = {{1, 1, 1}, {2, 3, 4}, {5, 1, 7}, {17, 23, 9}, {40, 33, 21}, {64, 64, 64}};
  for (const auto& s : shapes)
  {
    const vnl_matrix<double> A = patterned<double>(s[0], s[1], 1);
    const vnl_matrix<double> B = patterned<double>(s[1], s[2], 2);
    const vnl_matrix<double> C = A * B;
    const vnl_matrix<double> N = naive_product(A, B);
    // The streamed shape after the assertion names the failing triple in the test output.
    EXPECT_LT((C - N).array_inf_norm(), 1e-12) << s[0] << 'x' << s[1] << 'x' << s[2];

    const vnl_vector<double> x = B.get_column(0);
    // A times the first column of B must equal the first column of the full product.
    const vnl_vector<double> y = A * x;
    EXPECT_LT((y - N.get_column(0)).inf_norm(), 1e-12);
    const vnl_vector<double> u = A.get_column(0);
    // A vector on the left, u * A, must equal A^T * u, which is computed through an explicitly
    // transposed copy.
    EXPECT_LT((u * A - A.transpose() * u).inf_norm(), 1e-12);
    // Products through the vnl_transpose wrapper are checked against the same products with an
    // explicit transpose, in every position used here.
    EXPECT_LT((vnl_transpose(A) * u - A.transpose() * u).inf_norm(), 1e-12);
    EXPECT_LT((vnl_transpose(A) * A - A.transpose() * A).array_inf_norm(), 1e-12);
    EXPECT_LT((A * vnl_transpose(A) - A * A.transpose()).array_inf_norm(), 1e-12);

    const vnl_matrix<float> Af = patterned<float>(s[0], s[1], 3);
    const vnl_matrix<float> Bf = patterned<float>(s[1], s[2], 4);
    // naive_product sums in double and rounds once, while the float product need not, so the float
    // check uses a much looser tolerance.
    EXPECT_LT((Af * Bf - naive_product(Af, Bf)).array_inf_norm(), 1e-3f);
  }
  // Integer matrices use the inline loops.
  const vnl_matrix<int> Ai(2, 2, 3);
  // A 2x2 of all 3s squared has entries 3*3 + 3*3 = 18.
  EXPECT_EQ((Ai * Ai)(1, 0), 18);
}

TEST(vnl_matrix_death, misuse_aborts)
{
  vnl_matrix<double> a(2, 3), b(2, 2);
  vnl_vector<double> v(2);
  // 2x3 times 2x3 has inner sizes 3 and 2, and 2x3 plus 2x2 differ in shape; both abort.
  EXPECT_DEATH(a * a, "do not match");
  EXPECT_DEATH(a + b, "do not match");
  EXPECT_DEATH(a * v, "do not match");
  // Valid rows are 0..1 and valid columns 0..2, so row 2 and column 3 are each one past the end.
  EXPECT_DEATH(a.get(2, 0), "row 2 out of range");
  EXPECT_DEATH(a.put(0, 3, 1.0), "column 3 out of range");
  // Taking two rows from row 1 needs row 2, which does not exist.
  EXPECT_DEATH(a.extract(2, 2, 1, 0), "extract");
  EXPECT_DEATH(a.get_row(2), "row 2");
}

TEST(vnl_print, formats)
{
  vnl_matrix<double> m(2, 2);
  m(0, 0) = 1;
  m(0, 1) = 2.5;
  m(1, 0) = -3;
  m(1, 1) = 1.0 / 3.0;
  vnl_matrix_fixed<double, 2, 2> mf(m);
  vnl_vector<vxl_byte> bytes{65, 200};
  // Each output is captured when the table is built and compared in the loop, so one mismatch does
  // not hide the others.
  const struct
  {
    std::string got, want;
  } cases[] = {
      {printed(vnl_vector<double>{1, 2.5, -3}), "1 2.5 -3"},
      {printed(vnl_vector<double>()), ""},
      {printed(m), "1 2.5 \n-3 0.333333 \n"},
      {printed(vnl_matrix<double>()), ""},
      {printed(mf), "1 2.5\n-3 0.333333\n"},
      {printed(vnl_double_3(1, 2, 3)), "1 2 3"},
      {printed(vnl_diag_matrix<double>(vnl_vector<double>{1, 2})), "diag([ 1 2 ])"},
      {printed(bytes), "65 200"},
  };
  // Dynamic matrix rows end with a blank before the newline and fixed ones do not; empty vectors
  // and matrices print nothing; 1/3 prints with the stream's default six significant digits;
  // vxl_byte prints as numbers, not characters.
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want);
}

TEST(vnl_read, text_input)
{
  std::istringstream s1("1 2 3\n4 5");
  vnl_vector<double> v;
  s1 >> v; // empty: reads everything
  // Values are read across line breaks until the stream ends.
  EXPECT_EQ(v, (vnl_vector<double>{1, 2, 3, 4, 5}));
  std::istringstream s2("7 8 9");
  vnl_vector<int> w(2);
  s2 >> w; // sized: reads size() values
  EXPECT_EQ(w, (vnl_vector<int>{7, 8}));
  std::istringstream s3("\n1 2 3\n4 5 6\n");
  vnl_matrix<double> m;
  // The shape comes from the line layout: the leading blank line is skipped, and two lines of
  // three values give 2x3.
  s3 >> m;
  ASSERT_EQ(m.rows(), 2u);
  ASSERT_EQ(m.cols(), 3u);
  EXPECT_EQ(m(1, 2), 6.0);
  std::istringstream s4("1 2\n3");
  vnl_matrix<double> ragged;
  // Rows of unequal length make read_ascii return false and leave the matrix empty.
  EXPECT_FALSE(ragged.read_ascii(s4));
  EXPECT_TRUE(ragged.empty());
}

TEST(vnl_read, the_stream_keeps_its_own_exception_mask_and_device_errors)
{
  // Text read with the caller's mask asking for failures: the failure is thrown as before, and the
  // mask is the caller's afterwards.
  std::istringstream s1("1 2 x");
  // With failbit in the mask, the unparsable "x" makes the read throw; afterwards the mask must be
  // exactly what the caller set.
  s1.exceptions(std::ios::failbit);
  vnl_vector<double> v(3);
  EXPECT_THROW(v.read_ascii(s1), std::ios_base::failure);
  EXPECT_EQ(s1.exceptions(), std::ios::failbit);
  // A device error underneath (a folder opened as a file) is the bad state, with no exception.
  std::ifstream dir(ORVANE_TEST_DATA_DIR);
  // The test stops here if the directory cannot be opened, since the rest depends on it.
  ASSERT_TRUE(dir.is_open());
  vnl_vector<double> w;
  // read_ascii reports the device error through badbit only and leaves the mask at goodbit.
  EXPECT_NO_THROW(w.read_ascii(dir));
  EXPECT_TRUE(dir.bad());
  EXPECT_EQ(dir.exceptions(), std::ios::goodbit);
  vnl_double_3 f(1, 2, 3);
  std::istringstream s2("4 5 6");
  // A fixed vector reads exactly its three values through operator>>.
  s2 >> f;
  EXPECT_EQ(f, vnl_double_3(4, 5, 6));
  EXPECT_EQ(s2.exceptions(), std::ios::goodbit);

  // A device that fails for want of memory, as std::filebuf reports it (a std::ios_base::failure with
  // the system's ENOMEM): std::bad_alloc, and the mask is the caller's afterwards.
  struct out_of_memory_device : std::streambuf
  {
    std::string data = "1 2 3";
    // The whole string is placed in the get area, so "1 2 3" can be read; underflow is called only
    // when the reader wants more, which happens because an empty vector reads to the end.
    out_of_memory_device() { setg(&data[0], &data[0], &data[0] + data.size()); }
    int_type underflow() override
    {
      throw std::ios_base::failure("read error", std::error_code(ENOMEM, std::generic_category()));
    }
  } device;
  std::istream s3(&device);
  vnl_vector<double> u;
  // The ENOMEM failure must come out as std::bad_alloc, and the stream's mask must still be
  // goodbit.
  EXPECT_THROW(u.read_ascii(s3), std::bad_alloc);
  EXPECT_EQ(s3.exceptions(), std::ios::goodbit);
}

TEST(vnl_fixed, fixed_forms_interoperate_with_dynamic_ones)
{
  vnl_double_3 a(1, 2, 3);
  const vnl_vector<double>& as_dyn = a; // through a reference to the fixed vector's own storage
  EXPECT_EQ(as_dyn.size(), 3u);
  EXPECT_EQ(dot_product(as_dyn, vnl_vector<double>{1, 1, 1}), 6.0);
  // as_vector produces a dynamic vector with the same values.
  EXPECT_EQ(a.as_vector(), (vnl_vector<double>{1, 2, 3}));
  vnl_double_3x3 R;
  R.set_identity();
  R(0, 1) = 2;
  // R is the identity plus 2 at (0, 1). So R*a = (1 + 2*2, 2, 3) = (5, 2, 3), and a*R sums down
  // the columns: (1, 2*1 + 2*1... wait written as 1*2 + 2*1, 3) = (1, 4, 3).
  EXPECT_EQ(R * a, vnl_double_3(5, 2, 3));
  EXPECT_EQ(a * R, vnl_double_3(1, 4, 3));
  // (R*R)(0, 1) = 1*2 + 2*1 = 4.
  EXPECT_EQ((R * R)(0, 1), 4.0);
  // A fixed matrix times a dynamic vector gives a dynamic vector: (1 + 2, 1, 1).
  EXPECT_EQ(R * vnl_vector<double>({1, 1, 1}), (vnl_vector<double>{3, 1, 1}));
  EXPECT_EQ(R.transpose()(1, 0), 2.0);
  EXPECT_EQ(R.get_row(0), vnl_double_3(1, 2, 0));
  EXPECT_EQ(cross_3d(vnl_double_3(1, 0, 0), vnl_double_3(0, 1, 0)), vnl_double_3(0, 0, 1));
  vnl_matrix_fixed<double, 2, 3> f(vnl_matrix<double>(2, 3, 4.0));
  EXPECT_EQ(f.as_matrix(), vnl_matrix<double>(2, 3, 4.0));
  // Building a fixed vector or matrix from a dynamic one of the wrong size aborts.
  EXPECT_DEATH((vnl_double_2(vnl_vector<double>(3))), "different lengths");
  EXPECT_DEATH((vnl_double_2x2(vnl_matrix<double>(2, 3))), "do not match");
}

TEST(vnl_diag_matrix, operations)
{
  // A zero on the diagonal makes the determinant 2*0*4 = 0, and every off-diagonal entry reads as
  // 0.
  vnl_diag_matrix<double> d(vnl_vector<double>{2, 0, 4});
  EXPECT_EQ(d(1, 1), 0.0);
  EXPECT_EQ(d(0, 2), 0.0);
  EXPECT_EQ(d.determinant(), 0.0);
  const vnl_matrix<double> m(3, 2, 1.0);
  // d * m scales row i of m by d[i], so the all-ones column 0 becomes {2, 0, 4}.
  EXPECT_EQ((d * m).get_column(0), (vnl_vector<double>{2, 0, 4}));
  // Multiplying on the right scales columns, so m^T * d is the transpose of d * m.
  EXPECT_EQ(m.transpose() * d, (d * m).transpose());
  EXPECT_EQ(d * vnl_vector<double>({1, 1, 1}), (vnl_vector<double>{2, 0, 4}));
  // The expected result shows that inverting in place turns the zero entry into 0, not infinity,
  // and each other entry into its reciprocal.
  d.invert_in_place();
  EXPECT_EQ(d.diagonal(), (vnl_vector<double>{0.5, 0, 0.25}));
  EXPECT_EQ(d.as_matrix()(2, 2), 0.25);
}

TEST(vnl_inverse, closed_forms_and_determinants)
{
  vnl_double_2x2 a;
  a(0, 0) = 4;
  a(0, 1) = 7;
  a(1, 0) = 2;
  a(1, 1) = 6;
  // det = 4*6 - 7*2 = 10. The inverse is (1/10) * [6 -7; -2 4], which gives the four values below.
  const vnl_double_2x2 ai = vnl_inverse(a);
  EXPECT_DOUBLE_EQ(ai(0, 0), 0.6);
  EXPECT_DOUBLE_EQ(ai(0, 1), -0.7);
  EXPECT_DOUBLE_EQ(ai(1, 0), -0.2);
  EXPECT_DOUBLE_EQ(ai(1, 1), 0.4);
  EXPECT_EQ(vnl_det(a), 10.0);

  // A unimodular 3x3 matrix: its inverse is an integer matrix.
  const double b3[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
  const vnl_double_3x3 b(b3);
  // Expanding along the first row: 1*(0 - 24) - 2*(0 - 20) + 3*(0 - 5) = -24 + 40 - 15 = 1.
  EXPECT_EQ(vnl_det(b), 1.0);
  // The expected inverse is listed row-major, in the same order as data_block.
  const double want3[9] = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
  const vnl_double_3x3 bi = vnl_inverse(b);
  for (unsigned i = 0; i < 9; ++i)
    EXPECT_DOUBLE_EQ(bi.data_block()[i], want3[i]) << i;

  // The leading minors follow D_k = a_k*D_(k-1) - D_(k-2): 4*5 - 2 = 18 and 5*18 - 5 = 85.
  const double c4[16] = {2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 0, 0, 1, 5};
  const vnl_double_4x4 c(c4);
  const vnl_double_4x4 prod = vnl_inverse(c) * c;
  // The product is compared to the identity within a tolerance because the 4x4 inverse involves
  // division and is not exact.
  EXPECT_TRUE(prod.is_identity(1e-12));
  EXPECT_NEAR(vnl_det(c), 85.0, 1e-12); // tridiagonal: 2, 5, 18, 85

  vnl_matrix<double> dyn(3, 3);
  // copy_in reads nine values row-major from b3, giving the same matrix as b.
  dyn.copy_in(b3);
  // The dynamic overload must match the fixed result exactly, and vnl_inverse_transpose must equal
  // the transpose of that inverse.
  EXPECT_EQ(vnl_inverse(dyn), bi.as_matrix());
  EXPECT_EQ(vnl_inverse_transpose(dyn), bi.transpose().as_matrix());
}

TEST(vnl_inverse, singular_matrix_gives_zeros)
{
  // Row 2 is twice row 1, the 2x2 is all zeros and the 4x4 all ones, so each is singular; the
  // expected answer in each case is an all-zero matrix.
  const double s[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
  EXPECT_TRUE(vnl_inverse(vnl_double_3x3(s)).is_zero());
  EXPECT_TRUE(vnl_inverse(vnl_double_2x2(0.0)).is_zero());
  EXPECT_TRUE(vnl_inverse(vnl_double_4x4(1.0)).is_zero());
}

TEST(vnl_math, rounding_table)
{
  const struct
  {
    double x;
    // The columns are: halves away from zero, halves to even, halves toward +infinity, floor and
    // ceil. For example -2.5 gives -3, -2, -2, -3, -2.
    int away, even, up, fl, ce;
  } cases[] = {
      {2.5, 3, 2, 3, 2, 3},      {-2.5, -3, -2, -2, -3, -2}, {3.5, 4, 4, 4, 3, 4},
      {-1.5, -2, -2, -1, -2, -1}, {0.4, 0, 0, 0, 0, 1},      {-0.4, 0, 0, 0, -1, 0},
      {0.5, 1, 0, 1, 0, 1},      {-0.5, -1, 0, 0, -1, 0},    {7.0, 7, 7, 7, 7, 7},
      {-7.0, -7, -7, -7, -7, -7}, {1.49, 1, 1, 1, 1, 2},     {-2.51, -3, -3, -3, -3, -2},
  };
  for (const auto& c : cases)
  {
    // Each mode is checked through both spellings the library offers, and rnd also with a float
    // argument; every case value converts to a float that rounds the same way.
    EXPECT_EQ(vnl_math::rnd(c.x), c.away) << c.x;
    EXPECT_EQ(vnl_math_rnd(c.x), c.away) << c.x;
    EXPECT_EQ(vnl_math::rnd(float(c.x)), c.away) << c.x;
    EXPECT_EQ(vnl_math::rnd_halfinttoeven(c.x), c.even) << c.x;
    EXPECT_EQ(vnl_math::rnd_halfintup(c.x), c.up) << c.x;
    EXPECT_EQ(vnl_math::floor(c.x), c.fl) << c.x;
    EXPECT_EQ(vnl_math_floor(c.x), c.fl) << c.x;
    EXPECT_EQ(vnl_math::ceil(c.x), c.ce) << c.x;
  }
}

TEST(vnl_math, helpers)
{
  EXPECT_EQ(vnl_math::sqr(-3), 9);
  EXPECT_EQ(vnl_math_sqr(1.5), 2.25);
  EXPECT_EQ(vnl_math::abs(-2.0), 2.0);
  EXPECT_EQ(vnl_math_abs(-4), 4);
  EXPECT_EQ(vnl_math::max(2.5, 1), 2.5);
  EXPECT_EQ(vnl_math_min(-1, 3), -1);
  // sgn gives 0 for zero, while sgn0 treats zero as positive and gives 1.
  EXPECT_EQ(vnl_math::sgn(-0.1), -1);
  EXPECT_EQ(vnl_math::sgn(0.0), 0);
  EXPECT_EQ(vnl_math::sgn0(0.0), 1);
  EXPECT_TRUE(vnl_math::isnan(std::nan("")));
  EXPECT_FALSE(vnl_math_isfinite(std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(vnl_math::isfinite(3));
  EXPECT_DOUBLE_EQ(vnl_math::pi, std::acos(-1.0));
  EXPECT_DOUBLE_EQ(vnl_math::sqrt2 * vnl_math::sqrt1_2, 1.0);
  // angle_0_to_2pi moves -pi/2 up by 2*pi to 3*pi/2, and angle_minuspi_to_pi moves 3*pi/2 down to
  // -pi/2.
  EXPECT_DOUBLE_EQ(vnl_math::angle_0_to_2pi(-vnl_math::pi_over_2), 3 * vnl_math::pi_over_2);
  EXPECT_DOUBLE_EQ(vnl_math::angle_minuspi_to_pi(3 * vnl_math::pi_over_2), -vnl_math::pi_over_2);
}
