// Memory that runs out at any one moment of a run of the tool. This program replaces the global
// operator new, and malloc, calloc and realloc, through which the C library allocates for fopen,
// fdopen and its streams and libjpeg and libtiff for their images (orvane_count_allocations.h): a
// run of orvane_main over a small generated set is made once as it is, which gives its files, its
// console text and its number of allocations T; then, for N from 1 to T (every N, or every
// step-th), a child process made by fork makes the N-th allocation of the same run fail once, runs
// orvane_main into an output folder of its own and exits as the program does, through std::exit
// with orvane_main's status (the static objects' clean-up included). The child must end so (no
// signal, no abort), and either
// - with status 0, the files, the standard output and the standard error of the normal run (the
//   error stream may also hold the warning that a thread could not be started), or
// - with status 1, something on its error stream, and only files of the normal run: each file it
//   leaves is the normal run's file of that name, and nothing else (no temporary ".tmp" file). What
//   it reports is memory that could not be had ("not enough memory", a file that could not be
//   saved for want of it included), never another failure (a file called unreadable, an example
//   called unusable, a file that could not be saved without the memory named as the reason).
// A failure that never happened (N past the end of the run) must give status 0.
//
// The runs are made on 1 and 3 threads, and each thread count is split into parts that take every
// part-th sample, so that the parts run as tests of their own. The environment sets the size of the
// sweep: ORVANE_OOM_SWEEP_STEP (take every N-th allocation; by default the step that gives about
// 400 runs per test), ORVANE_OOM_SWEEP_EXAMPLES (examples of the set, 6 by default). scripts/oom-sweep
// runs every N. ORVANE_OOM_SWEEP_ONLY=N runs the one child that fails allocation N (to follow it in a
// debugger).
#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane_count_allocations.h>
#include <orvane_scoped_env.h>

#include <orvane_example_set.h>
#include <orvane_tool.h>

#include "orvane_test_util.h"

using namespace orvane_test;

