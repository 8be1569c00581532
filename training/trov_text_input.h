#ifndef trov_text_input_h_
#define trov_text_input_h_
//:
// \file
// \brief Reading the text files of the training library: white space, and the values of the points
// in a points file.

#include <iosfwd>
#include <string>
#include <vector>

//: Opens file on path for text input, only when path names a regular file: a device such as
//  /dev/zero would never end and a FIFO would keep the reader waiting, so neither is opened. False,
//  after who, "Unable to open ", the path and " for input." (no such file, or no permission) or
//  who, the path and " is not a regular file." on the error stream, when the file is not open. A
//  file that cannot be opened for want of memory gives std::bad_alloc, with nothing printed.
bool trov_open_text_file(std::ifstream& file, const std::string& path, const char* who);

//: Longest word the text readers take in one piece; a longer word is read as several words, so a
//  file without white space can neither grow one word without bound nor be echoed whole.
const unsigned trov_max_word_length = 254;

//: The next white-space-delimited word of at most trov_max_word_length characters ("" and the
//  failed state when there is none). Memory that runs out gives std::bad_alloc.
std::string trov_read_word(std::istream& is);

//: Skips white space; at the end of the input only the end-of-input state is set. A read of the
//  file that the system refuses for want of memory gives std::bad_alloc.
void trov_skip_ws(std::istream& is);

//: values := the n * dims numbers of n points of dims values each, in the order of the input. A
//  negative n prints where, "Bizarre number of points specified : " and n; an input that ends
//  early prints where, " EOF reached after reading ", i, " of ", n, " points."; a value that does
//  not parse prints where, " Unable to read point ", i, " of ", n, " points.". Each of those goes to
//  the error stream and gives false with values unchanged. The values are collected as they
//  arrive, so that a count larger than the input allocates no more than the input provides.
//  Memory that runs out (a number's digits included) gives std::bad_alloc, values unchanged.
bool trov_read_point_values(std::istream& is, int n, unsigned dims, const char* where, std::vector<double>& values);

#endif // trov_text_input_h_
