#ifndef trov_parts_file_h_
#define trov_parts_file_h_
// Reading and writing the ".parts" text files that hold the parts of a shape: a sequence of blocks
//
//   part "name" {
//       indices(0,1,2,5..9)
//       form closed_boundary
//       point_density 1
//       jagged
//   }
//
// (trov_part::print_summary writes one block, trov_parts::write a whole file). The reader takes
// words (runs of non-blank characters, at most 255 of them), decimal integers and single
// characters; index lists may hold ranges a..b (counting up or down, both ends included) and any
// single separator other than '.' and ')'; point_density and the curve type (smooth or jagged)
// come in either order after the form of a boundary, and neither follows set_of_points.

#include <iosfwd>
#include <string>

class trov_part;
class trov_parts;

//: Reads one block into part. False, with a message on the error stream, when the block is
//  malformed; the fields read before the fault are kept. The fields a block does not give (the
//  curve type of a set_of_points block) keep their values. Memory that runs out is no fault of the
//  block: std::bad_alloc comes out, and the part is as it was.
bool JV_ReadPart(std::istream& is, trov_part& part);

//: Reads every block of the file at path into parts, stopping after the first block that fails
//  or that takes the file past trov_parts_file_max_total_indices (the blocks before it are kept). False, with the list unchanged and no message, only when the
//  file is not a regular file or cannot be opened. Memory that runs out never ends the list early
//  and is never a file that cannot be opened: std::bad_alloc comes out, and the list is unchanged
//  (also when the system refuses a read of the file for want of memory, ENOMEM).
bool trov_read_parts(const std::string& path, trov_parts& parts);

//: Loads model_dir + parts_file + ".parts" (the names joined without separators, so a model
//  directory ends with a path separator). When the path is an existing file other than a
//  directory it is read (with verbose, "Loaded " n " parts." goes to standard output) and, when
//  restrict_points_to_parts is set and keep_indices is not, the parts are renumbered densely
//  (with verbose, "Reindexed the parts as points restricted to subset. New index range is: [0,"
//  and the largest index follow); the result is true, or false when the file cannot be opened.
//  Otherwise "Warning: Parts file " path " does not exist " goes to the error stream, the parts
//  are unchanged and the result is false. Memory that runs out gives std::bad_alloc with the
//  parts unchanged.
//  The training library adds the form that takes a training-set description.
bool trov_read_tsf_parts(trov_parts& parts, const std::string& model_dir, const std::string& parts_file,
                         bool restrict_points_to_parts, bool verbose, bool keep_indices);

//: Largest number of indices that one block may give (ranges included).
const unsigned trov_parts_file_max_indices = 1u << 20;

//: Largest number of indices that the blocks of one file may give together: a small file of many
//  long ranges could otherwise claim gigabytes. The block that passes it ends the reading as a
//  malformed block does.
const unsigned trov_parts_file_max_total_indices = 1u << 20;

#endif // trov_parts_file_h_