namespace
{
//: Number of parts each thread count's sweep is split into (one test each).
const int n_parts = 4;
//: Runs per test when the environment does not set the step.
const long runs_per_test = 400;

//: The files of a directory and their contents.
std::map<std::string, std::string> files_in(const std::string& dir)
{
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = read_file(e.path().string());
  return files;
}

//: What a run left: its status (-1000 - signal when it did not return), its streams and files.
struct run_outcome
{
  int status = -1000;
  std::string out, err;
  std::map<std::string, std::string> files;
  bool failed_allocation = false;
};

//: The file a child creates when the allocation it was made to fail did fail (empty in the parent).
// It is written last of all, after the static objects' clean-up (which may be where it failed): its
// name is kept where no destructor takes it away.
char flag_file[4096];
void note_failed_allocation()
{
  if (flag_file[0] != '\0' && orvane_alloc::nth_failed())
  {
    const int fd = ::open(flag_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
      ::close(fd);
  }
}
// Run by the C library once the handlers that std::exit runs are done, the static objects'
// destructors among them.
__attribute__((destructor)) void note_failed_allocation_at_the_end() { note_failed_allocation(); }

//: When the allocation that a child makes fail is counted from.
enum class failing_from
{
  the_start, //!< the start of orvane_main
  the_exit   //!< the end of orvane_main: the allocations of the program's exit
};

//: Runs orvane_main with the words args (after the program's name) in the working directory on
// threads threads, writing to out_dir/ (made empty first), its standard streams into files beside
// it. With fail_at > 0 the run is made in a child process, which ends through std::exit, in which
// the fail_at-th allocation counted from `from` fails; else in this process (it must then not end
// the process).
run_outcome run_tool(const std::string& out_dir, unsigned threads, long fail_at,
                     const std::vector<std::string>& args = {"-i", "set.tsf", "-d", "<out>/"},
                     failing_from from = failing_from::the_start)
{
  std::filesystem::remove_all(out_dir);
  std::filesystem::create_directories(out_dir);
  const std::string out_path = out_dir + ".stdout";
  const std::string err_path = out_dir + ".stderr";
  const std::string flag_path = out_dir + ".failed";
  std::remove(flag_path.c_str());
  std::vector<std::string> words = {"orvane"};
  for (const std::string& a : args)
    words.push_back(a == "<out>/" ? out_dir + "/" : a);
  const std::string thread_count = std::to_string(threads);

  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t pid = fail_at > 0 ? ::fork() : 0;
  run_outcome r;
  if (pid < 0)
    return r;
  int status = 0;
  if (pid == 0)
  {
    // In the child (or here, for the normal run): the streams go to files.
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    const int fd_out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fd_err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd_out, 1);
    ::dup2(fd_err, 2);
    ::close(fd_out);
    ::close(fd_err);
    ::setenv("ORVANE_THREADS", thread_count.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& w : words)
      argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int argc = int(words.size());
    char** argp = argv.data();
    if (fail_at > 0)
    {
      std::snprintf(flag_file, sizeof flag_file, "%s", flag_path.c_str());
      // A run that hangs ends by the alarm's signal.
      ::alarm(120);
      if (from == failing_from::the_start)
        orvane_alloc::fail_nth(fail_at);
    }
    try
    {
      status = orvane_main(argc, argp);
    }
    catch (...)
    {
      // As an exception that leaves main does (the test framework would catch it in the child).
      std::terminate();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    if (fail_at > 0)
    {
      if (from == failing_from::the_exit)
        orvane_alloc::fail_nth(fail_at);
      // As the program ends: the static objects are cleaned up, and the flag file written last.
      std::exit(status & 0xff);
    }
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    r.status = status & 0xff;
  }
  else
  {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
      r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      r.status = -1000 - WTERMSIG(status);
    r.failed_allocation = std::filesystem::exists(flag_path);
  }
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  r.files = files_in(out_dir);
  return r;
}

//: True when every line of text is a warning (a thread that could not be started).
bool only_warnings(const std::string& text)
{
  std::istringstream ss(text);
  std::string line;
  while (std::getline(ss, line))
    if (line.compare(0, 9, "WARNING: ") != 0)
      return false;
  return true;
}

//: The lines of a run that ended with status 1 that are not reports of memory that could not be had
// (nor the lines of a run that went well): a report of another failure (a file called unreadable,
// an example called unusable) where memory was what failed.
std::string other_reports(const run_outcome& r)
{
  std::string other;
  std::istringstream out(r.out);
  std::string line;
  while (std::getline(out, line))
    if (line != "Loading Appearance Model from models/face.qmd" && line != "Unable to load set.tsf : not enough memory" &&
        !(line.compare(0, 5, "face_") == 0 && line.find(".pts : face_") != std::string::npos))
      other += "  out: " + line + "\n";
  std::istringstream err(r.err);
  while (std::getline(err, line))
  {
    const auto starts = [&line](const char* s) { return line.compare(0, std::strlen(s), s) == 0; };
    const auto ends = [&line](const char* s) {
      const std::size_t n = std::strlen(s);
      return line.size() >= n && line.compare(line.size() - n, n, s) == 0;
    };
    const bool memory = (starts("Not enough memory to ") && ends(".")) ||
                        line == "Failed to read model from models/face.qmd : not enough memory" ||
                        line == "process_examples: not enough memory; no example is processed." ||
                        (starts("Unable to process example ") && line.find(" : not enough memory") != std::string::npos) ||
                        (starts("Failed to save to ") && ends(" : not enough memory")) || starts("WARNING: ") ||
                        ends(" examples could not be processed.");
    if (!memory)
      other += "  err: " + line + "\n";
  }
  return other;
}

//: The first line of text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

//: The suites that run the tool over a small generated set, made once per suite.
class generated_set : public ::testing::Test
{
 protected:
  static std::string set_dir;

  static void SetUpTestSuite()
  {
    set_dir = scratch_dir("oom_sweep_set_" + std::to_string(::getpid()));
    orvane_example_set_options options;
    options.dir = set_dir;
    options.n_examples = unsigned(orvane_env_number("ORVANE_OOM_SWEEP_EXAMPLES", 6));
    options.ni = 120;
    options.nj = 90;
    options.seed = 11;
    options.model.n_levels = 1;
    options.model.n_pixels = 200;
    ASSERT_TRUE(orvane_write_example_set(options));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(set_dir); }
};

std::string generated_set::set_dir;

class orvane_oom_sweep : public generated_set, public ::testing::WithParamInterface<std::tuple<unsigned, int>>
{
};

class orvane_oom_at_exit : public generated_set
{
};

} // namespace

TEST_P(orvane_oom_sweep, one_allocation_that_fails_gives_status_one_and_only_files_of_the_normal_run)
{
  const unsigned threads = std::get<0>(GetParam());
  const int part = std::get<1>(GetParam());
  const orvane_scoped_working_dir in_set(set_dir);

  // The normal run, twice: the second gives the number of allocations of a run made after another,
  // as the children's are, and must write what the first wrote.
  const run_outcome normal = run_tool("normal", threads, 0);
  ASSERT_EQ(normal.status, 0) << normal.err;
  ASSERT_EQ(normal.err, "");
  ASSERT_FALSE(normal.files.empty());
  const long before = orvane_alloc::total();
  const run_outcome again = run_tool("normal", threads, 0);
  const long total = orvane_alloc::total() - before;
  ASSERT_EQ(again.status, 0);
  ASSERT_EQ(again.files, normal.files);
  ASSERT_EQ(again.out, normal.out);
  ASSERT_GT(total, 0);

  const long step = orvane_env_number("ORVANE_OOM_SWEEP_STEP", std::max(1L, total / (runs_per_test * n_parts)));
  std::cout << "threads " << threads << ", part " << part << ": " << total << " allocations in a run, every "
            << step << "-th made to fail in " << n_parts << " parts" << std::endl;

  // Sample i makes allocation 1 + i * step fail; this part takes every n_parts-th sample. A few past
  // the end of the run check that a failure that never comes changes nothing.
  std::map<std::string, int> reports;
  int n_runs = 0, n_status_0 = 0, n_status_1 = 0, n_signals = 0, n_faults = 0;
  const auto started = std::chrono::steady_clock::now();
  const long only = orvane_env_number("ORVANE_OOM_SWEEP_ONLY", 0);
  for (long i = part; 1 + i * step <= total + 50; i += n_parts)
  {
    const long n = only > 0 ? only : 1 + i * step;
    const run_outcome r = run_tool("fail_" + std::to_string(n), threads, n);
    ++n_runs;
    bool ok = true;
    std::ostringstream why;
    if (r.status == 0)
    {
      ++n_status_0;
      ok = r.files == normal.files && r.out == normal.out && only_warnings(r.err);
      why << "status 0 with other output";
    }
    else if (r.status == 1)
    {
      ++n_status_1;
      ++reports[first_line(r.err.empty() ? r.out : r.err)];
      // "Unable to load <description>" goes to the standard output, the other reports to the error stream.
      why << "status 1";
      if (!r.failed_allocation)
      {
        ok = false;
        why << " without a failed allocation";
      }
      if (r.err.empty() && r.out.compare(0, 15, "Unable to load ") != 0)
      {
        ok = false;
        why << " without a message";
      }
      const std::string other = other_reports(r);
      if (!other.empty())
      {
        ok = false;
        why << "; reported as another failure than memory:\n" << other;
      }
      for (const auto& f : r.files)
      {
        const auto same = normal.files.find(f.first);
        if (same == normal.files.end() || same->second != f.second)
        {
          ok = false;
          why << "; " << f.first << (same == normal.files.end() ? " is not a file of the normal run" : " differs");
        }
      }
    }
    else
    {
      ok = false;
      n_signals += r.status <= -1000 ? 1 : 0;
      why << (r.status <= -1000 ? "ended by signal " + std::to_string(-1000 - r.status)
                                : "status " + std::to_string(r.status));
    }
    if (!ok)
    {
      // The first faults with the run's output; the others without.
      if (++n_faults <= 10)
        ADD_FAILURE() << "allocation " << n << " of " << total << " failing, on " << threads
                      << " threads: " << why.str() << "\n--- stdout\n"
                      << r.out << "--- stderr\n"
                      << r.err;
      else
        ADD_FAILURE() << "allocation " << n << " of " << total << " failing, on " << threads
                      << " threads: " << why.str();
    }
    else
      std::filesystem::remove_all("fail_" + std::to_string(n));
    if (only > 0)
      break;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << n_runs << " runs in " << seconds << " s: " << n_status_0 << " with status 0, " << n_status_1
            << " with status 1, " << n_signals << " ended by a signal, " << n_faults
            << " faults. First lines of the reports:\n";
  for (const auto& rep : reports)
    std::cout << "  " << rep.second << " x " << rep.first << "\n";
}

// Each allocation that the program makes as it exits, after orvane_main has returned (the static
// objects' clean-up: the class registries, the streams), failing in turn: the program still ends
// with orvane_main's status and its files, never by a signal.
TEST_F(orvane_oom_at_exit, memory_that_runs_out_as_the_program_exits_never_ends_it_by_a_signal)
{
  const orvane_scoped_working_dir in_set(set_dir);
  for (const unsigned threads : {1u, 3u})
  {
    const run_outcome normal = run_tool("normal", threads, 0);
    ASSERT_EQ(normal.status, 0) << normal.err;
    for (long n = 1;; ++n)
    {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of the exit failing, on " + std::to_string(threads) +
                   " threads");
      const run_outcome r =
          run_tool("exit_" + std::to_string(n), threads, n, {"-i", "set.tsf", "-d", "<out>/"}, failing_from::the_exit);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, normal.out);
      EXPECT_EQ(r.files, normal.files);
      if (!r.failed_allocation)
        break;
      ASSERT_LT(n, 10000) << "the failure never stops happening";
    }
  }
}

