// The orvane program stopped part-way through many examples, by a signal it cannot catch or by the
// ones that ask it to end: every parameter file it leaves is complete, SIGINT and SIGTERM leave no
// temporary, and a later run over the same output directory writes every file as a run that was
// never stopped.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane_example_set.h>
#include <orvane_interrupt_writes.h>
#include <orvane_tool.h>

#include "orvane_test_util.h"

using namespace orvane_test;

namespace
{
const unsigned n_examples = 150;

bool is_output(const std::string& name)
{
  for (const char* suffix : {".b_shape", ".b_tex", ".b_app"})
  {
    const std::string s(suffix);
    if (name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
      return true;
  }
  return false;
}

std::size_t n_files(const std::string& dir)
{
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return n;
}

//: Starts the program in dir on 3 threads writing to out/, its output streams to /dev/null.
pid_t start_orvane(const std::string& dir)
{
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0 || ::setenv("ORVANE_THREADS", "3", 1) != 0)
      ::_exit(120);
    ::execl(ORVANE_PROGRAM, ORVANE_PROGRAM, "-i", "set.tsf", "-d", "out/", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  return pid;
}
} // namespace

TEST(orvane_interrupted, a_run_stopped_part_way_leaves_only_complete_parameter_files)
{
  const std::string set = scratch_dir("interrupted_set");
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = n_examples;
  options.ni = 160;
  options.nj = 120;
  options.seed = 11;
  options.model.n_levels = 1;
  options.model.n_pixels = 300;
  ASSERT_TRUE(orvane_write_example_set(options));
  std::filesystem::create_directories(set + "/reference");
  const run_result ref = run_orvane(set, {"-i", "set.tsf", "-d", "reference/"}, {"ORVANE_THREADS=1"});
  ASSERT_EQ(ref.status, 0) << ref.err;
  std::map<std::string, std::string> reference;
  for (const auto& e : std::filesystem::directory_iterator(set + "/reference"))
    reference[e.path().filename().string()] = read_file(e.path().string());
  ASSERT_EQ(reference.size(), 3u * n_examples);

  // Stopped once a number of files are there (or at the end, on a machine too fast to catch it).
  const struct
  {
    int signal;
    std::size_t after_files;
  } stops[] = {{SIGKILL, 1}, {SIGKILL, 40}, {SIGTERM, 120}, {SIGINT, 200}, {SIGKILL, 300}, {SIGKILL, 420}};
  std::filesystem::remove_all(set + "/out");
  std::filesystem::create_directories(set + "/out");
  int n_stopped = 0;
  for (const auto& stop : stops)
  {
    SCOPED_TRACE(std::to_string(stop.signal) + " after " + std::to_string(stop.after_files) + " files");
    std::filesystem::remove_all(set + "/out");
    std::filesystem::create_directories(set + "/out");
    const pid_t pid = start_orvane(set);
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && n_files(set + "/out") < stop.after_files && std::chrono::steady_clock::now() < give_up)
    {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended)
    {
      ::kill(pid, stop.signal);
      ::waitpid(pid, &status, 0);
      n_stopped += WIFSIGNALED(status) ? 1 : 0;
    }

    // Every parameter file is one of a run that was never stopped. Anything else is a temporary
    // of a process killed by SIGKILL, which no output can be taken for; SIGINT and SIGTERM remove
    // the temporary being written before they end the process, and leave none.
    const std::string temporary_end = "." + std::to_string(pid) + ".tmp";
    for (const auto& e : std::filesystem::directory_iterator(set + "/out"))
    {
      const std::string name = e.path().filename().string();
      if (is_output(name))
        EXPECT_EQ(read_file(e.path().string()), reference.at(name)) << name;
      else
      {
        EXPECT_EQ(stop.signal, SIGKILL) << name << " is left";
        ASSERT_GT(name.size(), temporary_end.size()) << name;
        EXPECT_EQ(name.substr(name.size() - temporary_end.size()), temporary_end) << name;
        EXPECT_TRUE(is_output(name.substr(0, name.size() - temporary_end.size()))) << name;
      }
    }

    // A run over the same directory writes every file as if nothing had stopped before.
    const run_result again = run_orvane(set, {"-i", "set.tsf", "-d", "out/"});
    EXPECT_EQ(again.status, 0) << again.err;
    for (const auto& [name, text] : reference)
      EXPECT_EQ(read_file(set + "/out/" + name), text) << name;
  }
  EXPECT_GT(n_stopped, 0) << "no run was stopped before its end";
  std::filesystem::remove_all(set);
}

