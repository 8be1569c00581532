#ifndef training_test_util_h_
#define training_test_util_h_
// Small helpers shared by the tests of the training library.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace training_test
{
inline void write_file(const std::string& path, const std::string& text)
{
  std::ofstream f(path.c_str(), std::ios::binary);
  f << text;
}

//: Files that are not regular files, made in the working directory under the given stem: a FIFO
//  without a writer (opening it for reading would wait for ever), a link to /dev/zero (a file that
//  never ends and holds no white space) and a directory. Each entry: what it is, its path.
inline std::vector<std::pair<std::string, std::string>> special_files(const std::string& stem)
{
  const std::string fifo = stem + "_fifo", zero = stem + "_zero", dir = stem + "_dir";
  std::remove(fifo.c_str());
  std::remove(zero.c_str());
  ::mkfifo(fifo.c_str(), 0644);
  if (::symlink("/dev/zero", zero.c_str()) != 0)
    std::remove(zero.c_str());
  ::mkdir(dir.c_str(), 0755);
  return {{"FIFO", fifo}, {"/dev/zero", zero}, {"directory", dir}};
}

inline std::string read_file(const std::string& path)
{
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

//: Sets (or, with a null value, removes) an environment variable for the life of the object and
//  restores the previous state afterwards.
class scoped_env
{
 public:
  scoped_env(const char* name, const char* value) : name_(name)
  {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~scoped_env()
  {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};
} // namespace training_test

#endif // training_test_util_h_
