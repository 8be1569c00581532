/*
 * Answers questions about paths through stat() and reshapes path strings around their last '/' and
 * '.'. Every query goes through stat_of, so each reports false or 0 when the path cannot be
 * examined, and throws std::bad_alloc only on ENOMEM. The name functions build on each other:
 * strip_extension cuts the length of extension() off the end, and basename starts from
 * strip_directory.
 */
#include <vul/vul_file.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// stat() of the path; false when the path cannot be examined. The system finding no memory for the
// call (ENOMEM) says nothing about the path: std::bad_alloc.
bool stat_of(const std::string& path, struct stat& st)
{
  // errno is cleared first so the ENOMEM test reads this call's failure and not a value left over
  // from an earlier call.
  errno = 0;
  if (::stat(path.c_str(), &st) == 0)
    return true;
  if (errno == ENOMEM)
    throw std::bad_alloc();
  return false;
}
} // namespace

bool vul_file::exists(const std::string& path)
{
  struct stat st;
  return stat_of(path, st);
}

bool vul_file::is_directory(const std::string& path)
{
  struct stat st;
  return stat_of(path, st) && S_ISDIR(st.st_mode);
}

bool vul_file::is_regular_file(const std::string& path)
{
  struct stat st;
  return stat_of(path, st) && S_ISREG(st.st_mode);
}

unsigned long vul_file::size(const std::string& path)
{
  struct stat st;
  // The 0 returned here cannot be told apart from the size of an empty file.
  if (!stat_of(path, st))
    return 0;
  return static_cast<unsigned long>(st.st_size);
}

bool vul_file::make_directory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

std::string vul_file::get_cwd()
{
  std::vector<char> buf(4096);
  // Every failure doubles the buffer, starting from 4096 bytes; once the 2 MiB attempt (the first
  // size above 1 << 20) fails, "" is returned whatever the cause.
  while (::getcwd(buf.data(), buf.size()) == nullptr)
  {
    if (buf.size() > (1u << 20))
      return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

std::string vul_file::extension(const std::string& path)
{
  const std::string::size_type dot = path.rfind('.');
  if (dot == std::string::npos)
    return std::string();
  const std::string::size_type slash = path.rfind('/');
  // A dot that comes before the last slash belongs to a directory name, so "a.b/c" gives "".
  if (slash != std::string::npos && slash > dot)
    return std::string();
  return path.substr(dot);
}

std::string vul_file::strip_extension(const std::string& path)
{
  return path.substr(0, path.size() - extension(path).size());
}

std::string vul_file::strip_directory(const std::string& path)
{
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string vul_file::basename(const std::string& path, const char* suffix)
{
  std::string b = strip_directory(path);
  if (suffix)
  {
    const std::size_t n = std::strlen(suffix);
    // Testing n first keeps b.size() - n from wrapping; a suffix equal to the whole name leaves
    // "".
    if (n <= b.size() && b.compare(b.size() - n, n, suffix) == 0)
      b.erase(b.size() - n);
  }
  return b;
}

std::string vul_file::dirname(const std::string& path)
{
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}
