#include <gtest/gtest.h>
#include <vnl/vnl_matrix.h>
TEST(vnl_smoke, builds) { vnl_matrix<double> m(2, 2, 1.0); EXPECT_EQ(m.rows(), 2u); }
