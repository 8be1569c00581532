/*
 * Implements the binary stream wrappers and the readers and writers of the basic types. An output
 * stream writes the version and the two magic-number parts as 16-bit values as soon as it is
 * built, and an input stream reads them back and marks its stream bad on a mismatch. Each stream
 * keeps a map of serialisation records: the output side maps object addresses to serial numbers 1,
 * 2, 3 and so on, and the input side maps serial numbers back to the objects read. Integers use
 * the arbitrary-length encoding, floats and doubles use raw bytes, and each reader shown checks
 * the stream first and writes its destination only after a successful read. File streams own their
 * std::fstream, which they open through a helper that turns ENOMEM into std::bad_alloc.
 */
#include <vsl/vsl_binary_io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <vsl/vsl_binary_explicit_io.h>

// ---------------------------------------------------------------------------------------------------
// vsl_b_ostream

vsl_b_ostream::vsl_b_ostream(std::ostream* os) : os_(os)
{
  // The order here (version, then part 1, then part 2) must match read_header, which reads the
  // same three 16-bit values in this order.
  vsl_b_write_uint_16(*this, version_no_);
  vsl_b_write_uint_16(*this, magic_number_part_1_);
  vsl_b_write_uint_16(*this, magic_number_part_2_);
}

std::ostream& vsl_b_ostream::os() const { return *os_; }

bool vsl_b_ostream::operator!() const { return !(*os_); }

unsigned long vsl_b_ostream::add_serialisation_record(void* pointer, int other_data)
{
  if (pointer == nullptr || serialisation_records_.count(pointer) != 0)
  {
    std::cerr << "vsl_b_ostream::add_serialisation_record: "
              << (pointer ? "object recorded twice" : "null object") << '\n';
    std::abort();
  }
  // The serial number is the map size before insertion, so the first record gets 1 and the second
  // gets 2. This keeps 0 free as get_serial_number's "not recorded". Because duplicates abort
  // above, numbers never repeat until the records are cleared.
  const unsigned long id = static_cast<unsigned long>(serialisation_records_.size()) + 1;
  serialisation_records_[pointer] = std::make_pair(id, other_data);
  return id;
}

unsigned long vsl_b_ostream::get_serial_number(void* pointer) const
{
  const auto it = serialisation_records_.find(pointer);
  return it == serialisation_records_.end() ? 0 : it->second.first;
}

int vsl_b_ostream::get_serialisation_other_data(void* pointer) const
{
  const auto it = serialisation_records_.find(pointer);
  // 0 comes back both for an unknown pointer and for a record stored with other_data 0;
  // get_serial_number tells the two apart.
  return it == serialisation_records_.end() ? 0 : it->second.second;
}

bool vsl_b_ostream::set_serialisation_other_data(void* pointer, int other_data)
{
  const auto it = serialisation_records_.find(pointer);
  if (it == serialisation_records_.end())
    return false;
  it->second.second = other_data;
  return true;
}

void vsl_b_ostream::clear_serialisation_records() { serialisation_records_.clear(); }

// ---------------------------------------------------------------------------------------------------
// vsl_b_ofstream

namespace
{
// The file opened with mode (and binary). std::ifstream and std::ofstream open it with fopen, which
// gives no FILE and leaves ENOMEM in errno when it has no memory for one (or the system has none to
// open the file): that is std::bad_alloc, not a file that is not there or cannot be written
// (running out of memory while the stream allocates its buffer already is).
template <class FileStream>
FileStream* open_file(const std::string& filename, std::ios::openmode mode)
{
  std::unique_ptr<FileStream> file(new FileStream);
  // errno is cleared first so that an ENOMEM left over from an earlier call is not taken for this
  // open's failure.
  errno = 0;
  file->open(filename.c_str(), mode | std::ios::binary);
  // Only a failed open with ENOMEM throws, and the unique_ptr then deletes the stream. Any other
  // failure returns a stream that is not open and has failed.
  if (!file->is_open() && errno == ENOMEM)
    throw std::bad_alloc();
  // Ownership passes to the caller; the file stream classes delete it in their destructors.
  return file.release();
}
} // namespace

// The base constructor stores the new stream in os_ and writes the header before file_ is set.
// file_ is the same object, cast back to std::ofstream for close and is_open.
vsl_b_ofstream::vsl_b_ofstream(const std::string& filename, std::ios::openmode mode)
  : vsl_b_ostream(open_file<std::ofstream>(filename, mode)), file_(static_cast<std::ofstream*>(os_))
{
}

