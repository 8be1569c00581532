#ifndef kesp_params_limiter_create_h_
#define kesp_params_limiter_create_h_
//:
// \file
// \brief Creates a parameter limiter from a type name and a property block.

#include <iosfwd>
#include <string>

class kesp_params_limiter;

//: Reads a type name (the first word) and then a property block from is, and returns a new,
// unbound limiter of that type owned by the caller, or null.
// Types and labels: "kesp_box_limits" (sd_limits: number of standard deviations),
// "kesp_prob_limits" and "kesp_ellipsoid_limits" (acceptance_prob: acceptance probability),
// "kesp_no_limits" (none). A label with an empty value leaves the default. An unknown type
// name, or labels the type does not know, are reported on std::cerr and give null. Memory that
// runs out (reading the name included) gives std::bad_alloc, with nothing reported.
kesp_params_limiter* kesp_params_limiter_create(std::istream& is);

//: As above, reading from the text.
kesp_params_limiter* kesp_params_limiter_create(const std::string& text);

#endif // kesp_params_limiter_create_h_
