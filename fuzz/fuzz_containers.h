#ifndef orvane_fuzz_containers_h_
#define orvane_fuzz_containers_h_
//:
// \file
// \brief The container records that the containers fuzz target reads, numbered: the first byte of
// an input gives the number (shifted left by one; the lowest bit says whether the stream can seek).

#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <vgl/io/vgl_io_box_2d.h>
#include <vgl/io/vgl_io_point_2d.h>
#include <vgl/io/vgl_io_vector_2d.h>
#include <vil/io/vil_io_image_view.h>
#include <vil/io/vil_io_memory_chunk.h>
#include <vnl/io/vnl_io_diag_matrix.h>
#include <vnl/io/vnl_io_matrix.h>
#include <vnl/io/vnl_io_vector.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_list_io.h>
#include <vsl/vsl_map_io.h>
#include <vsl/vsl_pair_io.h>
#include <vsl/vsl_set_io.h>
#include <vsl/vsl_vector_io.h>

namespace orvane_fuzz
{
template <class T>
struct tag
{
  using type = T;
};

const unsigned n_container_kinds = 19;

//: Calls f(tag<T>()) for the record type T of the given kind (taken modulo n_container_kinds).
template <class F>
void visit_container_kind(unsigned kind, F&& f)
{
  switch (kind % n_container_kinds)
  {
    case 0: return f(tag<std::vector<double>>());
    case 1: return f(tag<std::vector<int>>());
    case 2: return f(tag<std::vector<unsigned char>>());
    case 3: return f(tag<std::vector<bool>>());
    case 4: return f(tag<std::vector<std::string>>());
    case 5: return f(tag<std::vector<std::vector<unsigned>>>());
    case 6: return f(tag<std::list<int>>());
    case 7: return f(tag<std::map<std::string, double>>());
    case 8: return f(tag<std::set<unsigned long>>());
    case 9: return f(tag<std::pair<int, std::string>>());
    case 10: return f(tag<vnl_vector<double>>());
    case 11: return f(tag<vnl_matrix<double>>());
    case 12: return f(tag<vnl_diag_matrix<double>>());
    case 13: return f(tag<std::vector<vnl_vector<double>>>());
    case 14: return f(tag<vil_image_view<vxl_byte>>());
    case 15: return f(tag<vil_image_view<float>>());
    case 16: return f(tag<vil_memory_chunk>());
    case 17: return f(tag<std::vector<vgl_point_2d<double>>>());
    default: return f(tag<std::pair<vgl_box_2d<double>, vgl_vector_2d<double>>>());
  }
}
} // namespace orvane_fuzz

#endif // orvane_fuzz_containers_h_
