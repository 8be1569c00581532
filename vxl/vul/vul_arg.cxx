#include <vul/vul_arg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

// ---------------------------------------------------------------------------------------------------
// vul_arg_info_list

vul_arg_info_list::vul_arg_info_list() : help_("-?") {}

vul_arg_info_list::~vul_arg_info_list()
{
  for (vul_arg_base* a : args_)
    if (a->list_ == this)
      a->list_ = nullptr;
}

void vul_arg_info_list::add(vul_arg_base* arg)
{
  if (!arg->option_.empty() && arg->option_ == help_)
  {
    std::cerr << "vul_arg_info_list: WARNING: '-" << help_ << "' option reserved and will be ignored\n";
    return;
  }
  args_.push_back(arg);
}

void vul_arg_info_list::remove(vul_arg_base* arg)
{
  args_.erase(std::remove(args_.begin(), args_.end(), arg), args_.end());
}

void vul_arg_info_list::include(vul_arg_info_list& l)
{
  for (vul_arg_base* a : l.args_)
    add(a);
}

void vul_arg_info_list::set_help_option(const char* str) { help_ = str ? str : ""; }
void vul_arg_info_list::set_help_precis(const char* str) { precis_ = str ? str : ""; }
void vul_arg_info_list::set_help_description(const char* str) { description_ = str ? str : ""; }

namespace
{
// printf "%{wo}s %-{wt}s %s " of the three texts.
void format_line(std::ostream& os, std::size_t wo, std::size_t wt, const std::string& opt,
                 const std::string& type, const std::string& help)
{
  if (opt.size() < wo)
    os << std::string(wo - opt.size(), ' ');
  os << opt << ' ' << type;
  if (type.size() < wt)
    os << std::string(wt - type.size(), ' ');
  os << ' ' << help << ' ';
}
} // namespace

void vul_arg_info_list::display_help(const char* progname)
{
  std::ostream& os = std::cerr;
  os << "Usage: " << (progname ? progname : "aprog") << ' ';
  for (const vul_arg_base* a : args_)
  {
    os << '[' << a->option_;
    if (!a->type_.empty())
      os << ' ' << a->type_;
    os << "] ";
  }
  os << '\n';

  os << precis_ << '\n';

  std::size_t wo = std::max<std::size_t>(8, help_.size());
  std::size_t wt = 4;
  for (const vul_arg_base* a : args_)
  {
    if (a->help_.empty())
      continue;
    if (!a->option_.empty())
      wo = std::max(wo, a->option_.size());
    wt = std::max(wt, a->type_.size());
  }

  os << "REQUIRED:\n";
  for (vul_arg_base* a : args_)
  {
    if (!a->option_.empty() || a->help_.empty())
      continue;
    format_line(os, wo, wt, "", a->type_, a->help_);
    os << " [";
    a->print_value(os);
    os << "]\n";
  }
  os << '\n';

  os << "Optional:\n";
  format_line(os, wo, wt, "Switch", "Type", "Help [default value]");
  os << "\n\n";
  for (vul_arg_base* a : args_)
  {
    if (a->option_.empty() || a->help_.empty())
      continue;
    format_line(os, wo, wt, a->option_, a->type_, a->help_);
    os << " [";
    a->print_value(os);
    os << "]\n";
  }
  format_line(os, wo, wt, help_, "bool", "Print this message\n");

  if (!description_.empty())
    os << '\n' << description_;
}

