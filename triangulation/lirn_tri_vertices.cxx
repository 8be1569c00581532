#include "lirn_tri_vertices.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <istream>
#include <ostream>

#include <ozb_file_replacement.h>
#include <ozb_stream_alloc.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_vector_io.h>
#include <vul/vul_file.h>

// ---------------------------------------------------------------------------------------------
// Text form

bool lirn_write_tri_vertices(std::ostream& os, const lirn_tri_vertices& t)
{
  if (!os)
    return false;
  os << " { v1: " << t.v1 << " v2: " << t.v2 << " v3: " << t.v3 << " } ";
  return true;
}

std::ostream& operator<<(std::ostream& os, const lirn_tri_vertices& t)
{
  lirn_write_tri_vertices(os, t);
  return os;
}

void vsl_print_summary(std::ostream& os, const lirn_tri_vertices& t) { os << t; }

bool lirn_read_tri_vertices(std::istream& is, lirn_tri_vertices& t)
{
  // A read of the file refused for want of memory comes out as std::bad_alloc here too.
  char c = 0;
  if (!ozb_extract(is, c))
    return false;
  if (c != '{')
  {
    std::cerr << "Expected `{`, got: `" << c << "`\n";
    return false;
  }
  // Read into a copy, taken over at the end, also after a fault (the fields read before it are
  // kept); memory that runs out while a word is read leaves t as it was and comes out as
  // std::bad_alloc, not as the end of the input.
  lirn_tri_vertices read = t;
  bool ok = false;
  ozb_reading(is, [&] {
    std::string word;
    while (is >> word && word != "}")
    {
      int* field = nullptr;
      if (word == "v1:")
        field = &read.v1;
      else if (word == "v2:")
        field = &read.v2;
      else if (word == "v3:")
        field = &read.v3;
      else
      {
        std::cerr << "Unexpected label: <" << word << ">\n";
        return;
      }
      int value = 0;
      if (!(is >> value))
        return;
      *field = value;
    }
    ok = !!is && word == "}";
  });
  t = read;
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Binary records

void vsl_b_write(vsl_b_ostream& bfs, const lirn_tri_vertices& t)
{
  vsl_b_write(bfs, t.v1);
  vsl_b_write(bfs, t.v2);
  vsl_b_write(bfs, t.v3);
}

void vsl_b_read(vsl_b_istream& bfs, lirn_tri_vertices& t)
{
  if (!bfs)
    return;
  int a = 0, b = 0, c = 0;
  vsl_b_read(bfs, a);
  vsl_b_read(bfs, b);
  vsl_b_read(bfs, c);
  if (!bfs)
    return;
  t = lirn_tri_vertices(a, b, c);
}

void vsl_b_write(vsl_b_ostream& bfs, const std::vector<lirn_tri_vertices>& list)
{
  vsl_b_write<lirn_tri_vertices>(bfs, list);
}

void vsl_b_read(vsl_b_istream& bfs, std::vector<lirn_tri_vertices>& list)
{
  if (!bfs)
    return;
  // Every triangle takes at least three bytes.
  vsl_b_read_record_list(bfs, list, 3);
  // A truncated list is damage, not a shorter list.
  if (!bfs)
    vsl_detail::set_bad(bfs);
}

// ---------------------------------------------------------------------------------------------
// Triangulation files

namespace
{
const char* const load_name = "lirn_tri_vertices_io::load_the_tri()";

// The whole word as a decimal int.
bool word_to_int(const std::string& word, int& value)
{
  if (word.empty())
    return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

bool load_failure(const std::string& cause)
{
  std::cerr << load_name << '\n' << cause << '\n';
  return false;
}
} // namespace

bool lirn_tri_vertices_io::save_the_tri(const std::string& path, const std::vector<lirn_tri_vertices>& list)
{
  // Written under a temporary name beside the file, which takes its place once whole.
  bool opened = true;
  const bool saved = ozb_write_file_whole(path, [&](const std::string& file) {
    std::ofstream ofs;
    if (!ozb_open_output(ofs, file, std::ios::out | std::ios::trunc))
    {
      opened = false;
      return false;
    }
    ozb_writing(ofs, [&] {
      ofs << "version: 1\n";
      ofs << "n_triangles: " << list.size() << '\n';
      ofs << "{\n";
      for (const lirn_tri_vertices& t : list)
      {
        lirn_write_tri_vertices(ofs, t);
        ofs << '\n';
      }
      ofs << "}\n";
    });
    ofs.close();
    return !ofs.fail();
  });
  if (saved)
    return true;
  if (!opened)
    std::cerr << "lirn_tri_vertices_io::save_the_tri()" << '\n'
              << "Cannot open file: " << path << " for output" << '\n';
  else
    std::cerr << "lirn_tri_vertices_io::save_the_tri()" << '\n'
              << "Failed to write file: " << path << '\n';
  return false;
}

bool lirn_tri_vertices_io::load_the_tri(const std::string& path, std::vector<lirn_tri_vertices>& list)
{
  // Only a regular file is opened: a FIFO would keep the reader waiting and a device never ends.
  std::ifstream ifs;
  if (!vul_file::is_regular_file(path) || !ozb_open_input(ifs, path))
  {
    std::cerr << load_name << '\n' << "Cannot open file: " << path << " for input" << '\n';
    return false;
  }

  // Every word is read so that memory that runs out comes out as std::bad_alloc instead of passing
  // for the end of the file or a damaged one.
  std::string word;
  ozb_extract(ifs, word);
  if (word != "version:")
    return load_failure("Expecting version:, got " + word + " instead");
  std::string version_word;
  ozb_extract(ifs, version_word);
  int version = 0;
  if (!word_to_int(version_word, version) || version != 1)
    return load_failure("Version number " + version_word + " not handled");

  // The triangles read from the file; the caller's list is replaced only after a complete read.
  std::vector<lirn_tri_vertices> result = list;
  bool read_any = false;
  bool closed = false;
  int expected = -1;
  while (ozb_extract(ifs, word))
  {
    if (word == "}")
    {
      closed = true;
      break;
    }
    if (word == "n_triangles:")
    {
      std::string count_word;
      ozb_extract(ifs, count_word);
      if (!word_to_int(count_word, expected))
        return load_failure("Expecting the number of triangles, got " + count_word + " instead");
    }
    else if (word == "{")
    {
      if (expected <= 0)
        continue;
      // Grow as the triangles arrive, so that a large count cannot allocate ahead of the data.
      // A malformed triangle is reported by the triangle reader; the entry keeps the values it
      // had before (those of the list, or -1 for a new entry).
      std::vector<lirn_tri_vertices> fresh;
      for (int k = 0; k < expected; ++k)
      {
        lirn_tri_vertices t = (std::size_t(k) < result.size()) ? result[k] : lirn_tri_vertices();
        lirn_read_tri_vertices(ifs, t);
        if (!ifs)
          return load_failure("File ends or holds a value that is not an integer after " + std::to_string(k) +
                              " of " + std::to_string(expected) + " triangles: " + path);
        fresh.push_back(t);
      }
      result.swap(fresh);
      read_any = true;
    }
    else
      return load_failure("Unexpected label: " + word);
  }
  if (!closed)
    return load_failure("File ends before its closing }: " + path);
  if (read_any)
    for (std::size_t k = 0; k < result.size(); ++k)
    {
      const lirn_tri_vertices& t = result[k];
      if (t.v1 < 0 || t.v2 < 0 || t.v3 < 0)
        return load_failure("Triangle " + std::to_string(k) + " has a negative point index");
    }
  list.swap(result);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Index ranges

int lirn_min_point_index(const std::vector<lirn_tri_vertices>& list)
{
  int m = 999999;
  for (const lirn_tri_vertices& t : list)
  {
    if (t.v1 < m) m = t.v1;
    if (t.v2 < m) m = t.v2;
    if (t.v3 < m) m = t.v3;
  }
  return m;
}

int lirn_max_point_index(const std::vector<lirn_tri_vertices>& list)
{
  int m = -999999;
  for (const lirn_tri_vertices& t : list)
  {
    if (t.v1 > m) m = t.v1;
    if (t.v2 > m) m = t.v2;
    if (t.v3 > m) m = t.v3;
  }
  return m;
}

bool lirn_tri_vertices_in_range(const std::vector<lirn_tri_vertices>& list, int n_points, const char* who)
{
  for (std::size_t k = 0; k < list.size(); ++k)
  {
    const lirn_tri_vertices& t = list[k];
    if (lirn_tri_vertices_valid(t, n_points))
      continue;
    if (who)
    {
      int bad = t.v1;
      if (bad >= 0 && bad < n_points) bad = t.v2;
      if (bad >= 0 && bad < n_points) bad = t.v3;
      std::cerr << who << " Triangle " << k << " uses point index " << bad << " outside 0.." << n_points - 1
                << '\n';
    }
    return false;
  }
  return true;
}
