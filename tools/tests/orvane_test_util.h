#ifndef orvane_test_util_h_
#define orvane_test_util_h_
// Helpers of the orvane program's tests: running the program in a directory and capturing its
// streams and exit status, reading and copying files.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace orvane_test
{
//: Captures what is written to a standard stream while it lives.
class capture
{
 public:
  explicit capture(std::ostream& os) : os_(os), old_(os.rdbuf(ss_.rdbuf())) {}
  ~capture() { os_.rdbuf(old_); }
  std::string text() const { return ss_.str(); }

 private:
  std::ostream& os_;
  std::stringstream ss_;
  std::streambuf* old_;
};

struct run_result
{
  int status = -1000; // exit status, or -1000 when the program did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

inline std::string read_file(const std::string& path)
{
  std::ifstream ifs(path.c_str(), std::ios::binary);
  std::ostringstream ss;
  ss << ifs.rdbuf();
  return ss.str();
}

inline void write_file(const std::string& path, const std::string& text)
{
  std::ofstream ofs(path.c_str(), std::ios::binary | std::ios::trunc);
  ofs << text;
}

inline std::string quote(const std::string& s)
{
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

//: A fresh, empty scratch directory named name under the test's scratch folder (an absolute path,
//  so that it stays valid for a command that changes directory).
inline std::string scratch_dir(const std::string& name)
{
  const std::string dir =
      std::filesystem::absolute(std::string(ORVANE_TEST_TMP_DIR) + "/" + name).lexically_normal().string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

//: Runs program with args in directory dir (the words are passed as they are, even empty ones),
// with the environment variables of env ("NAME=value" each) added to the environment.
inline run_result run_in(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {})
{
  const std::string out = dir + "/.stdout";
  const std::string err = dir + "/.stderr";
  std::string cmd = "cd " + quote(dir) + " && env";
  for (const std::string& e : env)
    cmd += " " + quote(e);
  cmd += " " + quote(program);
  for (const std::string& a : args)
    cmd += " " + quote(a);
  cmd += " > " + quote(out) + " 2> " + quote(err);
  const int rc = std::system(cmd.c_str());
  run_result r;
  if (rc != -1 && WIFEXITED(rc))
    r.status = WEXITSTATUS(rc);
  r.out = read_file(out);
  r.err = read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

//: Runs the orvane program built with the tests.
inline run_result run_orvane(const std::string& dir, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {})
{
  return run_in(dir, ORVANE_PROGRAM, args, env);
}

//: Number of lines of text that equal line.
inline int count_lines(const std::string& text, const std::string& line)
{
  std::istringstream ss(text);
  std::string l;
  int n = 0;
  while (std::getline(ss, l))
    n += l == line ? 1 : 0;
  return n;
}

//: Copies the directory tree from to to (replacing to).
inline void copy_tree(const std::string& from, const std::string& to)
{
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}
} // namespace orvane_test

#endif // orvane_test_util_h_
