/*
 * Converts strings to booleans and numbers and changes letter case in place; each character is
 * cast to unsigned char before the <cctype> calls, keeping negative char values out of them.
 */
#include <vul/vul_string.h>

#include <cctype>
#include <cstdlib>

bool vul_string_to_bool(const std::string& s)
{
  std::string::size_type b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
    --e;
  // Both ends are trimmed before upcasing, so " on\n" becomes "ON" and gives true.
  std::string t = s.substr(b, e - b);
  vul_string_upcase(t);
  return t == "YES" || t == "TRUE" || t == "1" || t == "ON";
}

int vul_string_atoi(const std::string& s) { return std::atoi(s.c_str()); }

double vul_string_atof(const std::string& s) { return std::atof(s.c_str()); }

std::string& vul_string_upcase(std::string& s)
{
  for (char& c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string& vul_string_downcase(std::string& s)
{
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