vsl_b_ofstream::~vsl_b_ofstream() { delete file_; }

void vsl_b_ofstream::close()
{
  file_->close();
  // The records are dropped with the file, so pointers recorded for it are not matched against
  // later writes.
  clear_serialisation_records();
}

bool vsl_b_ofstream::is_open() const { return file_->is_open(); }

// ---------------------------------------------------------------------------------------------------
// vsl_b_istream

vsl_b_istream::vsl_b_istream(std::istream* is) : is_(is) { read_header(); }

// Leaves the header unread and version_no_ at 0; the derived class must call read_header itself.
vsl_b_istream::vsl_b_istream(std::istream* is, header_read_later) : is_(is) {}

void vsl_b_istream::read_header()
{
  if (!(*is_))
    return;
  unsigned long v = 0, m1 = 0, m2 = 0;
  vsl_b_read_uint_16(*this, v);
  vsl_b_read_uint_16(*this, m1);
  vsl_b_read_uint_16(*this, m2);

  // The magic and version checks are independent, so a stream wrong in both gets two messages.
  // Either one replaces the stream state with badbit.
  if (m2 != vsl_b_ostream::magic_number_part_2_ || m1 != vsl_b_ostream::magic_number_part_1_)
  {
    std::cerr << "\nI/O ERROR: vsl_b_istream::vsl_b_istream(vcl_istream *is)\n"
              << "           The input stream does not appear to be a binary VXL stream.\n"
              << "           Can't find correct magic number.\n";
    is_->clear(std::ios::badbit);
  }
  if (v != 1)
  {
    std::cerr << "\nI/O ERROR: vsl_b_istream::vsl_b_istream(vcl_istream *is)\n"
              << "             The stream's leading version number is " << v << ". Expected value 1.\n";
    is_->clear(std::ios::badbit);
  }
  version_no_ = static_cast<unsigned short>(v);
}

std::istream& vsl_b_istream::is() const { return *is_; }

bool vsl_b_istream::operator!() const { return !(*is_); }

void vsl_b_istream::add_serialisation_record(unsigned long serial_number, void* pointer, int other_data)
{
  // operator[] replaces an existing record for the same serial number instead of keeping the first
  // one.
  serialisation_records_[serial_number] = std::make_pair(pointer, other_data);
}

void* vsl_b_istream::get_serialisation_pointer(unsigned long serial_number) const
{
  const auto it = serialisation_records_.find(serial_number);
  return it == serialisation_records_.end() ? nullptr : it->second.first;
}

int vsl_b_istream::get_serialisation_other_data(unsigned long serial_number) const
{
  const auto it = serialisation_records_.find(serial_number);
  return it == serialisation_records_.end() ? 0 : it->second.second;
}

bool vsl_b_istream::set_serialisation_other_data(unsigned long serial_number, int other_data)
{
  const auto it = serialisation_records_.find(serial_number);
  if (it == serialisation_records_.end())
    return false;
  it->second.second = other_data;
  return true;
}

void vsl_b_istream::clear_serialisation_records() { serialisation_records_.clear(); }

std::streamoff vsl_b_istream::bytes_left() const
{
  if (!(*is_))
    return -1;
  std::streambuf* sb = is_->rdbuf();
  if (!sb)
    return -1;
  // Works on the streambuf, so measuring does not change the istream's state flags. -1 covers a
  // failed stream, a missing buffer, or a stream that cannot seek.
  const std::streampos here = sb->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here == std::streampos(std::streamoff(-1)))
    return -1;
  const std::streampos end = sb->pubseekoff(0, std::ios::end, std::ios::in);
  // The read position is restored before the end is checked, so even a failed end seek leaves the
  // position where it was.
  sb->pubseekpos(here, std::ios::in);
  if (end == std::streampos(std::streamoff(-1)) || end < here)
    return -1;
  return std::streamoff(end - here);
}

