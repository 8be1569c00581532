// Linked into every test executable (orvane_add_gtest): each test runs in a folder of its own, named
// after the test, inside the executable's scratch folder, so that tests run in parallel never share
// files. ORVANE_TEST_TMP_DIR names that folder (".": it is the working directory during the test).
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace
{
class own_folder_per_test : public testing::EmptyTestEventListener
{
 public:
  void OnTestStart(const testing::TestInfo& info) override
  {
    std::string name = std::string(info.test_suite_name()) + "." + info.name();
    for (char& c : name)
      if (c == '/' || c == ' ' || c == '\'')
        c = '_';
    std::error_code ec;
    home_ = std::filesystem::current_path(ec);
    std::filesystem::create_directory(name, ec);
    std::filesystem::current_path(name, ec);
    if (ec)
      home_.clear();
  }
  void OnTestEnd(const testing::TestInfo&) override
  {
    std::error_code ec;
    if (!home_.empty())
      std::filesystem::current_path(home_, ec);
  }

 private:
  std::filesystem::path home_;
};

struct installer
{
  installer() { testing::UnitTest::GetInstance()->listeners().Append(new own_folder_per_test); }
} install;
} // namespace
