// vul_arg: parsing, usage text and exit statuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vul/vul_arg.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
// A modifiable argv built from words; argv[0] is the program path.
struct command_line
{
  std::vector<std::string> words;
  std::vector<char*> ptrs;
  int argc;
  char** argv;
  explicit command_line(std::vector<std::string> w) : words(std::move(w))
  {
    for (std::string& s : words)
      ptrs.push_back(&s[0]);
    ptrs.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = ptrs.data();
  }
  std::vector<std::string> remaining() const { return std::vector<std::string>(argv, argv + argc); }
};

// A regular expression matching exactly the given text.
std::string as_regex(const std::string& text)
{
  std::string out;
  for (char c : text)
  {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
      out += '\\';
    out += c;
  }
  return out;
}

const char* tsf_help = "TSF file giving points + images";
const char* dir_help = "Base directory for data to be output.";

const std::string two_option_usage_tail =
    "\n"
    "REQUIRED:\n"
    "\n"
    "Optional:\n"
    "  Switch Type   Help [default value] \n"
    "\n"
    "      -i string TSF file giving points + images  ['']\n"
    "      -d string Base directory for data to be output.  ['']\n"
    "      -? bool   Print this message\n"
    " ";
} // namespace

TEST(vul_arg, usage_of_two_string_options)
{
  vul_arg<std::string> i("-i", tsf_help);
  vul_arg<std::string> d("-d", dir_help);
  CaptureStderr();
  vul_arg_base::display_usage();
  EXPECT_EQ(GetCapturedStderr(), "Usage:  [-i string] [-d string] \n" + two_option_usage_tail);
}

TEST(vul_arg_death, usage_and_exit_of_two_string_options)
{
  vul_arg<std::string> i("-i", tsf_help);
  vul_arg<std::string> d("-d", dir_help);
  EXPECT_EXIT(vul_arg_display_usage_and_exit(), testing::ExitedWithCode(255),
              "^" + as_regex("Usage:  [-i string] [-d string] \n" + two_option_usage_tail) + "$");
  EXPECT_EXIT(vul_arg_display_usage_and_exit("bad input"), testing::ExitedWithCode(255),
              "^\\*\\* ERROR \\*\\* bad input\nUsage:  \\[-i string\\]");
}

TEST(vul_arg_death, help_switch_prints_usage_with_program_name_and_exits_1)
{
  vul_arg<std::string> i("-i", tsf_help);
  vul_arg<std::string> d("-d", dir_help);
  command_line cl({"/some/dir/myprog", "-i", "x.tsf", "-?"});
  const std::string expected = "Usage: myprog [-i string] [-d string] \n"
                               "\nREQUIRED:\n\nOptional:\n  Switch Type   Help [default value] \n\n"
                               "      -i string TSF file giving points + images  ['x.tsf']\n"
                               "      -d string Base directory for data to be output.  ['']\n"
                               "      -? bool   Print this message\n ";
  EXPECT_EXIT(vul_arg_parse(cl.argc, cl.argv), testing::ExitedWithCode(1), "^" + as_regex(expected) + "$");
}

TEST(vul_arg, usage_widths_and_value_forms)
{
  vul_arg<int> n("-n", "Number", 3);
  vul_arg<bool> v("-verbose", "Talk");
  vul_arg<double> s("-s", "Scale", 0.5);
  vul_arg<std::string> quiet("-q"); // no help text: not listed, no effect on the widths
  vul_arg<std::string> pos(nullptr, "Input file");
  CaptureStderr();
  vul_arg_base::display_usage("watch out");
  EXPECT_EQ(GetCapturedStderr(),
            "** WARNING ** watch out\n"
            "Usage:  [-n integer] [-verbose bool] [-s float] [-q string] [ string] \n"
            "\n"
            "REQUIRED:\n"
            "         string  Input file  ['']\n"
            "\n"
            "Optional:\n"
            "  Switch Type    Help [default value] \n"
            "\n"
            "      -n integer Number  [3]\n"
            "-verbose bool    Talk  [not set]\n"
            "      -s float   Scale  [0.5]\n"
            "      -? bool    Print this message\n"
            " ");
}

TEST(vul_arg, parsing_sets_values_and_removes_used_words)
{
  vul_arg<std::string> name("-name", "A name", "none");
  vul_arg<int> n("-n", "Count", 1);
  vul_arg<unsigned> u("-u", "Unsigned", 2);
  vul_arg<float> f("-f", "Float", 0.5f);
  vul_arg<double> d("-d", "Double", 0.25);
  vul_arg<bool> b("-b", "Flag");
  vul_arg<bool> c("-c", "Other flag");
  vul_arg<long> l("-l", "Long", 0);
  command_line cl({"prog", "left", "-n", "5", "-name", "-x", "-f", "1.5", "-d", "-2e3", "-b", "-n", "-7",
                   "-u", "40", "-l", "123456789012", "right"});
  CaptureStderr();
  vul_arg_parse(cl.argc, cl.argv);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(name(), "-x") << "a string takes the next word whatever it looks like";
  EXPECT_EQ(n(), -7) << "the last occurrence wins";
  EXPECT_EQ(u(), 40u);
  EXPECT_EQ(f(), 1.5f);
  EXPECT_EQ(d(), -2000.0);
  EXPECT_TRUE(b());
  EXPECT_TRUE(b.set());
  EXPECT_FALSE(c());
  EXPECT_FALSE(c.set());
  EXPECT_EQ(l(), 123456789012L);
  EXPECT_EQ(cl.remaining(), (std::vector<std::string>{"prog", "left", "right"}));
  EXPECT_EQ(cl.argv[cl.argc], nullptr);
}

