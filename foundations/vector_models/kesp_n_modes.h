#ifndef kesp_n_modes_h_
#define kesp_n_modes_h_
//:
// \file
// \brief The choice of the number of modes: minimum, maximum and variance proportion.

#include <iosfwd>
#include <string>

class vsl_b_ostream;
class vsl_b_istream;

//: Plain record of the choice of the number of modes of a model, as a training-set description
// carries it. Text form: " { min: 0 max: 999 prop: 0.95 } ".
class kesp_n_modes
{
 public:
  int min = 0;
  int max = 999;
  double prop = 0.95;

  //: min 0, max 999, prop 0.95.
  kesp_n_modes() = default;
  void set_defaults();
  void set(int min_modes, int max_modes, double prop_value);
  void set_min(int v) { min = v; }
  void set_max(int v) { max = v; }
  void set_prop(double v) { prop = v; }

  //: True when min and max are equal and the proportions differ by less than 1e-8.
  bool operator==(const kesp_n_modes& other) const;
  bool operator!=(const kesp_n_modes& other) const { return !(*this == other); }

  short version_no() const { return 1; }
  //: "kesp_n_modes".
  std::string is_a() const;

  //: Writes " { min: " min " max: " max " prop: " prop " } "; true unless the stream has failed.
  bool print(std::ostream& os) const;

  //: Reads the text form: the defaults, then "{", label-value pairs ("min:", "max:" ints,
  // "prop:" a real; any order, each optional, the last one wins) and "}". A first character other
  // than "{" prints "Expected `{`, got: `c`", an unknown label "Unexpected label: <label>" (both on
  // std::cerr) and gives false; so does the end of the input or a value that is not a number.
  // Memory that runs out while a word is read gives std::bad_alloc, with nothing printed.
  bool read(std::istream& is);

  //: short 1, int min, int max, double prop.
  void b_write(vsl_b_ostream& bfs) const;
  //: Reads the record; on a failed stream the record is left as it was. An unknown version prints
  // "kesp_n_modes::b_read() Unexpected version number N" and puts the stream into its bad state.
  void b_read(vsl_b_istream& bfs);
};

//: The text form (print).
std::ostream& operator<<(std::ostream& os, const kesp_n_modes& n);
//: Reads the text form (read). The stream is left in the state read left it: an unknown label
// or a missing brace does not fail it, a value that is not a number or the end of input does.
std::istream& operator>>(std::istream& is, kesp_n_modes& n);

void vsl_b_write(vsl_b_ostream& bfs, const kesp_n_modes& n);
void vsl_b_read(vsl_b_istream& bfs, kesp_n_modes& n);

#endif // kesp_n_modes_h_