bool vsl_b_istream::can_hold(std::size_t n, std::size_t bytes_each) const
{
  // Guards n * bytes_each against wrapping. With a 64-bit size_t, n = 2^62 and bytes_each = 8
  // would wrap to 0 and pass the small-amount test. A bytes_each of 0 gives a total of 0, which is
  // accepted.
  if (bytes_each != 0 && n > std::numeric_limits<std::size_t>::max() / bytes_each)
    return false;
  const std::size_t total = n * bytes_each;
  // Small amounts are accepted without asking the stream; a short stream then fails the read itself.
  if (total <= (std::size_t(1) << 16))
    return true;
  const std::streamoff left = bytes_left();
  // Example: n = 100000 and bytes_each = 4 give 400000 bytes, above 65536, so the stream must
  // report at least 400000 bytes left. A stream that cannot seek gives -1 and thus false.
  return left >= 0 && total <= static_cast<unsigned long long>(left);
}

// ---------------------------------------------------------------------------------------------------
// vsl_b_ifstream


vsl_b_ifstream::vsl_b_ifstream(const std::string& filename, std::ios::openmode mode)
  : vsl_b_istream(open_file<std::ifstream>(filename, mode), header_read_later()), file_(static_cast<std::ifstream*>(is_))
{
  // Read here rather than by vsl_b_istream's constructor, so that the file is not lost when running
  // out of memory comes out of the reading.
  try
  {
    read_header();
  }
  catch (...)
  {
    // The base class does not own is_, and no destructor runs for a constructor that throws, so
    // the file is deleted here before rethrowing.
    delete file_;
    throw;
  }
}

vsl_b_ifstream::~vsl_b_ifstream() { delete file_; }

void vsl_b_ifstream::close()
{
  file_->close();
  clear_serialisation_records();
}

bool vsl_b_ifstream::is_open() const { return file_->is_open(); }

// ---------------------------------------------------------------------------------------------------
// Basic types

namespace
{
// Reads one byte; false (stream failed) at the end of the data.
inline bool get_byte(vsl_b_istream& is, unsigned char& b)
{
  if (!is)
    return false;
  // Reads with sbumpc on the streambuf instead of the istream's own get, so failures are
  // classified by the code below.
  std::streambuf* sb = is.is().rdbuf();
  int c = std::char_traits<char>::eof();
  try
  {
    if (sb)
      c = sb->sbumpc();
  }
  catch (...)
  {
    // Running out of memory is no bad stream; an error of the device is.
    vsl_detail::buffer_failed(is);
    return false;
  }
  if (c == std::char_traits<char>::eof())
  {
    // End of data sets eofbit and failbit together, so the caller's next `if (!is)` stops further
    // reads.
    is.is().setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  b = static_cast<unsigned char>(c);
  return true;
}

template <class T>
void write_al(vsl_b_ostream& os, T n)
{
  // The buffer is sized for the longest encoding of T; the converter returns how many of its bytes
  // the value needs.
  unsigned char buf[VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T))];
  const std::size_t len = vsl_convert_to_arbitrary_length(&n, buf, 1);
  os.os().write(reinterpret_cast<const char*>(buf), static_cast<std::streamsize>(len));
}

template <class T>
void read_al(vsl_b_istream& is, T& n, const char* type)
{
  if (!is)
    return;
  const std::size_t max_bytes = VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T));
  unsigned char buf[VSL_MAX_ARBITRARY_INT_BUFF_LENGTH(sizeof(T))];
  std::size_t k = 0;
  for (;;)
  {
    // Stops once max_bytes have been read with no terminating byte. No value of T encodes longer,
    // so a longer run cannot be a valid T.
    if (k == max_bytes)
    {
      std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream &, " << type << "& )\n"
                << "           Integer too big. Likely cause either file corruption, or\n"
                << "           file was created on platform with larger integer sizes.\n";
      vsl_detail::set_bad(is);
      return;
    }
    if (!get_byte(is, buf[k]))
      return;
    // The byte with the 0x80 bit set ends the integer, and k then counts the bytes taken. For
    // example, unsigned 300 arrives as 0x2C then 0x82, giving k = 2.
    if (buf[k++] & 0x80)
      break;
  }
  T v;
  // Decodes into a local first so that n keeps its old value on every failure path. The bounded
  // converter reports the bytes it consumed.
  if (vsl_convert_from_arbitrary_length_bounded(buf, k, &v, 1) != k)
  {
    // The value does not fit the type (message already written).
    vsl_detail::set_bad(is);
    return;
  }
  n = v;
}
} // namespace

void vsl_b_write(vsl_b_ostream& os, bool b) { os.os().put(b ? char(-1) : char(0)); }