TEST(orvane_oom_sweep_usage, memory_that_runs_out_on_the_way_to_the_usage_text_gives_a_message_and_status_one)
{
  // An option missing: the usage text and the option list, status 255 (-1); the help switch: the
  // option list, status 1. With each allocation on the way failing in turn: the same, or status 1
  // and, last, one line that says what could not be done for lack of memory.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-i", "set.tsf"}, std::vector<std::string>{"-?"}})
  {
    const run_outcome normal = run_tool("usage", 1, 1L << 40, args);
    ASSERT_FALSE(normal.failed_allocation);
    ASSERT_NE(normal.err.find("Optional:"), std::string::npos) << normal.err;
    long n = 1;
    int n_reported = 0;
    for (;; ++n)
    {
      SCOPED_TRACE(args[0] + ", allocation " + std::to_string(n));
      const run_outcome r = run_tool("usage", 1, n, args);
      if (!r.failed_allocation)
        break;
      const std::size_t last = r.err.rfind('\n', r.err.size() < 2 ? 0 : r.err.size() - 2);
      const std::string last_line = r.err.substr(last == std::string::npos ? 0 : last + 1);
      if (last_line.compare(0, 21, "Not enough memory to ") == 0)
      {
        EXPECT_EQ(r.status, 1) << r.err;
        ++n_reported;
      }
      else
      {
        EXPECT_EQ(r.status, normal.status);
        EXPECT_EQ(r.out, normal.out);
        EXPECT_EQ(r.err, normal.err);
      }
      ASSERT_LT(n, 100000) << "the failure never stops happening";
    }
    EXPECT_GT(n_reported, 0) << "a run that reaches the usage allocates";
  }
}

INSTANTIATE_TEST_SUITE_P(threads_and_parts, orvane_oom_sweep,
                         ::testing::Combine(::testing::Values(1u, 3u), ::testing::Range(0, n_parts)),
                         [](const ::testing::TestParamInfo<std::tuple<unsigned, int>>& info) {
                           return "threads_" + std::to_string(std::get<0>(info.param)) + "_part_" +
                                  std::to_string(std::get<1>(info.param));
                         });
