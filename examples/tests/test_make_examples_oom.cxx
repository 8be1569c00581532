// The example generator when memory runs out at one moment of its run. This program replaces the
// global operator new, and malloc, calloc and realloc outside the sanitizers
// (orvane_count_allocations.h): a run over a small set is made once as it is, which gives its files,
// its output and its number of allocations T; then, for N from 1 to T (every step-th N), a child
// process made by fork makes the N-th allocation of the same run fail once, into an empty folder
// or, every other N, into one that holds an older complete set. The child must end through exit
// (never by a signal), and either
// - with status 0, the output and the files of the normal run, or
// - with status 1, a report of memory that could not be had on its error stream, and only complete
//   files: each the normal run's file of that name or the older set's; no temporary and no mark of a
//   complete set.
// The same holds for the allocations of the program's exit (the static objects' clean-up), which
// must leave the status and the files as they were, and for the command lines that end in the
// program's own message.
//
// ORVANE_GENERATOR_SWEEP_STEP sets the step (by default the one that gives about 300 runs per part
// of the sweep, 60 under the sanitizers: a few seconds each; 1 tries every allocation); ORVANE_GENERATOR_SWEEP_ONLY=N runs the one child that
// fails allocation N (over an older set with ORVANE_GENERATOR_SWEEP_OVER_OLDER=1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane_count_allocations.h>
#include <orvane_scoped_env.h>

#include <orvane_example_set.h>

#include "orvane_generator_runs.h"

using namespace orvane_generator_test;

