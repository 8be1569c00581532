// The example generator stopped by SIGINT or SIGTERM at each of its writes in turn (this program
// replaces write and writev, orvane_interrupt_writes.h), in a child process, into an empty folder
// and into one that holds an older complete set: it ends by the signal; every file it leaves is the
// file an uninterrupted run writes under that name or the older set's; no temporary is left, and
// no mark of a complete set. Then scripts/example-set, which scripts/demo runs, makes such a set
// again, after which orvane fits every example.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane_interrupt_writes.h>

#include <orvane_example_set.h>

#include "orvane_generator_runs.h"

using namespace orvane_generator_test;

namespace
{
const int n_examples = 4;

std::vector<std::string> args_for(const std::string& dir, const std::string& seed = "3")
{
  std::vector<std::string> args = {"-o", dir};
  for (const std::string& a : small_set_options(seed))
    args.push_back(a);
  return args;
}

std::string quote(const std::string& s)
{
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

//: Runs the shell command; its exit status (-1 when it did not exit).
int shell(const std::string& command)
{
  const int rc = std::system(command.c_str());
  return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

//: The sets the sweeps compare with: the one a run writes into "run" when nothing stops it, and an
// older one of other faces in the same folder, both made once per suite.
class generator_stopped : public ::testing::Test
{
 protected:
  static std::map<std::string, std::string> whole;
  static std::map<std::string, std::string> older;
  static std::string whole_out;
  static std::string home;

  static void SetUpTestSuite()
  {
    // The suite's own folder: ctest runs each test in a process of its own, in parallel.
    home = std::filesystem::current_path().string() + "/sets_" + std::to_string(::getpid());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string dir = home + "/run";
    const outcome r = run_generator(args_for(dir), home + "/whole", {});
    ASSERT_EQ(r.status, 0) << r.err;
    whole = files_under(dir);
    // As a run into "run" in a test's folder says it.
    whole_out = r.out;
    for (std::size_t at; (at = whole_out.find(dir)) != std::string::npos;)
      whole_out.replace(at, dir.size(), "run");
    std::filesystem::remove_all(dir);
    const outcome o = run_generator(args_for(dir, "5"), home + "/older", {});
    ASSERT_EQ(o.status, 0) << o.err;
    older = files_under(dir);
    std::filesystem::rename(dir, home + "/older");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(home); }

  //: Makes dir empty, or a copy of the older set.
  static void prepare(const std::string& dir, bool with_older_set)
  {
    std::filesystem::remove_all(dir);
    if (with_older_set)
      std::filesystem::copy(home + "/older", dir, std::filesystem::copy_options::recursive);
  }
};

std::map<std::string, std::string> generator_stopped::whole;
std::map<std::string, std::string> generator_stopped::older;
std::string generator_stopped::whole_out;
std::string generator_stopped::home;
} // namespace

TEST_F(generator_stopped, the_sets_differ_in_every_file_but_the_description_and_the_parts)
{
  // What the sweeps rely on to tell the new files from the old ones.
  ASSERT_EQ(whole.size(), std::size_t(2 * n_examples + 5));
  ASSERT_EQ(whole.count(orvane_example_set_mark), 1u);
  for (const auto& [name, bytes] : whole)
  {
    ASSERT_EQ(older.count(name), 1u) << name;
    if (name != "set.tsf" && name != "models/face.parts")
    {
      EXPECT_NE(older.at(name), bytes) << name;
    }
  }
  EXPECT_EQ(whole.at(orvane_example_set_mark), "orvane_make_examples -n 4 -w 96 -h 80 -s 3 -l 1 -p 100\n");
}

TEST_F(generator_stopped, at_each_write_it_leaves_only_whole_files_of_the_new_or_the_old_set_and_no_mark)
{
  if (!orvane_writes::available())
    GTEST_SKIP() << "writes cannot be interrupted in this build";
  const std::string dir = "run";
  const auto started = std::chrono::steady_clock::now();
  int n_runs = 0;
  for (const int sig : {SIGINT, SIGTERM})
    for (const bool with_older_set : {false, true})
    {
      long k = 1;
      for (;; ++k)
      {
        SCOPED_TRACE("signal " + std::to_string(sig) + " at write " + std::to_string(k) +
                     (with_older_set ? ", over an older set" : ", into an empty folder"));
        prepare(dir, with_older_set);
        const outcome r = run_generator(args_for(dir), "streams", [k, sig] { orvane_writes::signal_at(k, sig); });
        ++n_runs;
        const auto left = files_under(dir);
        if (r.status == 0)
        {
          // Past the last write: the whole set.
          EXPECT_EQ(differences(left, whole), "");
          EXPECT_EQ(r.out, whole_out);
          break;
        }
        ASSERT_EQ(r.status, -1000 - sig) << describe(r.status) << "\n" << r.err;
        const std::string faults =
            faults_of_unfinished(left, whole, with_older_set ? older : decltype(older){}, orvane_example_set_mark);
        EXPECT_EQ(faults, "");
        ASSERT_LT(k, 1000) << "the run never ends";
      }
      // At least one write per file.
      EXPECT_GT(k, long(whole.size()));
    }
  std::cout << n_runs << " runs in "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() << " s" << std::endl;
}

// scripts/demo makes the set through scripts/example-set, which must make a set that a run stopped
// part-way left again; orvane then fits every example.
TEST_F(generator_stopped, the_demos_check_makes_a_stopped_set_again_and_orvane_then_fits_every_example)
{
  if (!orvane_writes::available())
    GTEST_SKIP() << "writes cannot be interrupted in this build";
  const std::string dir = std::filesystem::absolute("run").string();
  std::string small;
  for (const std::string& a : small_set_options())
    small += " " + quote(a);
  for (const bool with_older_set : {false, true})
    for (long k = 1;; ++k)
    {
      SCOPED_TRACE("SIGINT at write " + std::to_string(k) + (with_older_set ? ", over an older set" : ""));
      prepare(dir, with_older_set);
      const outcome r = run_generator(args_for(dir), "streams", [k] { orvane_writes::signal_at(k, SIGINT); });
      if (r.status == 0)
        break;
      ASSERT_EQ(r.status, -1000 - SIGINT) << describe(r.status);
      ASSERT_EQ(shell("bash " + quote(ORVANE_EXAMPLE_SET_SCRIPT) + " " + quote(ORVANE_MAKE_EXAMPLES_PROGRAM) + " " +
                      quote(dir) + small + " > check.out 2>&1"),
                0)
          << read_file("check.out");
      EXPECT_EQ(differences(files_under(dir), whole), "");
      std::filesystem::create_directories(dir + "/out");
      ASSERT_EQ(shell("cd " + quote(dir) + " && " + quote(ORVANE_PROGRAM) +
                      " -i set.tsf -d out/ > ../orvane.out 2> ../orvane.err"),
                0)
          << read_file("orvane.err");
      int n_fitted = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir + "/out"))
        n_fitted += e.path().extension() == ".b_app" ? 1 : 0;
      EXPECT_EQ(n_fitted, n_examples);
      ASSERT_LT(k, 1000) << "the run never ends";
    }
}

