#ifndef trov_text_input_h_
#define trov_text_input_h_
//:
// \file
// \brief Reading the text files of the training library: white space, and the values of the points
// in a points file.

#include <iosfwd>
#include <vector>

//: Skips white space; at the end of the input only the end-of-input state is set.
void trov_skip_ws(std::istream& is);

//: values := the n * dims numbers of n points of dims values each, in the order of the input. A
//  negative n prints where, "Bizarre number of points specified : " and n; an input that ends
//  early prints where, " EOF reached after reading ", i, " of ", n, " points."; a value that does
//  not parse prints where, " Unable to read point ", i, " of ", n, " points.". Each of those goes to
//  the error stream and gives false with values unchanged. The values are collected as they
//  arrive, so that a count larger than the input allocates no more than the input provides.
bool trov_read_point_values(std::istream& is, int n, unsigned dims, const char* where, std::vector<double>& values);

#endif // trov_text_input_h_
