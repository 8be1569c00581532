/*
 * Generic vector and matrix code looks these properties up by element type, so only the types
 * specialized here compile. The three floating types are written out by hand; the integer types
 * all come from one macro, which is undefined once they are made. Every integer type, and float as
 * well, has double as its real_t. Only float gets a wider double_t among the floating types.
 */
#ifndef vnl_numeric_traits_h_
#define vnl_numeric_traits_h_
// Numeric properties of the element types used in vectors and matrices: the type of an absolute value,
// a wider type for accumulation, the real type of norms and means, and the usual constants.

#include <limits>

// The primary template is declared but never defined, so using an unlisted element type fails at
// compile time.
template <class T>
struct vnl_numeric_traits;

template <>
struct vnl_numeric_traits<double>
{
  typedef double abs_t;
  typedef double double_t;
  typedef double real_t;
  static constexpr double zero = 0.0;
  static constexpr double one = 1.0;
  static constexpr double maxval = std::numeric_limits<double>::max();
};

template <>
struct vnl_numeric_traits<float>
{
  typedef float abs_t;
  // Float sums accumulate in double, so long sums keep more precision than the elements have.
  typedef double double_t;
  typedef double real_t;
  static constexpr float zero = 0.0f;
  static constexpr float one = 1.0f;
  static constexpr float maxval = std::numeric_limits<float>::max();
};

template <>
struct vnl_numeric_traits<long double>
{
  typedef long double abs_t;
  typedef long double double_t;
  typedef long double real_t;
  static constexpr long double zero = 0.0L;
  static constexpr long double one = 1.0L;
  static constexpr long double maxval = std::numeric_limits<long double>::max();
};

// Every integer specialization gets double as real_t, and takes zero, one and maxval from T
// itself.
#define vnl_numeric_traits_int_(T, ABS, DBL)                                                                     \
  template <>                                                                                                    \
  struct vnl_numeric_traits<T>                                                                                   \
  {                                                                                                              \
    typedef ABS abs_t;                                                                                           \
    typedef DBL double_t;                                                                                        \
    typedef double real_t;                                                                                       \
    static constexpr T zero = 0;                                                                                 \
    static constexpr T one = 1;                                                                                  \
    static constexpr T maxval = std::numeric_limits<T>::max();                                                   \
  }

vnl_numeric_traits_int_(bool, bool, unsigned int);
// abs_t is unsigned, so the magnitude of the most negative value still fits. For example, a char
// of -128 has magnitude 128, which an unsigned char holds.
vnl_numeric_traits_int_(char, unsigned char, short);
vnl_numeric_traits_int_(signed char, unsigned char, short);
vnl_numeric_traits_int_(unsigned char, unsigned char, unsigned short);
vnl_numeric_traits_int_(short, unsigned short, int);
vnl_numeric_traits_int_(unsigned short, unsigned short, unsigned int);
vnl_numeric_traits_int_(int, unsigned int, long);
vnl_numeric_traits_int_(unsigned int, unsigned int, unsigned long);
vnl_numeric_traits_int_(long, unsigned long, long long);
vnl_numeric_traits_int_(unsigned long, unsigned long, unsigned long long);
// No wider standard type exists here, so double_t is the type itself and sums can overflow as the
// elements would.
vnl_numeric_traits_int_(long long, unsigned long long, long long);
vnl_numeric_traits_int_(unsigned long long, unsigned long long, unsigned long long);

#undef vnl_numeric_traits_int_

#endif // vnl_numeric_traits_h_
