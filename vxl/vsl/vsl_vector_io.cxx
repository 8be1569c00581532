/*
 * Reads and checks the head of every vector record, and writes and reads the std::vector<bool>
 * record, which has no form flag and one bool per element. read_vector_record_head reads version
 * and count, refuses an unknown version or a count the stream cannot hold, and tells its caller
 * through vector_record_head whether to read on, in the old form, or growing.
 */
#include <vsl/vsl_vector_io.h>

#include <iostream>

namespace vsl_detail
{
vector_record_head read_vector_record_head(vsl_b_istream& is, short newest_version, std::size_t min_bytes_each,
                                           std::size_t memory_bytes_each)
{
  vector_record_head head;
  if (!is)
    return head;
  short ver = 0;
  vsl_b_read(is, ver);
  std::size_t n = 0;
  vsl_b_read(is, n);
  if (!is)
    return head;
  if (ver < 1 || ver > newest_version)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
              << "           Unknown version number " << ver << '\n';
    set_bad(is);
    return head;
  }
  // A count of 0 needs no memory, so it is allocated at once without asking plan_for_count.
  const count_plan plan =
      n == 0 ? count_plan::allocate : plan_for_count(is, n, min_bytes_each, memory_bytes_each);
  if (plan == count_plan::refuse)
  {
    std::cerr << "I/O ERROR: vsl_b_read(vsl_b_istream&, vcl_vector<T>&)\n"
              << "           Stored length " << n << " is more than the stream holds\n";
    set_bad(is);
    return head;
  }
  head.growing = plan == count_plan::grow;
  head.read_on = true;
  head.n = n;
  head.old_form = (ver == 1);
  return head;
}
} // namespace vsl_detail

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
  // Newest version 1, at least one byte per bool record and one byte of memory each.
  const vsl_detail::vector_record_head head = vsl_detail::read_vector_record_head(is, 1, 1, 1);
  if (!head.read_on)
    return;
  // Read into a temporary that grows with the data, so the vector is unchanged by a truncated record.
  std::vector<bool> tmp;
  for (std::size_t i = 0; i < head.n; ++i)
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
  // Unlike the generic vector summary, no indentation is written here.
  for (std::size_t i = 0; i < v.size() && i < 5; ++i)
  {
    os << ' ' << i << ": ";
    vsl_print_summary(os, static_cast<bool>(v[i]));
    os << '\n';
  }
  if (v.size() > 5)
    os << " ...\n";
}
