// Linked into every test executable (orvane_add_gtest): each test runs in a folder of its own, named
// after the test, inside the executable's scratch folder, so that tests run in parallel never share
// files. ORVANE_TEST_TMP_DIR names that folder (".": it is the working directory during the test).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string current_directory()
{
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr)
  {
    if (buf.size() > (1u << 20))
      return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

class own_folder_per_test : public testing::EmptyTestEventListener
{
 public:
  void OnTestStart(const testing::TestInfo& info) override
  {
    home_ = current_directory();
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
      if (c == '/' || c == ' ' || c == '\'')
        c = '_';
    ::mkdir(name.c_str(), 0755);
    if (::chdir(name.c_str()) != 0)
      home_.clear();
  }
  void OnTestEnd(const testing::TestInfo&) override
  {
    if (!home_.empty() && ::chdir(home_.c_str()) != 0)
      home_.clear();
  }

 private:
  std::string home_;
};

struct installer
{
  installer() { testing::UnitTest::GetInstance()->listeners().Append(new own_folder_per_test); }
} install;
} // namespace
