#ifndef shape_builder_test_util_h_
#define shape_builder_test_util_h_
// Training shapes and example sets for the tests of the shape-model builders: shapes made from
// the shape library's test model (a mean and modes orthogonal to every similarity motion of it)
// under known similarity poses, an example set held in memory, and record helpers.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kesp_add_all_loaders.h>
#include <kesp_eigen_model_builder.h>
#include <kesp_no_limits.h>
#include <trov_add_all_loaders.h>
#include <trov_align_similar_2d.h>
#include <trov_marked_images.h>
#include <trov_shape_model_builder.h>
#include <trov_points_2d.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

#include "../../shape/tests/trov_shape_model_fixture.h"
#include "../../shape/tests/trov_test_util.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace sbt
{
typedef std::vector<vnl_vector<double>> vector_list;

//: Eigen builder without limits, keeping up to 98% of the variance; similarity aligner.
inline trov_shape_model_builder similarity_builder()
{
  kesp_eigen_model_builder eb;
  eb.set_params_limiter(kesp_no_limits());
  return trov_shape_model_builder(eb, trov_align_similar_2d());
}

//: Image-frame shapes: shape j has parameters (t_j, -t_j/2, 0) with t_j spread over -1..1 and a
//  pose of its own (scale, angle and position all differ).
inline std::vector<vnl_vector<double>> training_shapes(int n)
{
  std::vector<vnl_vector<double>> shapes;
  for (int j = 0; j < n; ++j)
  {
    const double t = n > 1 ? -0.2 + 0.4 * j / (n - 1) : 0.0;
    const vnl_vector<double> b{t, -0.5 * t, 0.0};
    const vnl_vector<double> pose = trov_smf::similarity(20.0 + 3.0 * j, 0.1 * j - 0.3, 100.0 + 7.0 * j, 50.0 - 4.0 * j);
    shapes.push_back(trov_smf::image_points(b, pose).vector());
  }
  return shapes;
}

//: Largest absolute difference of two vectors of one length (infinity for another length).
inline double max_diff(const vnl_vector<double>& a, const vnl_vector<double>& b)
{
  if (a.size() != b.size())
    return HUGE_VAL;
  double d = 0.0;
  for (unsigned i = 0; i < a.size(); ++i)
    d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

//: Bytes of an object's record (b_write), without the stream header.
template <class T>
std::string record_of(const T& obj)
{
  return trov_record_bytes([&](vsl_b_ostream& bos) { obj.b_write(bos); });
}

//: Reading record into obj fails: the stream ends bad, the error stream holds message, and obj is
//  as it was.
template <class T>
void expect_refused(T& obj, const std::string& record, const std::string& message)
{
  const std::string before = record_of(obj);
  std::istringstream iss(trov_stream_with(record));
  vsl_b_istream is(&iss);
  CaptureStderr();
  obj.b_read(is);
  const std::string err = GetCapturedStderr();
  EXPECT_TRUE(!is);
  EXPECT_NE(err.find(message), std::string::npos) << err;
  EXPECT_EQ(record_of(obj), before);
}

//: What an object prints on a stream.
template <class T>
std::string printed(const T& obj)
{
  std::ostringstream os;
  os << obj;
  return os.str();
}

//: The prototypes of the shape and the vector-model libraries, registered once.
inline void register_library_loaders()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  trov_add_all_loaders();
  kesp_add_all_loaders();
}

//: An example set held in memory: a points-file name and a point set per example.
class memory_examples : public trov_marked_images
{
 public:
  struct example
  {
    std::string points_name;
    trov_points_2d points;
  };
  std::vector<example> examples;

  void add(const std::string& name, const vnl_vector<double>& v)
  {
    example e;
    e.points_name = name;
    e.points.set(v);
    examples.push_back(e);
  }
  //: Examples "s0.pts", "s1.pts", ... of the given shapes.
  explicit memory_examples(const std::vector<vnl_vector<double>>& shapes = {})
  {
    for (std::size_t j = 0; j < shapes.size(); ++j)
      add("s" + std::to_string(j) + ".pts", shapes[j]);
  }

  int size() const override { return int(examples.size()); }
  const fenk_image_2d_of<vxl_byte>& image() override
  {
    ADD_FAILURE() << "the shape builders need no image";
    std::abort();
  }
  const trov_points& points() override { return examples.at(std::size_t(i_)).points; }
  const std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() override { return examples.at(std::size_t(i_)).points.n_points() > 0; }
  void reset() override { i_ = 0; }
  bool next() override
  {
    ++i_;
    return i_ < size();
  }
  int index() const override { return i_; }
  void set_index(int i) override { i_ = i; }
  std::string image_file_name() const override { return "image"; }
  std::string points_file_name() const override { return examples.at(std::size_t(i_)).points_name; }
  std::string is_a() const override { return "sbt::memory_examples"; }
  trov_marked_images* clone() const override { return new memory_examples(*this); }
  void print_summary(std::ostream&) const override {}

 private:
  int i_ = 0;
  std::vector<bool> flags_;
};
} // namespace sbt

#endif // shape_builder_test_util_h_
