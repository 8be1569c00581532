#ifndef orvane_fuzz_support_h_
#define orvane_fuzz_support_h_
//:
// \file
// \brief Pieces shared by the fuzz targets: the input as a file (for the readers that open a
// path), a stream buffer that cannot seek (a model read through a pipe), and the registration of
// the prototypes the model file needs.

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

class vsl_b_istream;

namespace orvane_fuzz
{
//: Path of a scratch file of this process (under $TMPDIR, else /dev/shm, else /tmp) whose name ends
//  in suffix;
//  the file is removed when the process exits.
std::string scratch_file(const std::string& suffix);

//: Writes the input to scratch_file(suffix) and returns its path.
std::string input_file(const std::uint8_t* data, std::size_t size, const std::string& suffix);

//: Reads from memory, a few bytes at a time, and cannot seek: what a pipe gives a stream.
class unseekable_buf : public std::streambuf
{
 public:
  unseekable_buf(const std::uint8_t* data, std::size_t size);

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override;
  pos_type seekpos(pos_type, std::ios_base::openmode) override;

 private:
  const char* next_;
  const char* end_;
};

//: Registers the prototypes of every library once, as the orvane program does.
void register_loaders_once();

//: Reads a multi-resolution appearance model from the stream as the orvane program does, and, when
//  the stream is still good, checks that the model can be fitted (zelk_model_can_fit); a model it
//  accepts is fitted to one small example in memory (a 64 x 48 image of the planes the model
//  samples, the model's mean shape placed on it) through the tool's loop (process_examples),
//  unless its sizes would make the fit take long. A parameter file the loop writes that holds a
//  value that is not a finite number aborts the process.
void read_model(vsl_b_istream& is);
} // namespace orvane_fuzz

#endif // orvane_fuzz_support_h_
