#include "fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <unistd.h>

#include <orvane_tool.h>
#include <vsl/vsl_binary_io.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>

namespace orvane_fuzz
{
namespace
{
std::set<std::string>& scratch_files()
{
  static std::set<std::string> files;
  return files;
}

void remove_scratch_files()
{
  for (const std::string& path : scratch_files())
    std::remove(path.c_str());
}
} // namespace

std::string scratch_file(const std::string& suffix)
{
  // Memory-backed /dev/shm, when there is one, keeps the file writes out of the fuzzing's way.
  const char* env = std::getenv("TMPDIR");
  const std::string dir = env && *env ? env : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const std::string path = dir + "/orvane_fuzz_" + std::to_string(getpid()) + suffix;
  if (scratch_files().empty())
    std::atexit(remove_scratch_files);
  scratch_files().insert(path);
  return path;
}

std::string input_file(const std::uint8_t* data, std::size_t size, const std::string& suffix)
{
  const std::string path = scratch_file(suffix);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
  {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

unseekable_buf::unseekable_buf(const std::uint8_t* data, std::size_t size)
  : next_(reinterpret_cast<const char*>(data)), end_(reinterpret_cast<const char*>(data) + size)
{
}

unseekable_buf::int_type unseekable_buf::underflow()
{
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  if (next_ == end_)
    return traits_type::eof();
  // Hand out at most 512 bytes at a time, as a pipe hands out what has been written so far.
  const char* start = next_;
  next_ += std::min<std::ptrdiff_t>(end_ - next_, 512);
  char* p = const_cast<char*>(start);
  setg(p, p, const_cast<char*>(next_));
  return traits_type::to_int_type(*gptr());
}

unseekable_buf::pos_type unseekable_buf::seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode)
{
  return pos_type(off_type(-1));
}

unseekable_buf::pos_type unseekable_buf::seekpos(pos_type, std::ios_base::openmode)
{
  return pos_type(off_type(-1));
}

void register_loaders_once()
{
  static const bool done = [] {
    register_loaders();
    return true;
  }();
  (void)done;
}

void read_model(vsl_b_istream& is)
{
  register_loaders_once();
  zelk_mr_app_model model;
  vsl_b_read(is, model);
  if (!is)
    return;
  std::string why;
  zelk_model_can_fit(model, why);
}
} // namespace orvane_fuzz