TEST_F(generator_stopped, the_demos_check_leaves_a_complete_set_as_it_is)
{
  // A program that fails shows whether the check ran it.
  const std::string dir = "run";
  const std::string check = "bash " + quote(ORVANE_EXAMPLE_SET_SCRIPT) + " false " + quote(dir) + " > check.out 2>&1";
  prepare(dir, true);
  EXPECT_EQ(shell(check), 0) << read_file("check.out");
  EXPECT_EQ(differences(files_under(dir), older), "");
  for (const char* missing : {"set.complete", "set.tsf", "models/face.qmd"})
  {
    SCOPED_TRACE(missing);
    prepare(dir, true);
    std::filesystem::remove(dir + "/" + missing);
    EXPECT_EQ(shell(check), 1) << "the set is not made again";
  }
}

TEST_F(generator_stopped, a_file_size_limit_fails_the_write_and_leaves_the_other_files_whole)
{
  // A limit that every file of the set but the model keeps to.
  const std::size_t limit = whole.at("models/face.qmd").size() - 1;
  std::map<std::string, std::string> expected = whole;
  expected.erase("models/face.qmd");
  expected.erase(orvane_example_set_mark);
  for (const auto& [name, bytes] : expected)
    ASSERT_LT(bytes.size(), limit) << name;
  for (const bool with_older_set : {false, true})
  {
    SCOPED_TRACE(with_older_set ? "over an older set" : "into an empty folder");
    prepare("run", with_older_set);
    const outcome r = run_generator(args_for("run"), "streams", [limit] {
      const struct rlimit l = {rlim_t(limit), rlim_t(limit)};
      ::setrlimit(RLIMIT_FSIZE, &l);
    });
    EXPECT_EQ(r.status, 1) << describe(r.status);
    EXPECT_NE(r.err.find("orvane_write_example_set: cannot write run/models/face.qmd\n"), std::string::npos) << r.err;
    if (with_older_set)
      expected["models/face.qmd"] = older.at("models/face.qmd");
    EXPECT_EQ(differences(files_under("run"), expected), "");
  }
}