TEST(vul_arg, positional_arguments_take_unused_words_in_order)
{
  vul_arg<std::string> first;
  vul_arg<int> second;
  vul_arg<bool> flag("-v", "Verbose");
  command_line cl({"prog", "a.txt", "-v", "12", "extra"});
  vul_arg_parse(cl.argc, cl.argv);
  EXPECT_EQ(first(), "a.txt");
  EXPECT_EQ(second(), 12);
  EXPECT_TRUE(flag());
  EXPECT_EQ(cl.remaining(), (std::vector<std::string>{"prog", "extra"}));
}

TEST(vul_arg_death, missing_positional_argument_exits_1)
{
  vul_arg<std::string> first(nullptr, "First");
  vul_arg<std::string> second(nullptr, "Second");
  command_line cl({"prog", "only"});
  EXPECT_EXIT(vul_arg_parse(cl.argc, cl.argv), testing::ExitedWithCode(1),
              "REQUIRED:\n         string First  \\['only'\\]\n.*\nargParse::ERROR: Required arg 2 not supplied\n\n$");
}

TEST(vul_arg, bad_values_and_unparsed_switches_are_reported)
{
  vul_arg<int> n("-n", "Count", 4);
  vul_arg<unsigned> u("-u", "Unsigned", 4);
  vul_arg<std::string> s("-s", "Text", "t");
  command_line cl({"prog", "-n", "12abc", "-u", "-3", "-zap", "-s"});
  CaptureStderr();
  vul_arg_parse(cl.argc, cl.argv);
  const std::string err = GetCapturedStderr();
  EXPECT_NE(err.find("vul_arg_parse: WARNING: Attempt to parse 12abc as int\n"), std::string::npos) << err;
  EXPECT_NE(err.find("vul_arg_parse: WARNING: Attempt to parse -3 as unsigned\n"), std::string::npos) << err;
  EXPECT_NE(err.find(": no argument to string option\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Usage: prog [-n integer] [-u integer] [-s string] \n"), std::string::npos) << err;
  EXPECT_NE(err.find("vul_arg_info_list: WARNING: Unparsed switch [-3]\n"), std::string::npos) << err;
  EXPECT_NE(err.find("vul_arg_info_list: WARNING: Unparsed switch [-zap]\n"), std::string::npos) << err;
  EXPECT_EQ(n(), 4);
  EXPECT_EQ(u(), 4u);
  EXPECT_EQ(s(), "t");
  EXPECT_FALSE(n.set());
  EXPECT_EQ(cl.remaining(), (std::vector<std::string>{"prog", "12abc", "-3", "-zap"}));

  // Without warnings nothing is printed for leftovers.
  command_line quiet({"prog", "-other"});
  CaptureStderr();
  vul_arg_parse(quiet.argc, quiet.argv, false);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(quiet.remaining(), (std::vector<std::string>{"prog", "-other"}));
}

TEST(vul_arg, repeated_and_reserved_switches)
{
  CaptureStderr();
  vul_arg<bool> h("-?", "Mine");
  EXPECT_EQ(GetCapturedStderr(), "vul_arg_info_list: WARNING: '--?' option reserved and will be ignored\n");
  vul_arg<int> a("-x", "First", 1);
  vul_arg<int> b("-x", "Second", 2);
  command_line cl({"prog", "-x", "9"});
  CaptureStderr();
  vul_arg_parse(cl.argc, cl.argv);
  EXPECT_EQ(GetCapturedStderr(), "vul_arg_info_list: WARNING: repeated switch [-x]\n");
  EXPECT_EQ(a(), 9);
  EXPECT_EQ(b(), 2);
}

TEST(vul_arg, separate_list_and_help_settings)
{
  vul_arg_info_list list;
  vul_arg<int> k(list, "-k", "Kay", 7);
  list.set_help_option("-h");
  list.set_help_precis("Does things.");
  list.set_help_description("More words.\n");
  CaptureStderr();
  list.display_help("tool");
  EXPECT_EQ(GetCapturedStderr(),
            "Usage: tool [-k integer] \n"
            "Does things.\n"
            "REQUIRED:\n"
            "\n"
            "Optional:\n"
            "  Switch Type    Help [default value] \n"
            "\n"
            "      -k integer Kay  [7]\n"
            "      -h bool    Print this message\n"
            " \nMore words.\n");
  EXPECT_EQ(list.args().size(), 1u);
  command_line cl({"prog", "-k", "8"});
  list.parse(cl.argc, cl.argv, true);
  EXPECT_EQ(k(), 8);
}

TEST(vul_arg, arguments_leave_the_list_when_destroyed)
{
  const std::size_t before = vul_arg_base::current_list().args().size();
  {
    vul_arg<int> temporary("-t", "Temporary", 0);
    EXPECT_EQ(vul_arg_base::current_list().args().size(), before + 1);
  }
  EXPECT_EQ(vul_arg_base::current_list().args().size(), before);
}
