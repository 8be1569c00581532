#ifndef vsl_binary_io_h_
#define vsl_binary_io_h_
//:
// \file
// \brief Binary streams in VXL's portable format, and the records of the basic types.
//
// A vsl_b_ostream writes a 6-byte header (format version 1 and a two-part magic number) as soon as it is
// created; a vsl_b_istream reads and checks it. After the header, records follow with no framing:
// - bool: one byte, FF for true, 00 for false (any non-zero byte reads as true);
// - char, signed char, unsigned char: one raw byte;
// - short, int, long, long long and their unsigned forms: the arbitrary-length integer encoding
//   (7 bits per byte, least significant group first, the last byte flagged with 0x80);
// - float, double: IEEE bytes, little-endian;
// - std::string: the length (signed arbitrary-length form of the length cast to short), then the bytes;
// - const char*: the characters and the terminating NUL.
//
// Readers never decode from a failed stream: they return at once and leave the destination unchanged.
// A truncated read leaves the destination unchanged and the stream failed; an encoding that cannot be a
// valid value puts the stream into its bad state with an "I/O ERROR: " message on std::cerr.
// Test a stream with operator! (`if (!is) return;`).

#include <cstddef>
#include <fstream>
#include <iosfwd>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>

//: Output stream of binary records.
class vsl_b_ostream
{
 public:
  //: Wraps an existing ostream (opened in binary mode) and writes the stream header to it.
  explicit vsl_b_ostream(std::ostream* os);
  virtual ~vsl_b_ostream() = default;

  vsl_b_ostream(const vsl_b_ostream&) = delete;
  vsl_b_ostream& operator=(const vsl_b_ostream&) = delete;

  //: The underlying ostream.
  std::ostream& os() const;

  //: True when the underlying stream has failed.
  bool operator!() const;

  //: Remembers that the object at pointer has been written; returns its serial number (1, 2, 3 ... per
  // stream). Aborts when pointer is null or already recorded.
  unsigned long add_serialisation_record(void* pointer, int other_data = 0);
  //: Serial number of a recorded object, 0 if it was never recorded.
  unsigned long get_serial_number(void* pointer) const;
  //: User data stored with a recorded object (0 if unknown).
  int get_serialisation_other_data(void* pointer) const;
  //: Replaces the user data stored with a recorded object; returns false when it is not recorded.
  bool set_serialisation_other_data(void* pointer, int other_data);
  //: Forgets all recorded objects.
  void clear_serialisation_records();

  //: Version of the stream format written in the header.
  static const unsigned short version_no_ = 1;
  //: Parts of the magic number written after the version.
  static const unsigned short magic_number_part_1_ = 0x2c4e;
  static const unsigned short magic_number_part_2_ = 0x472b;
  //: Number of bytes of the header.
  static const std::size_t header_length = 6;

 protected:
  std::ostream* os_;

 private:
  typedef std::map<void*, std::pair<unsigned long, int>> serialisation_records_type;
  serialisation_records_type serialisation_records_;
};

//: Binary output file stream; the file is opened in binary mode, truncated by default.
class vsl_b_ofstream : public vsl_b_ostream
{
 public:
  //: Opens the file and writes the stream header. A file that cannot be opened (a missing folder, a
  // file that may not be written) gives a stream that is not open and has failed. Running out of
  // memory is no property of the file: when opening fails for want of memory (fopen giving ENOMEM,
  // or the stream's buffer), std::bad_alloc comes out and nothing is left open.
  explicit vsl_b_ofstream(const std::string& filename,
                          std::ios::openmode mode = std::ios::out | std::ios::trunc);
  ~vsl_b_ofstream() override;

  //: Closes the file and forgets the serialisation records.
  void close();
  //: True while the file is open.
  bool is_open() const;

 private:
  std::ofstream* file_;
};

//: Input stream of binary records.
class vsl_b_istream
{
 public:
  //: Wraps an existing istream (opened in binary mode) and reads and checks the stream header.
  // A stream that has already failed is left alone (no message). A wrong magic number or version writes
  // an "I/O ERROR: " message to std::cerr and puts the stream into its bad state. Running out of memory
  // while reading (an ENOMEM error of the device included) is std::bad_alloc.
  explicit vsl_b_istream(std::istream* is);
  virtual ~vsl_b_istream() = default;

  vsl_b_istream(const vsl_b_istream&) = delete;
  vsl_b_istream& operator=(const vsl_b_istream&) = delete;

  //: The underlying istream.
  std::istream& is() const;

  //: Stream format version read from the header (0 when nothing could be read).
  unsigned short version_no() const { return version_no_; }

  //: True when the underlying stream has failed.
  bool operator!() const;

  //: Records the object read for a serial number (a later record for the same number replaces it).
  void add_serialisation_record(unsigned long serial_number, void* pointer, int other_data = 0);
  //: Object read for a serial number, or null when none was recorded.
  void* get_serialisation_pointer(unsigned long serial_number) const;
  //: User data stored for a serial number (0 if unknown).
  int get_serialisation_other_data(unsigned long serial_number) const;
  //: Replaces the user data stored for a serial number; returns false when it is not recorded.
  bool set_serialisation_other_data(unsigned long serial_number, int other_data);
  //: Forgets all recorded objects.
  void clear_serialisation_records();

  //: Number of bytes between the read position and the end of the stream, or -1 when the stream cannot
  // tell (not seekable, or already failed).
  std::streamoff bytes_left() const;

