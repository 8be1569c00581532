#include <vsl/vsl_vector_io.h>

void vsl_b_write(vsl_b_ostream& os, const std::vector<bool>& v)
{
  const short version_no = 1;
  vsl_b_write(os, version_no);
  const std::size_t n = v.size();
  vsl_b_write(os, n);
  for (std::size_t i = 0; i < n; ++i)
    vsl_b_write(os, static_cast<bool>(v[i]));
}

void vsl_b_read(vsl_b_istream& is, std::vector<bool>& v)
{
  if (!is)
    return;
  short ver = 0;
  vsl_b_read(is, ver);
  std::size_t n = 0;
  vsl_b_read(is, n);
  if (!is)
    return;
  if (ver != 1)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
              << "           Unknown version number " << ver << '\n';
    vsl_detail::set_bad(is);
    return;
  }
  if (!is.can_hold(n, 1) && is.bytes_left() >= 0)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
              << "           Stored length " << n << " is more than the stream holds\n";
    vsl_detail::set_bad(is);
    return;
  }
  // Read into a temporary that grows with the data, so the vector is unchanged by a truncated record.
  std::vector<bool> tmp;
  for (std::size_t i = 0; i < n; ++i)
  {
    bool b = false;
    vsl_b_read(is, b);
    if (!is)
      return;
    tmp.push_back(b);
  }
  v.swap(tmp);
}

void vsl_print_summary(std::ostream& os, const std::vector<bool>& v)
{
  os << "Vector length: " << v.size() << '\n';
  for (std::size_t i = 0; i < v.size() && i < 5; ++i)
  {
    os << ' ' << i << ": ";
    vsl_print_summary(os, static_cast<bool>(v[i]));
    os << '\n';
  }
  if (v.size() > 5)
    os << " ...\n";
}
