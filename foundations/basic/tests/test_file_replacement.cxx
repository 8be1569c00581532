// Files written whole or not at all: the old file stays until the new one is complete, a failure
// or an exception leaves the old file and no temporary, the replaced file's permissions are kept,
// what is not a regular file is written in place, and SIGINT or SIGTERM removes the temporaries
// of a program that asked for it before ending it by the signal.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../ozb_file_replacement.h"

namespace
{
std::string read_file(const std::string& path)
{
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_text(const std::string& path, const std::string& text)
{
  std::ofstream f(path.c_str(), std::ios::binary);
  f << text;
}

//: A writer for ozb_write_file_whole that writes text and gives ok.
auto writer(const std::string& text, bool ok = true)
{
  return [text, ok](const std::string& path) {
    std::ofstream f(path.c_str(), std::ios::binary);
    f << text;
    f.close();
    return ok && !f.fail();
  };
}

//: The names in the working folder.
std::vector<std::string> names_here()
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned mode_of(const std::string& path)
{
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}
} // namespace

TEST(file_replacement, temporary_name_is_beside_the_target_and_ends_in_tmp)
{
  EXPECT_EQ(ozb_temporary_name("models/face.qmd"), "models/face.qmd." + std::to_string(::getpid()) + ".tmp");
}

TEST(file_replacement, the_old_file_stays_until_the_new_one_is_committed)
{
  write_text("a.txt", "old");
  ozb_file_replacement file("a.txt");
  ASSERT_FALSE(file.in_place());
  EXPECT_EQ(file.path(), ozb_temporary_name("a.txt"));
  write_text(file.path(), "new");
  EXPECT_EQ(read_file("a.txt"), "old");
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(read_file("a.txt"), "new");
  EXPECT_EQ(names_here(), std::vector<std::string>{"a.txt"});
}

TEST(file_replacement, a_replacement_not_committed_leaves_the_old_file_and_no_temporary)
{
  write_text("a.txt", "old");
  {
    ozb_file_replacement file("a.txt");
    write_text(file.path(), "half");
  }
  EXPECT_EQ(read_file("a.txt"), "old");
  EXPECT_EQ(names_here(), std::vector<std::string>{"a.txt"});
}

TEST(file_replacement, a_temporary_an_earlier_process_left_under_the_same_name_is_not_kept)
{
  write_text(ozb_temporary_name("a.txt"), "left over from a process of the same number, and longer");
  ASSERT_TRUE(ozb_write_file_whole("a.txt", writer("new")));
  EXPECT_EQ(read_file("a.txt"), "new");
  EXPECT_EQ(names_here(), std::vector<std::string>{"a.txt"});
}

TEST(file_replacement, write_file_whole_gives_the_new_file_or_the_old_one)
{
  const struct
  {
    const char* name;
    bool old_exists;
    bool write_ok;
    bool throws;
    bool expect_ok;
    const char* expect; // the file after ("" absent)
  } cases[] = {
    {"new file written", false, true, false, true, "new"},
    {"old file replaced", true, true, false, true, "new"},
    {"failed write, no old file", false, false, false, false, ""},
    {"failed write keeps the old file", true, false, false, false, "old"},
    {"exception keeps the old file", true, true, true, false, "old"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("f.txt");
    if (c.old_exists)
      write_text("f.txt", "old");
    bool ok = false;
    bool threw = false;
    try
    {
      ok = ozb_write_file_whole("f.txt", [&](const std::string& path) {
        writer("new")(path);
        if (c.throws)
          throw std::bad_alloc();
        return c.write_ok;
      });
    }
    catch (const std::bad_alloc&)
    {
      threw = true;
    }
    EXPECT_EQ(threw, c.throws);
    EXPECT_EQ(ok, c.expect_ok);
    if (*c.expect)
      EXPECT_EQ(read_file("f.txt"), c.expect);
    else
      EXPECT_FALSE(std::filesystem::exists("f.txt"));
    EXPECT_EQ(names_here().size(), *c.expect ? 1u : 0u) << "a temporary is left";
  }
}

TEST(file_replacement, the_replaced_files_permissions_are_kept)
{
  write_text("p.txt", "old");
  ::chmod("p.txt", 0640);
  ASSERT_TRUE(ozb_write_file_whole("p.txt", writer("new")));
  EXPECT_EQ(read_file("p.txt"), "new");
  EXPECT_EQ(mode_of("p.txt"), 0640u);
}

TEST(file_replacement, a_file_that_may_not_be_written_is_not_replaced)
{
  if (::geteuid() == 0)
    GTEST_SKIP() << "every file may be written by root";
  write_text("r.txt", "old");
  ::chmod("r.txt", 0444);
  EXPECT_FALSE(ozb_write_file_whole("r.txt", writer("new")));
  EXPECT_EQ(read_file("r.txt"), "old");
  EXPECT_EQ(names_here(), std::vector<std::string>{"r.txt"});
  ::chmod("r.txt", 0644);
}

TEST(file_replacement, what_is_not_a_regular_file_is_written_in_place)
{
  // A symbolic link is written through, as it is; so is a device.
  write_text("target.txt", "old");
  std::filesystem::remove("link.txt"); // from an earlier run in the same folder
  ASSERT_EQ(::symlink("target.txt", "link.txt"), 0);
  ASSERT_TRUE(ozb_write_file_whole("link.txt", writer("new")));
  EXPECT_EQ(read_file("target.txt"), "new");
  struct stat st;
  ASSERT_EQ(::lstat("link.txt", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ozb_file_replacement null("/dev/null");
  EXPECT_TRUE(null.in_place());
  EXPECT_EQ(null.path(), "/dev/null");
  EXPECT_TRUE(null.commit());
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(file_replacement, a_missing_folder_fails_and_leaves_nothing)
{
  EXPECT_FALSE(ozb_write_file_whole("no_such_folder/f.txt", writer("new")));
  EXPECT_FALSE(std::filesystem::exists("no_such_folder"));
}

namespace
{
//: Runs body in a child process that asked for its temporaries to be removed on the stop signals
//  (unless ignoring is set: then the signal is ignored first) and gives its wait status.
template <class Body>
int in_child(Body body, int ignored_signal = 0)
{
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    if (ignored_signal)
      std::signal(ignored_signal, SIG_IGN);
    ozb_remove_temporaries_on_signals();
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}
} // namespace

TEST(file_replacement, a_stop_signal_removes_the_temporaries_and_ends_the_process_by_the_signal)
{
  for (const int sig : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(sig);
    write_text("a.txt", "old a");
    const int status = in_child([sig] {
      ozb_file_replacement a("a.txt");
      write_text(a.path(), "half of a");
      ozb_file_replacement b("b.txt");
      write_text(b.path(), "half of b");
      ::raise(sig);
      ::_exit(3); // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(read_file("a.txt"), "old a");
    EXPECT_EQ(names_here(), std::vector<std::string>{"a.txt"});
  }
}

TEST(file_replacement, a_stop_signal_from_another_thread_reaches_the_writing_thread)
{
  // Threads started while the stop signals are blocked leave them to the thread that writes.
  const int status = in_child([] {
    ozb_file_replacement a("a.txt");
    write_text(a.path(), "half");
    pid_t self = ::getpid();
    std::thread t;
    {
      ozb_stop_signals_blocked blocked;
      t = std::thread([self] { ::kill(self, SIGTERM); });
    }
    t.join();
    // The signal is taken at the latest when the writing thread's mask lets it through.
    ::pause();
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(names_here().empty());
}

TEST(file_replacement, a_signal_the_program_ignores_stays_ignored)
{
  const int status = in_child(
    [] {
      ozb_file_replacement a("a.txt");
      write_text(a.path(), "whole");
      ::raise(SIGINT);
      if (!a.commit())
        ::_exit(4);
    },
    SIGINT);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file("a.txt"), "whole");
}
