#ifndef orvane_scoped_env_h_
#define orvane_scoped_env_h_
// An environment variable set for the life of an object, for the tests that choose a policy or a
// number of threads through the environment; and a working folder for the life of an object, for
// the tests that run a program on a set whose description names its folders relative to it; and
// a whole number read from the environment, for the sweeps whose size it can set.

#include <cstdlib>
#include <filesystem>
#include <string>

//: Sets (or, with a null value, removes) an environment variable for the life of the object and
//  restores the previous state afterwards.
class orvane_scoped_env
{
 public:
  orvane_scoped_env(const char* name, const char* value) : name_(name)
  {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    set(value);
  }
  ~orvane_scoped_env()
  {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  orvane_scoped_env(const orvane_scoped_env&) = delete;
  orvane_scoped_env& operator=(const orvane_scoped_env&) = delete;

  //: Gives the variable another value (null removes it) until the object ends.
  void set(const char* value)
  {
    if (value)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

//: The positive whole number the environment variable name holds, or fallback when it is unset,
//  empty or holds anything else.
inline long orvane_env_number(const char* name, long fallback)
{
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0')
    return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return (*end == '\0' && n > 0) ? n : fallback;
}

//: Works in dir for the life of the object, and in the folder it found afterwards.
class orvane_scoped_working_dir
{
 public:
  explicit orvane_scoped_working_dir(const std::string& dir) : home_(std::filesystem::current_path())
  {
    std::filesystem::current_path(dir);
  }
  ~orvane_scoped_working_dir() { std::filesystem::current_path(home_); }
  orvane_scoped_working_dir(const orvane_scoped_working_dir&) = delete;
  orvane_scoped_working_dir& operator=(const orvane_scoped_working_dir&) = delete;

 private:
  std::filesystem::path home_;
};

#endif // orvane_scoped_env_h_