namespace
{
//: Parts the sweep is split into (one test each, run in parallel).
const int n_parts = 4;

//: The file a child creates when the allocation it was made to fail did fail. It is written last
// of all, after the static objects' clean-up (which may be where it failed): its name is kept where
// no destructor takes it away.
char flag_file[4096];
__attribute__((destructor)) void note_failed_allocation_at_the_end()
{
  if (flag_file[0] != '\0' && orvane_alloc::nth_failed())
  {
    // What failed: "c" an allocation of the C library's own, "n" one of operator new.
    const int fd = ::open(flag_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
    {
      const char* what = orvane_alloc::nth_failed_in_c_library() ? "c" : "n";
      if (::write(fd, what, 1) != 1)
        what = nullptr;
      ::close(fd);
    }
  }
}

//: The file in which a child leaves the number of allocations of its run (empty in the parent).
char count_file[4096];

//: A run with its fail_at-th allocation failing, counted from the start of the run or, with
// at_exit, from its return (the allocations of the program's exit); fail_at 0: none fails, and the
// child leaves the run's number of allocations. failed tells whether the allocation failed.
struct sweep_run
{
  outcome r;
  bool failed = false;
  bool failed_in_c_library = false;
  long allocations = 0;
};

sweep_run run_failing(const std::vector<std::string>& args, long fail_at, bool at_exit = false)
{
  const std::string flag = std::filesystem::absolute("failed.flag").string();
  const std::string count = std::filesystem::absolute("allocations").string();
  std::remove(flag.c_str());
  std::remove(count.c_str());
  static long started = 0;
  sweep_run s;
  s.r = run_generator(
      args, "streams",
      [&] {
        std::snprintf(flag_file, sizeof flag_file, "%s", flag.c_str());
        if (fail_at == 0)
          std::snprintf(count_file, sizeof count_file, "%s", count.c_str());
        started = orvane_alloc::total();
        if (fail_at > 0 && !at_exit)
          orvane_alloc::fail_nth(fail_at);
      },
      [&] {
        if (count_file[0] != '\0')
        {
          const long n = orvane_alloc::total() - started;
          if (FILE* f = std::fopen(count_file, "w"))
          {
            std::fprintf(f, "%ld\n", n);
            std::fclose(f);
          }
        }
        if (fail_at > 0 && at_exit)
          orvane_alloc::fail_nth(fail_at);
      });
  s.failed = std::filesystem::exists(flag);
  s.failed_in_c_library = s.failed && read_file(flag) == "c";
  if (FILE* f = std::fopen(count.c_str(), "r"))
  {
    if (std::fscanf(f, "%ld", &s.allocations) != 1)
      s.allocations = 0;
    std::fclose(f);
  }
  return s;
}

//: The lines of text that are neither reports of memory that could not be had nor what follows
// from them (a builder's report that the model it was building could not be built after the one
// that ran out of memory said so), nor warnings that a thread could not be started. Empty also
// when text holds no report of memory.
std::string other_reports(const std::string& text)
{
  std::istringstream ss(text);
  std::string line, other;
  bool memory = false;
  while (std::getline(ss, line))
  {
    const auto ends = [&line](const std::string& s) {
      return line.size() >= s.size() && line.compare(line.size() - s.size(), s.size(), s) == 0;
    };
    if (line == "orvane_make_examples: not enough memory" || ends(" Not enough memory; no model built."))
      memory = true;
    else if (!(memory && (ends(" cannot be built; no model built.") || ends(" No texture model built.") ||
                          ends(" No shape model; no model built.") || ends(" No model built."))) &&
             line.compare(0, 9, "WARNING: ") != 0)
      other += "  " + line + "\n";
  }
  return memory ? other : "  (no report of memory)\n" + other;
}

bool only_warnings(const std::string& text)
{
  std::istringstream ss(text);
  std::string line;
  while (std::getline(ss, line))
    if (line.compare(0, 9, "WARNING: ") != 0)
      return false;
  return true;
}

std::vector<std::string> args_for(const std::string& dir, const std::string& seed = "3")
{
  std::vector<std::string> args = {"-o", dir};
  for (const std::string& a : small_set_options(seed))
    args.push_back(a);
  return args;
}

//: The normal run into "run" and an older set of other faces, made once per suite.
class generator_out_of_memory : public ::testing::TestWithParam<int>
{
 protected:
  static std::map<std::string, std::string> whole;
  static std::map<std::string, std::string> older;
  static std::string whole_out;
  static long allocations;
  static std::string home;
  static std::string older_dir;

  static void SetUpTestSuite()
  {
    // One thread, so that the N-th allocation is the same one in every run.
    ::setenv("ORVANE_THREADS", "1", 1);
    // The suite's own folder: ctest runs each test in a process of its own, in parallel. The
    // normal run is made in it under the name the tests use, "run".
    home = std::filesystem::absolute("suite_" + std::to_string(::getpid())).string();
    older_dir = home + "/older_set";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const orvane_scoped_working_dir in_home(home);
    sweep_run normal = run_failing(args_for("run"), 0);
    ASSERT_EQ(normal.r.status, 0) << normal.r.err;
    ASSERT_EQ(normal.r.err, "");
    whole = files_under("run");
    whole_out = normal.r.out;
    // A second run, after another as the children's are, gives the number of allocations.
    std::filesystem::remove_all("run");
    normal = run_failing(args_for("run"), 0);
    ASSERT_EQ(normal.r.status, 0) << normal.r.err;
    ASSERT_EQ(differences(files_under("run"), whole), "");
    allocations = normal.allocations;
    ASSERT_GT(allocations, 0);
    std::filesystem::remove_all("run");
    const sweep_run o = run_failing(args_for(older_dir, "5"), 0);
    ASSERT_EQ(o.r.status, 0) << o.r.err;
    older = files_under(older_dir);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(home); }

  static void prepare(const std::string& dir, bool with_older_set)
  {
    std::filesystem::remove_all(dir);
    if (with_older_set)
      std::filesystem::copy(older_dir, dir, std::filesystem::copy_options::recursive);
  }
};

std::map<std::string, std::string> generator_out_of_memory::whole;
std::map<std::string, std::string> generator_out_of_memory::older;
std::string generator_out_of_memory::whole_out;
long generator_out_of_memory::allocations = 0;
std::string generator_out_of_memory::home;
std::string generator_out_of_memory::older_dir;
} // namespace

TEST_P(generator_out_of_memory, one_allocation_that_fails_gives_status_one_a_message_and_only_whole_files)
{
  const int part = GetParam();
  const long total = allocations;
  const long step =
      orvane_env_number("ORVANE_GENERATOR_SWEEP_STEP",
                        std::max(1L, total / ((orvane_alloc::c_library_fails() ? 300 : 60) * n_parts)));
  const long only = orvane_env_number("ORVANE_GENERATOR_SWEEP_ONLY", 0);
  std::cout << "part " << part << ": " << total << " allocations in a run, every " << step << "-th made to fail in "
            << n_parts << " parts" << std::endl;
  const auto started = std::chrono::steady_clock::now();
  int n_runs = 0, n_status_0 = 0, n_status_1 = 0, n_faults = 0;
  // Sample i makes allocation 1 + i * step fail; this part takes every n_parts-th sample. A few past
  // the end of the run check that a failure that never comes changes nothing.
  for (long i = part; 1 + i * step <= total + 20; i += n_parts)
  {
    const long n = only > 0 ? only : 1 + i * step;
    const bool with_older_set = only > 0 ? orvane_env_number("ORVANE_GENERATOR_SWEEP_OVER_OLDER", 0) > 0 : (i / n_parts) % 2 == 1;
    prepare("run", with_older_set);
    const sweep_run s = run_failing(args_for("run"), n);
    const auto left = files_under("run");
    ++n_runs;
    std::ostringstream why;
    if (s.r.status == 0)
    {
      ++n_status_0;
      if (left != whole)
        why << "status 0 without the whole set:\n" << differences(left, whole);
      if (s.r.out != whole_out || !only_warnings(s.r.err))
        why << "status 0 with other output; ";
    }
    else if (s.r.status == 1)
    {
      ++n_status_1;
      if (!s.failed)
        why << "status 1 without a failed allocation; ";
      if (s.r.err.empty())
        why << "status 1 without a message; ";
      const std::string other = other_reports(s.r.err);
      if (!other.empty())
        why << "reported as another failure than memory:\n" << other;
      // Memory that ran out before the first file was touched leaves the older set whole, its mark
      // included; a failure after the mark would leave the new set whole; any other set has no mark.
      if (left != whole && !(with_older_set && left == older))
        why << faults_of_unfinished(left, whole, with_older_set ? older : decltype(older){}, orvane_example_set_mark);
    }
    else
      why << describe(s.r.status);
    if (!why.str().empty())
    {
      ++n_faults;
      ADD_FAILURE() << "allocation " << n << " of " << total << " failing"
                    << (s.failed_in_c_library ? " (in the C library)" : "")
                    << (with_older_set ? ", over an older set" : "") << ": " << why.str()
                    << (n_faults <= 5 ? "\n--- stdout\n" + s.r.out + "--- stderr\n" + s.r.err : std::string());
    }
    if (only > 0)
      break;
  }
  std::cout << n_runs << " runs in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s: "
            << n_status_0 << " with status 0, " << n_status_1 << " with status 1, " << n_faults << " faults"
            << std::endl;
}

INSTANTIATE_TEST_SUITE_P(parts, generator_out_of_memory, ::testing::Range(0, n_parts),
                         [](const ::testing::TestParamInfo<int>& info) { return "part_" + std::to_string(info.param); });

// Each allocation of the program's exit, after the run has returned, failing in turn: the program
// still ends with the run's status and its files, never by a signal.
TEST(generator_out_of_memory_at_exit, memory_that_runs_out_as_the_program_exits_never_ends_it_by_a_signal)
{
  ::setenv("ORVANE_THREADS", "1", 1);
  std::filesystem::remove_all("run");
  const sweep_run normal = run_failing(args_for("run"), 0);
  ASSERT_EQ(normal.r.status, 0) << normal.r.err;
  const auto whole = files_under("run");
  for (long n = 1;; ++n)
  {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of the exit failing");
    std::filesystem::remove_all("run");
    const sweep_run s = run_failing(args_for("run"), n, true);
    EXPECT_EQ(s.r.status, 0) << describe(s.r.status) << "\n" << s.r.err;
    EXPECT_EQ(s.r.out, normal.r.out);
    EXPECT_EQ(differences(files_under("run"), whole), "");
    if (!s.failed)
      break;
    ASSERT_LT(n, 10000) << "the failure never stops happening";
  }
}

// The command lines that end in the program's own message (the option list, refused options), with
// each allocation on the way failing in turn: the same output and status, or status 1 with the
// memory message last; never a signal.
TEST(generator_out_of_memory_on_the_command_line, memory_that_runs_out_on_the_way_to_the_usage_or_a_refusal_gives_status_one)
{
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-?"}, std::vector<std::string>{"-n", "0"}})
  {
    const sweep_run normal = run_failing(args, 0);
    ASSERT_EQ(normal.r.status, 1);
    ASSERT_NE(normal.r.err, "");
    int n_reported = 0;
    for (long n = 1;; ++n)
    {
      SCOPED_TRACE(args[0] + ", allocation " + std::to_string(n));
      const sweep_run s = run_failing(args, n);
      if (!s.failed)
      {
        EXPECT_EQ(s.r.err, normal.r.err);
        break;
      }
      ASSERT_EQ(s.r.status, 1) << describe(s.r.status) << "\n" << s.r.err;
      const std::string last = "orvane_make_examples: not enough memory\n";
      if (s.r.err.size() >= last.size() && s.r.err.compare(s.r.err.size() - last.size(), last.size(), last) == 0)
        ++n_reported;
      else
      {
        EXPECT_EQ(s.r.out, normal.r.out);
        EXPECT_EQ(s.r.err, normal.r.err);
      }
      ASSERT_LT(n, 100000) << "the failure never stops happening";
    }
    EXPECT_GT(n_reported, 0);
  }
}
