#ifndef vsl_indent_h_
#define vsl_indent_h_
//:
// \file
// \brief Indentation of printed summaries, kept per output stream.
//
// Each ostream (told apart by its address) has an indentation level (0 at first) and a tab width (2 at
// first). `os << vsl_indent()` writes level x tab blanks (nothing for a level of 0 or below).
//
//   os << vsl_indent() << "Name: " << name << '\n';
//   vsl_indent_inc(os);   // what follows is one level deeper
//   ...
//   vsl_indent_dec(os);

#include <ostream>

//: Marker object: streaming it writes the current indentation of the stream.
class vsl_indent
{
};

std::ostream& operator<<(std::ostream& os, const vsl_indent& indent);

//: Raises the indentation level of os by one.
void vsl_indent_inc(std::ostream& os);
//: Lowers the indentation level of os by one (levels may go below 0; they then print nothing).
void vsl_indent_dec(std::ostream& os);
//: Sets the number of blanks per level for os.
void vsl_indent_set_tab(std::ostream& os, int tab);
//: Number of blanks per level for os.
int vsl_indent_tab(std::ostream& os);
//: Sets the indentation level of os to 0.
void vsl_indent_clear(std::ostream& os);
//: Forgets the indentation data of every stream.
void vsl_indent_clear_all_data();

#endif // vsl_indent_h_