void vsl_b_read(vsl_b_istream& is, bool& b)
{
  unsigned char c;
  // A byte of any non-zero value reads as true, not only the 0xFF written for true.
  if (get_byte(is, c))
    b = (c != 0);
}

void vsl_b_write(vsl_b_ostream& os, char n) { os.os().put(n); }

void vsl_b_read(vsl_b_istream& is, char& n)
{
  unsigned char c;
  if (get_byte(is, c))
    n = static_cast<char>(c);
}

void vsl_b_write(vsl_b_ostream& os, signed char n) { os.os().put(static_cast<char>(n)); }

void vsl_b_read(vsl_b_istream& is, signed char& n)
{
  unsigned char c;
  if (get_byte(is, c))
    n = static_cast<signed char>(c);
}

void vsl_b_write(vsl_b_ostream& os, unsigned char n) { os.os().put(static_cast<char>(n)); }

void vsl_b_read(vsl_b_istream& is, unsigned char& n)
{
  unsigned char c;
  if (get_byte(is, c))
    n = c;
}

void vsl_b_write(vsl_b_ostream& os, short n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, short& n) { read_al(is, n, "short"); }
void vsl_b_write(vsl_b_ostream& os, unsigned short n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, unsigned short& n) { read_al(is, n, "unsigned short"); }
void vsl_b_write(vsl_b_ostream& os, int n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, int& n) { read_al(is, n, "int"); }
void vsl_b_write(vsl_b_ostream& os, unsigned int n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, unsigned int& n) { read_al(is, n, "unsigned int"); }
void vsl_b_write(vsl_b_ostream& os, long n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, long& n) { read_al(is, n, "long"); }
void vsl_b_write(vsl_b_ostream& os, unsigned long n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, unsigned long& n) { read_al(is, n, "unsigned long"); }
void vsl_b_write(vsl_b_ostream& os, long long n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, long long& n) { read_al(is, n, "long long"); }
void vsl_b_write(vsl_b_ostream& os, unsigned long long n) { write_al(os, n); }
void vsl_b_read(vsl_b_istream& is, unsigned long long& n) { read_al(is, n, "unsigned long long"); }

void vsl_b_write(vsl_b_ostream& os, float n) { vsl_detail::write_raw(os, &n, 1); }

void vsl_b_read(vsl_b_istream& is, float& n)
{
  float v;
  // read_raw fills a local, so n changes only when all bytes of the value arrived.
  if (vsl_detail::read_raw(is, &v, 1))
    n = v;
}

void vsl_b_write(vsl_b_ostream& os, double n) { vsl_detail::write_raw(os, &n, 1); }

void vsl_b_read(vsl_b_istream& is, double& n)
{
  double v;
  if (vsl_detail::read_raw(is, &v, 1))
    n = v;
}

void vsl_b_write(vsl_b_ostream& os, const std::string& s)
{
  // The length is written in the signed form. Lengths up to 32767 give the same bytes as a length cast
  // to short; longer strings keep their true length (the reader decodes the unsigned form, which reads
  // the signed form of any non-negative number correctly).
  vsl_b_write(os, static_cast<long>(s.size()));
  os.os().write(s.data(), static_cast<std::streamsize>(s.size()));
}

void vsl_b_read(vsl_b_istream& is, std::string& s)
{
  if (!is)
    return;
  std::size_t length = 0;
  // The length is read in the unsigned form as size_t, matching the non-negative long written by
  // the writer.
  vsl_b_read(is, length);
  if (!is)
    return;
  std::string tmp;
  // read_bytes fills a temporary, so s keeps its old contents when the data is short or the length
  // is refused. Swap then moves the result in without copying.
  if (vsl_detail::read_bytes(is, tmp, length, "vsl_b_read(vsl_b_istream&, std::string&)"))
    s.swap(tmp);
}

void vsl_b_write(vsl_b_ostream& os, const char* s)
{
  // strlen + 1 writes the terminating NUL too, which is how the reader finds the end of the
  // string.
  os.os().write(s, static_cast<std::streamsize>(std::strlen(s) + 1));
}

void vsl_b_read(vsl_b_istream& is, char* s)
{
  unsigned char c;
  // Copies byte by byte up to and including the NUL. If the stream ends first, s holds the bytes
  // read so far with no terminator, and the stream has failed.
  while (get_byte(is, c))
  {
    *s++ = static_cast<char>(c);
    if (c == 0)
      return;
  }
}
