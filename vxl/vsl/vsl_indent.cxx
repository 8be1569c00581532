#include <vsl/vsl_indent.h>

#include <map>
#include <utility>

namespace
{
// level, tab per stream
typedef std::map<const void*, std::pair<int, int>> indent_data_type;

// The data, once made; never destroyed, so that it is usable during exit.
indent_data_type* made = nullptr;

indent_data_type& indent_data()
{
  static indent_data_type* data = made = new indent_data_type;
  return *data;
}

std::pair<int, int>& data_for(const std::ostream& os)
{
  indent_data_type& d = indent_data();
  auto it = d.find(&os);
  if (it == d.end())
    it = d.insert(std::make_pair(static_cast<const void*>(&os), std::make_pair(0, 2))).first;
  return it->second;
}
} // namespace

std::ostream& operator<<(std::ostream& os, const vsl_indent&)
{
  const std::pair<int, int>& d = data_for(os);
  const int n = d.first * d.second;
  for (int i = 0; i < n; ++i)
    os << ' ';
  return os;
}

void vsl_indent_inc(std::ostream& os) { ++data_for(os).first; }
void vsl_indent_dec(std::ostream& os) { --data_for(os).first; }
void vsl_indent_set_tab(std::ostream& os, int tab) { data_for(os).second = tab; }
int vsl_indent_tab(std::ostream& os) { return data_for(os).second; }
void vsl_indent_clear(std::ostream& os) { data_for(os).first = 0; }
// Clearing allocates nothing (it runs at exit, when memory may have run out): data never made is
// not made now.
void vsl_indent_clear_all_data()
{
  if (made != nullptr)
    made->clear();
}