void vul_arg_info_list::parse(int& argc, char**& argv, bool warn_about_unrecognized_arguments)
{
  for (std::size_t i = 0; i < args_.size(); ++i)
    for (std::size_t j = i + 1; j < args_.size(); ++j)
      if (!args_[i]->option_.empty() && args_[i]->option_ == args_[j]->option_)
        std::cerr << "vul_arg_info_list: WARNING: repeated switch [" << args_[i]->option_ << "]\n";

  for (vul_arg_base* a : args_)
    a->set_ = false;

  std::string progname;
  if (argc > 0 && argv[0])
  {
    progname = argv[0];
    const std::string::size_type slash = progname.find_last_of("/\\");
    if (slash != std::string::npos)
      progname = progname.substr(slash + 1);
  }

  std::vector<char*> words;
  for (int i = 1; i < argc; ++i)
    words.push_back(argv[i]);
  std::vector<bool> used(words.size(), false);

  bool any_option = false;
  for (const vul_arg_base* a : args_)
    any_option = any_option || !a->option_.empty();

  for (std::size_t i = 0; i < words.size(); ++i)
  {
    if (any_option && help_ == words[i])
    {
      display_help(progname.c_str());
      std::exit(1);
    }
    for (vul_arg_base* a : args_)
    {
      if (a->option_.empty() || a->option_ != words[i])
        continue;
      std::vector<char*> rest(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      rest.push_back(nullptr);
      const int n = a->parse(rest.data());
      used[i] = true;
      if (n >= 0)
      {
        for (int k = 0; k < n; ++k)
          used[i + 1 + static_cast<std::size_t>(k)] = true;
        i += static_cast<std::size_t>(n);
        a->set_ = true;
      }
      break;
    }
  }

  // Positional arguments take the unused words in order.
  std::size_t next = 0;
  int positional_index = 0;
  for (vul_arg_base* a : args_)
  {
    if (!a->option_.empty())
      continue;
    ++positional_index;
    while (next < words.size() && used[next])
      ++next;
    if (next >= words.size())
    {
      display_help(progname.c_str());
      std::cerr << "\nargParse::ERROR: Required arg " << positional_index << " not supplied\n\n";
      std::exit(1);
    }
    std::vector<char*> rest;
    for (std::size_t k = next; k < words.size(); ++k)
      if (!used[k])
        rest.push_back(words[k]);
    rest.push_back(nullptr);
    const int n = a->parse(rest.data());
    if (n >= 0)
    {
      a->set_ = true;
      for (int k = 0; k < n; ++k)
      {
        while (next < words.size() && used[next])
          ++next;
        if (next < words.size())
          used[next] = true;
      }
    }
  }

  int out = 1;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (!used[i])
      argv[out++] = words[i];
  if (argc > 0)
  {
    argc = out;
    argv[argc] = nullptr;
  }

  if (warn_about_unrecognized_arguments)
    for (int i = 1; i < argc; ++i)
      if (argv[i][0] == '-')
      {
        display_help(progname.c_str());
        std::cerr << "vul_arg_info_list: WARNING: Unparsed switch [" << argv[i] << "]\n";
      }
}

// ---------------------------------------------------------------------------------------------------
// vul_arg_base

vul_arg_base::vul_arg_base(vul_arg_info_list& l, const char* option, const char* help, const char* type)
  : option_(option ? option : ""), help_(help ? help : ""), type_(type ? type : ""), list_(&l)
{
  l.add(this);
}

vul_arg_base::~vul_arg_base()
{
  if (list_)
    list_->remove(this);
  if (list_ != &current_list())
    current_list().remove(this);
}

vul_arg_info_list& vul_arg_base::current_list()
{
  static vul_arg_info_list list;
  return list;
}

void vul_arg_base::set_help_option(const char* str) { current_list().set_help_option(str); }
void vul_arg_base::set_help_precis(const char* str) { current_list().set_help_precis(str); }
void vul_arg_base::set_help_description(const char* str) { current_list().set_help_description(str); }

void vul_arg_base::display_usage(const char* msg)
{
  if (msg)
    std::cerr << "** WARNING ** " << msg << '\n';
  current_list().display_help("");
}

void vul_arg_base::display_usage_and_exit(const char* msg)
{
  if (msg)
    std::cerr << "** ERROR ** " << msg << '\n';
  current_list().display_help("");
  std::exit(-1);
}

void vul_arg_parse(int& argc, char**& argv, bool warn_about_unrecognized_arguments)
{
  vul_arg_base::current_list().parse(argc, argv, warn_about_unrecognized_arguments);
}

void vul_arg_include(vul_arg_info_list& l) { vul_arg_base::current_list().include(l); }

void vul_arg_display_usage_and_exit(const char* msg) { vul_arg_base::display_usage_and_exit(msg); }

// ---------------------------------------------------------------------------------------------------
// Value types

namespace
{
int parse_failed(const char* word, const char* type)
{
  std::cerr << "vul_arg_parse: WARNING: Attempt to parse " << (word ? word : "(null)") << " as " << type
            << '\n';
  return -1;
}

// Whole-word integer parse into the range [lo, hi].
bool parse_integer(const char* word, long long lo, long long hi, long long& v)
{
  if (!word || !*word)
    return false;
  errno = 0;
  char* end = nullptr;
  v = std::strtoll(word, &end, 10);
  return errno == 0 && end != word && *end == '\0' && v >= lo && v <= hi;
}

bool parse_real(const char* word, double& v)
{
  if (!word || !*word)
    return false;
  char* end = nullptr;
  v = std::strtod(word, &end);
  return end != word && *end == '\0';
}
} // namespace

namespace vul_arg_detail
{
const char* traits<std::string>::type() { return "string"; }
int traits<std::string>::parse(std::string& value, char** argv)
{
  if (!argv || !argv[0])
  {
    std::cerr << __FILE__ ": no argument to string option\n";
    return -1;
  }
  value = argv[0];
  return 1;
}
std::ostream& traits<std::string>::print(std::ostream& os, const std::string& value)
{
  return os << '\'' << value << '\'';
}

const char* traits<bool>::type() { return "bool"; }
int traits<bool>::parse(bool& value, char**)
{
  value = true;
  return 0;
}
std::ostream& traits<bool>::print(std::ostream& os, const bool& value)
{
  return os << (value ? "set" : "not set");
}

const char* traits<int>::type() { return "integer"; }
int traits<int>::parse(int& value, char** argv)
{
  long long v = 0;
  if (!argv || !parse_integer(argv[0], INT_MIN, INT_MAX, v))
    return parse_failed(argv ? argv[0] : nullptr, "int");
  value = static_cast<int>(v);
  return 1;
}
std::ostream& traits<int>::print(std::ostream& os, const int& value) { return os << value; }

const char* traits<unsigned>::type() { return "integer"; }
int traits<unsigned>::parse(unsigned& value, char** argv)
{
  long long v = 0;
  if (!argv || !parse_integer(argv[0], 0, UINT_MAX, v))
    return parse_failed(argv ? argv[0] : nullptr, "unsigned");
  value = static_cast<unsigned>(v);
  return 1;
}
std::ostream& traits<unsigned>::print(std::ostream& os, const unsigned& value) { return os << value; }

const char* traits<long>::type() { return "integer"; }
int traits<long>::parse(long& value, char** argv)
{
  long long v = 0;
  if (!argv || !parse_integer(argv[0], LONG_MIN, LONG_MAX, v))
    return parse_failed(argv ? argv[0] : nullptr, "long");
  value = static_cast<long>(v);
  return 1;
}
std::ostream& traits<long>::print(std::ostream& os, const long& value) { return os << value; }

const char* traits<float>::type() { return "float"; }
int traits<float>::parse(float& value, char** argv)
{
  double v = 0;
  if (!argv || !parse_real(argv[0], v))
    return parse_failed(argv ? argv[0] : nullptr, "float");
  value = static_cast<float>(v);
  return 1;
}
std::ostream& traits<float>::print(std::ostream& os, const float& value) { return os << value; }

const char* traits<double>::type() { return "float"; }
int traits<double>::parse(double& value, char** argv)
{
  double v = 0;
  if (!argv || !parse_real(argv[0], v))
    return parse_failed(argv ? argv[0] : nullptr, "double");
  value = v;
  return 1;
}
std::ostream& traits<double>::print(std::ostream& os, const double& value) { return os << value; }
} // namespace vul_arg_detail