  //: Check to run before allocating room for n stored elements that take at least bytes_each bytes
  // each in the stream. True for amounts up to 64 KiB; above that, true only when the stream is known
  // to hold them: false when it holds fewer bytes, when the amount overflows, and when the stream
  // cannot tell its size (such a stream is read as the data arrives, vsl_detail::plan_for_count).
  bool can_hold(std::size_t n, std::size_t bytes_each) const;

 protected:
  //: For a derived stream that must own its istream before anything can fail: is is kept, and the
  // header is read by read_header() (as the public constructor does).
  struct header_read_later
  {
  };
  vsl_b_istream(std::istream* is, header_read_later);
  //: Reads and checks the stream header (see the public constructor).
  void read_header();

  std::istream* is_;

 private:
  unsigned short version_no_ = 0;
  typedef std::map<unsigned long, std::pair<void*, int>> serialisation_records_type;
  serialisation_records_type serialisation_records_;
};

//: Binary input file stream; the file is opened in binary mode.
class vsl_b_ifstream : public vsl_b_istream
{
 public:
  //: Opens the file and reads its stream header. A file that cannot be opened (missing, not
  // readable) gives a stream that is not open and has failed. Running out of memory is no property
  // of the file: when opening fails for want of memory (fopen giving ENOMEM, or the stream's buffer),
  // or reading the header does, std::bad_alloc comes out and nothing is left open.
  explicit vsl_b_ifstream(const std::string& filename, std::ios::openmode mode = std::ios::in);
  ~vsl_b_ifstream() override;

  //: Closes the file and forgets the serialisation records.
  void close();
  //: True while the file is open.
  bool is_open() const;

 private:
  std::ifstream* file_;
};

// ---------------------------------------------------------------------------------------------------
// Basic types

void vsl_b_write(vsl_b_ostream& os, bool b);
void vsl_b_read(vsl_b_istream& is, bool& b);
void vsl_b_write(vsl_b_ostream& os, char n);
void vsl_b_read(vsl_b_istream& is, char& n);
void vsl_b_write(vsl_b_ostream& os, signed char n);
void vsl_b_read(vsl_b_istream& is, signed char& n);
void vsl_b_write(vsl_b_ostream& os, unsigned char n);
void vsl_b_read(vsl_b_istream& is, unsigned char& n);
void vsl_b_write(vsl_b_ostream& os, short n);
void vsl_b_read(vsl_b_istream& is, short& n);
void vsl_b_write(vsl_b_ostream& os, unsigned short n);
void vsl_b_read(vsl_b_istream& is, unsigned short& n);
void vsl_b_write(vsl_b_ostream& os, int n);
void vsl_b_read(vsl_b_istream& is, int& n);
void vsl_b_write(vsl_b_ostream& os, unsigned int n);
void vsl_b_read(vsl_b_istream& is, unsigned int& n);
void vsl_b_write(vsl_b_ostream& os, long n);
void vsl_b_read(vsl_b_istream& is, long& n);
void vsl_b_write(vsl_b_ostream& os, unsigned long n);
void vsl_b_read(vsl_b_istream& is, unsigned long& n);
void vsl_b_write(vsl_b_ostream& os, long long n);
void vsl_b_read(vsl_b_istream& is, long long& n);
void vsl_b_write(vsl_b_ostream& os, unsigned long long n);
void vsl_b_read(vsl_b_istream& is, unsigned long long& n);
void vsl_b_write(vsl_b_ostream& os, float n);
void vsl_b_read(vsl_b_istream& is, float& n);
void vsl_b_write(vsl_b_ostream& os, double n);
void vsl_b_read(vsl_b_istream& is, double& n);
void vsl_b_write(vsl_b_ostream& os, const std::string& n);
void vsl_b_read(vsl_b_istream& is, std::string& n);
//: Writes the characters and the terminating NUL.
void vsl_b_write(vsl_b_ostream& os, const char* s);
//: Reads characters up to and including a NUL into s. The caller's buffer must be large enough for
// whatever the stream holds; prefer std::string for data from outside.
void vsl_b_read(vsl_b_istream& is, char* s);

// ---------------------------------------------------------------------------------------------------
// Summaries of the basic types (the value as the stream operator prints it).

inline void vsl_print_summary(std::ostream& os, bool b) { os << b; }
inline void vsl_print_summary(std::ostream& os, char n) { os << n; }
inline void vsl_print_summary(std::ostream& os, signed char n) { os << n; }
inline void vsl_print_summary(std::ostream& os, unsigned char n) { os << n; }
inline void vsl_print_summary(std::ostream& os, short n) { os << n; }
inline void vsl_print_summary(std::ostream& os, unsigned short n) { os << n; }
inline void vsl_print_summary(std::ostream& os, int n) { os << n; }
inline void vsl_print_summary(std::ostream& os, unsigned int n) { os << n; }
inline void vsl_print_summary(std::ostream& os, long n) { os << n; }
inline void vsl_print_summary(std::ostream& os, unsigned long n) { os << n; }
inline void vsl_print_summary(std::ostream& os, long long n) { os << n; }
inline void vsl_print_summary(std::ostream& os, unsigned long long n) { os << n; }
inline void vsl_print_summary(std::ostream& os, float n) { os << n; }
inline void vsl_print_summary(std::ostream& os, double n) { os << n; }
inline void vsl_print_summary(std::ostream& os, const std::string& s) { os << s; }
inline void vsl_print_summary(std::ostream& os, const char* s) { os << s; }

#endif // vsl_binary_io_h_
