#ifndef orvane_generator_runs_h_
#define orvane_generator_runs_h_
// Runs of the example generator (orvane_make_examples_main) in a child process made by fork, for
// the tests that stop it part-way: at a chosen write (orvane_interrupt_writes.h) or with a chosen
// allocation failing (orvane_count_allocations.h). The arming is the caller's, through a function
// the child calls just before the run; the child ends as the program does, through std::exit with
// the run's status, unless something ends it first.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <orvane_make_examples_main.h>

namespace orvane_generator_test
{
//: The options of the small set the tests make: few examples, small images, one level, few pixels.
inline std::vector<std::string> small_set_options(const std::string& seed = "3")
{
  return {"-n", "4", "-w", "96", "-h", "80", "-s", seed, "-l", "1", "-p", "100"};
}

//: What a run left: its status, or -1000 - the signal that ended it; its standard streams.
struct outcome
{
  int status = -2000;
  std::string out, err;
};

inline std::string read_file(const std::string& path)
{
  std::ifstream ifs(path.c_str(), std::ios::binary);
  std::ostringstream ss;
  ss << ifs.rdbuf();
  return ss.str();
}

//: The files under dir (all folders down), by their path relative to dir, and their contents.
inline std::map<std::string, std::string> files_under(const std::string& dir)
{
  std::map<std::string, std::string> files;
  if (!std::filesystem::exists(dir))
    return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (!e.is_directory())
      files[std::filesystem::relative(e.path(), dir).string()] = read_file(e.path().string());
  return files;
}

//: "ended by signal N" or "status N".
inline std::string describe(int status)
{
  return status <= -1000 ? "ended by signal " + std::to_string(-1000 - status) : "status " + std::to_string(status);
}

//: Runs the generator with the words args (after the program's name) in a child process, its
// standard streams into files named after streams. before_run is called in the child just before
// the run (to arm a failure), after_run just after it, before the exit.
inline outcome run_generator(const std::vector<std::string>& args, const std::string& streams,
                             const std::function<void()>& before_run, const std::function<void()>& after_run = {})
{
  const std::string out_path = streams + ".stdout";
  const std::string err_path = streams + ".stderr";
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  outcome r;
  const pid_t pid = ::fork();
  if (pid < 0)
    return r;
  if (pid == 0)
  {
    const int fd_out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fd_err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd_out, 1);
    ::dup2(fd_err, 2);
    ::close(fd_out);
    ::close(fd_err);
    // The stop signals as a program started from a shell finds them (a test runner may have
    // ignored or blocked them); a run that hangs ends by the alarm's signal.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::alarm(120);
    std::vector<std::string> words = {"orvane_make_examples"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
      argv.push_back(&w[0]);
    argv.push_back(nullptr);
    if (before_run)
      before_run();
    int status = 1;
    try
    {
      status = orvane_make_examples_main(int(words.size()), argv.data());
    }
    catch (...)
    {
      // As an exception that leaves main does.
      std::terminate();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (after_run)
      after_run();
    std::exit(status & 0xff);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
  {
  }
  if (WIFEXITED(status))
    r.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    r.status = -1000 - WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return r;
}

//: How the files got differ from those expected, by name: "" when they are the same.
inline std::string differences(const std::map<std::string, std::string>& got,
                               const std::map<std::string, std::string>& expected)
{
  std::string d;
  for (const auto& [name, bytes] : expected)
  {
    const auto g = got.find(name);
    if (g == got.end())
      d += "  " + name + " is missing\n";
    else if (g->second != bytes)
      d += "  " + name + " (" + std::to_string(g->second.size()) + " bytes) differs\n";
  }
  for (const auto& g : got)
    if (expected.count(g.first) == 0)
      d += "  " + g.first + " is there too\n";
  return d;
}

//: What is wrong with the files under a set's folder after a run that did not finish: a file that
// is neither the finished run's file of that name (in done) nor the one the folder held before (in
// before), a temporary left, or the mark. Empty when nothing is.
inline std::string faults_of_unfinished(const std::map<std::string, std::string>& left,
                                        const std::map<std::string, std::string>& done,
                                        const std::map<std::string, std::string>& before, const std::string& mark)
{
  std::string faults;
  for (const auto& [name, bytes] : left)
  {
    const auto d = done.find(name);
    const auto b = before.find(name);
    if (name == mark)
      faults += "  the mark " + name + " is there\n";
    else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
      faults += "  a temporary is left: " + name + "\n";
    else if (d == done.end() && b == before.end())
      faults += "  " + name + " is no file of the set\n";
    else if (!((d != done.end() && d->second == bytes) || (b != before.end() && b->second == bytes)))
      faults += "  " + name + " (" + std::to_string(bytes.size()) + " bytes) is neither the new file nor the old one\n";
  }
  return faults;
}
} // namespace orvane_generator_test

#endif // orvane_generator_runs_h_
