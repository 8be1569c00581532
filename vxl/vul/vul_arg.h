#ifndef vul_arg_h_
#define vul_arg_h_
//:
// \file
// \brief Command-line arguments declared as objects, parsed by vul_arg_parse.
//
//   vul_arg<std::string> in_path("-i", "TSF file giving points + images");
//   vul_arg<int> n("-n", "Number of levels", 3);
//   vul_arg<std::string> positional;             // no option: takes the next unused word
//   vul_arg_parse(argc, argv);
//   use(in_path(), n());
//
// Each vul_arg registers itself, in construction order, in a list (by default the global one) and
// leaves it again when destroyed. Type texts shown in the usage: std::string and char* "string", bool
// "bool", int/unsigned/long "integer", float/double "float".
//
// Parsing (vul_arg_parse): words equal to an argument's option (exact match) set it from the following
// word(s): a string takes the next word whatever it looks like, a number must parse completely, a bool
// option takes no word and sets the value to true. The last occurrence wins. The help switch ("-?" by
// default) prints the usage to std::cerr and exits with status 1. Arguments without an option take the
// remaining words in order; a missing one prints the usage and "argParse::ERROR: Required arg N not
// supplied" and exits with status 1. argc/argv are reduced to the program name and the unused words;
// unused words starting with '-' are reported ("vul_arg_info_list: WARNING: Unparsed switch [w]").
//
// Usage text (all on std::cerr): "Usage: " progname ' ' and "[option type] " per argument; the precis;
// "REQUIRED:" with one line per positional argument; "Optional:" with a header line and one line per
// optioned argument; the help-switch line; the description. Each line is printf
// "%{W_opt}s %-{W_type}s %s " of option, type and help, then " [" value "]\n".

#include <iosfwd>
#include <string>
#include <vector>

class vul_arg_base;

//: A list of arguments with its help settings; the global list collects every vul_arg declared without
// an explicit list.
class vul_arg_info_list
{
 public:
  vul_arg_info_list();
  ~vul_arg_info_list();
  vul_arg_info_list(const vul_arg_info_list&) = delete;
  vul_arg_info_list& operator=(const vul_arg_info_list&) = delete;

  //: Appends an argument (done by vul_arg's constructor).
  void add(vul_arg_base* arg);
  //: Removes an argument (done by vul_arg's destructor).
  void remove(vul_arg_base* arg);
  //: Appends the arguments of another list.
  void include(vul_arg_info_list& l);

  //: The help switch; "-?" by default.
  void set_help_option(const char* str);
  //: Text printed after the "Usage:" line.
  void set_help_precis(const char* str);
  //: Text printed after the help-switch line.
  void set_help_description(const char* str);

  //: Parses argc/argv as described in vul_arg.h.
  void parse(int& argc, char**& argv, bool warn_about_unrecognized_arguments);

  //: Writes the usage text for program name progname to std::cerr.
  void display_help(const char* progname = nullptr);

  //: The arguments, in registration order.
  const std::vector<vul_arg_base*>& args() const { return args_; }

 private:
  std::vector<vul_arg_base*> args_;
  std::string help_;
  std::string description_;
  std::string precis_;
};

//: Base of every vul_arg<T>.
class vul_arg_base
{
 public:
  virtual ~vul_arg_base();
  vul_arg_base(const vul_arg_base&) = delete;
  vul_arg_base& operator=(const vul_arg_base&) = delete;

  //: The global list.
  static vul_arg_info_list& current_list();
  static void set_help_option(const char* str);
  static void set_help_precis(const char* str);
  static void set_help_description(const char* str);
  //: Writes "** WARNING ** " msg (when given) and the usage text of the global list to std::cerr.
  static void display_usage(const char* msg = nullptr);
  //: Writes "** ERROR ** " msg (when given) and the usage text, then exits with status -1 (255).
  [[noreturn]] static void display_usage_and_exit(const char* msg = nullptr);

  //: True when the last parse set this argument.
  bool set() const { return set_; }
  //: Option string ("" for a positional argument).
  const char* option() const { return option_.c_str(); }
  //: Help text.
  const char* help() const { return help_.c_str(); }
  //: Type text shown in the usage ("string", "bool", "integer", "float").
  const std::string& type() const { return type_; }

  //: Parses the value from argv (null-terminated list of the words after the option); returns the number
  // of words used, or -1 when the word could not be parsed.
  virtual int parse(char** argv) = 0;
  //: Writes the current value as the usage shows it.
  virtual std::ostream& print_value(std::ostream& os) const = 0;

 protected:
  vul_arg_base(vul_arg_info_list& l, const char* option, const char* help, const char* type);

 private:
  friend class vul_arg_info_list;
  std::string option_;
  std::string help_;
  std::string type_;
  bool set_ = false;
  vul_arg_info_list* list_ = nullptr;
};

namespace vul_arg_detail
{
//: Type texts and parsers of the supported value types (defined for std::string, bool, int, unsigned,
// long, float and double).
template <class T>
struct traits;
} // namespace vul_arg_detail

template <class T>
class vul_arg : public vul_arg_base
{
 public:
  T value_;

  //: Argument in the global list. option null or "" makes it positional.
  explicit vul_arg(const char* option_string = nullptr, const char* helpstring = nullptr,
                   T default_value = T())
    : vul_arg_base(current_list(), option_string, helpstring, vul_arg_detail::traits<T>::type()),
      value_(default_value)
  {
  }
  //: Argument in list l.
  vul_arg(vul_arg_info_list& l, const char* option_string = nullptr, const char* helpstring = nullptr,
          T default_value = T())
    : vul_arg_base(l, option_string, helpstring, vul_arg_detail::traits<T>::type()), value_(default_value)
  {
  }

  T& operator()() { return value_; }
  const T& operator()() const { return value_; }
  operator T&() { return value_; }

  int parse(char** argv) override { return vul_arg_detail::traits<T>::parse(value_, argv); }
  std::ostream& print_value(std::ostream& os) const override
  {
    return vul_arg_detail::traits<T>::print(os, value_);
  }
};

namespace vul_arg_detail
{
#define VUL_ARG_TRAITS(T)                                  \
  template <>                                              \
  struct traits<T>                                         \
  {                                                        \
    static const char* type();                             \
    static int parse(T& value, char** argv);               \
    static std::ostream& print(std::ostream& os, const T& value); \
  }
VUL_ARG_TRAITS(std::string);
VUL_ARG_TRAITS(bool);
VUL_ARG_TRAITS(int);
VUL_ARG_TRAITS(unsigned);
VUL_ARG_TRAITS(long);
VUL_ARG_TRAITS(float);
VUL_ARG_TRAITS(double);
#undef VUL_ARG_TRAITS
} // namespace vul_arg_detail

//: Parses the command line against the global list (see vul_arg.h).
void vul_arg_parse(int& argc, char**& argv, bool warn_about_unrecognized_arguments = true);

//: Adds the arguments of l to the global list.
void vul_arg_include(vul_arg_info_list& l);

//: Writes "** ERROR ** " msg (when given) and the usage text to std::cerr and exits with status -1.
[[noreturn]] void vul_arg_display_usage_and_exit(const char* msg = nullptr);

#endif // vul_arg_h_
