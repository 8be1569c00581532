#ifndef vul_string_h_
#define vul_string_h_
//:
// \file
// \brief Conversions of strings to numbers and booleans, and case changes.

#include <string>

//: True when s, with white space at both ends removed, equals "YES", "TRUE", "1" or "ON" in any letter
// case; false for anything else (including "").
bool vul_string_to_bool(const std::string& s);

//: Integer value of s as atoi reads it (0 when it does not start with a number).
int vul_string_atoi(const std::string& s);
//: Floating-point value of s as atof reads it (0 when it does not start with a number).
double vul_string_atof(const std::string& s);

//: Converts s to upper/lower case in place and returns it.
std::string& vul_string_upcase(std::string& s);
std::string& vul_string_downcase(std::string& s);

#endif // vul_string_h_
