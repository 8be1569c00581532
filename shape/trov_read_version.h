#ifndef trov_read_version_h_
#define trov_read_version_h_
// The opening of a binary record: its version, and for a record that starts with its class name,
// that name. Every record of the shape, training and appearance libraries checks them this way.

#include <string>

#include <vsl/vsl_binary_io.h>

//: Read the short version that opens a record. Returns 0 (nothing more to read) when the stream
//  is or goes bad. A version outside 1 .. max_version is bad file content: prefix, "Unexpected
//  version number " and the version go to the error stream, the stream goes bad and 0 is returned.
short trov_read_version(vsl_b_istream& bfs, const char* prefix, short max_version = 1);

//: Read the class name and the version that open a named record. Returns 0 (nothing more to read)
//  when the stream is or goes bad. A name other than cls is bad file content: load_prefix,
//  "Attempted to load object of type ", the name (its unprintable bytes shown as \xHH, a long name
//  cut short), " into object of type " and cls go to the error stream, the stream goes bad and 0 is
//  returned; the version is then read as trov_read_version(bfs, prefix, max_version) reads it.
short trov_read_named_version(vsl_b_istream& bfs, const std::string& cls, const char* load_prefix,
                              const char* prefix, short max_version = 1);

#endif // trov_read_version_h_
