// Every test of these executables runs in a folder of its own (named after the test, inside the
// scratch folder), so that tests run in parallel never share files.
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>
#include <vul/vul_file.h>

namespace
{
class own_folder_per_test : public testing::EmptyTestEventListener
{
 public:
  void OnTestStart(const testing::TestInfo& info) override
  {
    home_ = vul_file::get_cwd();
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
      if (c == '/' || c == ' ' || c == '\'')
        c = '_';
    vul_file::make_directory(name);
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