TEST(orvane_interrupted, sigint_or_sigterm_at_any_write_leaves_earlier_or_complete_files_and_no_temporary)
{
  // The program (orvane_main in a child process) is stopped just before each of its writes in
  // turn, on one thread and on three, over the files of an earlier run: every parameter file is
  // then the earlier one or the complete new one, and the temporary being written is gone.
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  const std::string set = scratch_dir("interrupted_at_writes");
  orvane_example_set_options options;
  options.dir = set;
  options.n_examples = 4;
  options.ni = 120;
  options.nj = 90;
  options.seed = 5;
  options.model.n_levels = 1;
  options.model.n_pixels = 200;
  ASSERT_TRUE(orvane_write_example_set(options));
  std::filesystem::create_directories(set + "/reference");
  const run_result ref = run_orvane(set, {"-i", "set.tsf", "-d", "reference/"}, {"ORVANE_THREADS=1"});
  ASSERT_EQ(ref.status, 0) << ref.err;
  std::map<std::string, std::string> reference;
  for (const auto& e : std::filesystem::directory_iterator(set + "/reference"))
    reference[e.path().filename().string()] = read_file(e.path().string());
  ASSERT_EQ(reference.size(), 3u * options.n_examples);

  for (const int sig : {SIGINT, SIGTERM})
    for (const char* threads : {"1", "3"})
    {
      long n_stopped = 0;
      for (long k = 1; k < 1000; ++k)
      {
        SCOPED_TRACE(std::to_string(sig) + " at write " + std::to_string(k) + " on " + threads + " threads");
        std::filesystem::remove_all(set + "/out");
        std::filesystem::create_directories(set + "/out");
        for (const auto& f : reference)
          write_file(set + "/out/" + f.first, "earlier\n");
        std::cout.flush();
        std::cerr.flush();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
          const int null = ::open("/dev/null", O_WRONLY);
          ::dup2(null, 1);
          ::dup2(null, 2);
          if (::chdir(set.c_str()) != 0 || ::setenv("ORVANE_THREADS", threads, 1) != 0)
            ::_exit(120);
          char* argv[] = {const_cast<char*>("orvane"), const_cast<char*>("-i"), const_cast<char*>("set.tsf"),
                          const_cast<char*>("-d"), const_cast<char*>("out/"), nullptr};
          orvane_writes::signal_at(k, sig);
          ::_exit(orvane_main(5, argv));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const bool stopped = WIFSIGNALED(status);
        if (stopped)
          EXPECT_EQ(WTERMSIG(status), sig);
        else
          EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::size_t n_names = 0;
        for (const auto& e : std::filesystem::directory_iterator(set + "/out"))
        {
          const std::string name = e.path().filename().string();
          ++n_names;
          const auto it = reference.find(name);
          if (it == reference.end())
          {
            ADD_FAILURE() << name << " is left";
            continue;
          }
          const std::string text = read_file(e.path().string());
          if (stopped)
            EXPECT_TRUE(text == "earlier\n" || text == it->second) << name;
          else
            EXPECT_EQ(text, it->second) << name;
        }
        EXPECT_EQ(n_names, reference.size());
        if (!stopped || ::testing::Test::HasFailure())
          break;
        ++n_stopped;
      }
      EXPECT_GE(n_stopped, long(reference.size())) << "a write of each file was stopped";
    }
  std::filesystem::remove_all(set);
}
