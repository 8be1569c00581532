/*
 * Applies an increment dp, made of a pose part followed by a shape part, to a shape model instance
 * in two ways, and supplies the binary-I/O and printing functions for the polymorphic updater
 * base. The linear updater composes the pose part into the current pose and adds the shape part to
 * the parameters. The 2-d compose updater needs set_model first, which records the model's mean
 * shape as the spline's source points. Each of its updates then builds the spline from the mean to
 * the current points, forms the incremented shape near the mean by overwriting the instance's pose
 * and parameters, warps that shape, restores the parameters and refits the instance. Polymorphic
 * reading goes through the binary loader, so each concrete class must be added with
 * vsl_add_to_binary_loader before a pointer is read.
 */
#include "trov_shape_updater.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <kesp_vector_model.h>
#include <vgl/vgl_point_2d.h>
#include <vsl/vsl_binary_loader.hxx>
#include <vsl/vsl_indent.h>

#include "trov_aligner.h"
#include "trov_points_2d.h"
#include "trov_read_version.h"
#include "trov_shape_model.h"
#include "trov_shape_model_instance.h"

namespace
{
// Aborts unless dp holds at least the n pose values.
void check_pose_part(const char* who, const vnl_vector<double>& dp, std::size_t n)
{
  // Checked before any dp.extract(n, 0), so the pose part is always fully present in dp.
  if (dp.size() < n) {
    std::cerr << who << " dp has " << dp.size() << " values, the pose alone " << n << '.' << std::endl;
    std::abort();
  }
}
} // namespace

//=======================================================================
// trov_shape_updater
//=======================================================================

trov_shape_updater::~trov_shape_updater() = default;

std::string trov_shape_updater::is_a() const { return "trov_shape_updater"; }

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_updater& u) { u.b_write(bfs); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_updater& u) { u.b_read(bfs); }

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_updater* u) { vsl_b_write_polymorphic(bfs, u); }

void vsl_b_read(vsl_b_istream& bfs, trov_shape_updater*& u)
{
  vsl_binary_loader<trov_shape_updater>::instance().load_object(bfs, u);
}

void vsl_add_to_binary_loader(const trov_shape_updater& u)
{
  vsl_binary_loader<trov_shape_updater>::instance().add(u);
}

std::ostream& operator<<(std::ostream& os, const trov_shape_updater& u)
{
  os << u.is_a() << ": ";
  vsl_indent_inc(os);
  u.print_summary(os);
  vsl_indent_dec(os);
  return os;
}

std::ostream& operator<<(std::ostream& os, const trov_shape_updater* u)
{
  if (u != nullptr)
    return os << *u;
  return os << "No trov_shape_updater defined.";
}

void vsl_print_summary(std::ostream& os, const trov_shape_updater& u) { os << u; }

void vsl_print_summary(std::ostream& os, const trov_shape_updater* u) { os << u; }

// Instantiates the loader singleton that the pointer vsl_b_read and vsl_add_to_binary_loader above
// rely on.
VSL_BINARY_LOADER_INSTANTIATE(trov_shape_updater);

//=======================================================================
// trov_linear_shape_updater
//=======================================================================

trov_linear_shape_updater::~trov_linear_shape_updater() = default;

// Nothing is needed from the model, because update takes the pose size, the parameter count and
// the aligner from the instance itself.
void trov_linear_shape_updater::set_model(const trov_shape_model& /*model*/) {}

void trov_linear_shape_updater::update(trov_shape_model_instance& inst, const vnl_vector<double>& dp)
{
  // dp's layout follows the instance: a 4-value pose with 10 parameters needs a dp of exactly 14
  // values.
  const std::size_t n = inst.pose().size();
  const trov_aligner& al = inst.aligner();
  check_pose_part("trov_linear_shape_updater::update()", dp, n);
  // This cannot underflow, because check_pose_part has already ensured dp.size() >= n.
  const std::size_t m = dp.size() - n;
  // Example: with a 4-value pose and a dp of 13 values, m is 9, so an instance with 10 parameters
  // aborts here.
  if (m != inst.params().size()) {
    std::cerr << "trov_linear_shape_updater::update() dp has " << m << " shape values after the " << n
              << " pose values, the instance " << inst.params().size() << " parameters." << std::endl;
    std::abort();
  }
  // An empty pose is left alone, and all of dp is then the shape increment.
  if (n > 0) {
    // The pose is changed on a copy and written back through the instance's setter.
    vnl_vector<double> pose = inst.pose();
    al.composeWithDelta(pose, dp.extract(n, 0));
    inst.pose(pose);
  }
  // The parameters take the same copy-then-set route, so the instance receives the new parameters
  // through set_params.
  vnl_vector<double> b = inst.params();
  for (std::size_t i = 0; i < m; ++i)
    b[i] += dp[n + i];
  inst.set_params(b);
}

std::string trov_linear_shape_updater::is_a() const { return "trov_linear_shape_updater"; }

trov_shape_updater* trov_linear_shape_updater::clone() const { return new trov_linear_shape_updater(*this); }

void trov_linear_shape_updater::print_summary(std::ostream& /*os*/) const {}

void trov_linear_shape_updater::b_write(vsl_b_ostream& bfs) const { vsl_b_write(bfs, version_no()); }

void trov_linear_shape_updater::b_read(vsl_b_istream& bfs)
{
  trov_read_version(bfs, "trov_linear_shape_updater::b_read() ");
}

//=======================================================================
// trov_compose_shape_updater_2d
//=======================================================================

trov_compose_shape_updater_2d::~trov_compose_shape_updater_2d() = default;

void trov_compose_shape_updater_2d::set_model(const trov_shape_model& model)
{
  // The mean stores all x values first and then all y values, so a mean of 6 values gives the
  // points (m0,m3), (m1,m4) and (m2,m5).
  const vnl_vector<double>& mean = model.model().mean();
  const std::size_t n = mean.size() / 2;
  std::vector<vgl_point_2d<double>> src(n);
  for (std::size_t i = 0; i < n; ++i)
    src[i].set(mean[i], mean[n + i]);
  // update builds the spline against these source points, so set_model must run before the first
  // update.
  tps_.set_source_points(src);
}

void trov_compose_shape_updater_2d::update(trov_shape_model_instance& inst, const vnl_vector<double>& dp)
{
  // The warp that carries the mean shape onto the current shape.
  const auto* current = dynamic_cast<const trov_points_2d*>(&inst.points());
  // Only 2-d point sets can supply the vgl points the spline needs.
  if (current == nullptr) {
    std::cerr << "trov_compose_shape_updater_2d::update() Requires a model of 2-d point sets." << std::endl;
    std::abort();
  }
  std::vector<vgl_point_2d<double>> dst;
  current->get_vgl_points(dst);
  // Maps the mean, stored as the source points, onto the instance's current points.
  tps_.build(dst);

  // The increment applied to the mean: identity pose plus the pose increment, the shape increment
  // as the parameters.
  const std::size_t n = inst.pose().size();
  const trov_aligner& al = inst.aligner();
  check_pose_part("trov_compose_shape_updater_2d::update()", dp, n);
  if (n > 0) {
    vnl_vector<double> pose;
    // Starting from the identity means the pose becomes the pose increment alone, so the increment
    // is expressed near the mean frame.
    al.identityTrans(pose);
    al.composeWithDelta(pose, dp.extract(n, 0));
    inst.pose(pose);
  }
  // The parameters are saved because the next line overwrites them with the shape increment alone.
  const vnl_vector<double> saved = inst.params();
  // This takes everything after the pose part: with a 4-value pose and a 14-value dp, it takes the
  // 10 values from index 4.
  inst.set_params(dp.extract(dp.size() - n, n));

  // Carry the incremented shape onto the current one.
  std::unique_ptr<trov_points> warped(inst.points().clone());
  vnl_vector<double>& v = warped->vector();
  // The clone also stores all x values first and then all y values, so point i is (v[i], v[np+i]).
  const std::size_t np = v.size() / 2;
  for (std::size_t i = 0; i < np; ++i) {
    const vgl_point_2d<double> p = tps_(v[i], v[np + i]);
    v[i] = p.x();
    v[np + i] = p.y();
  }

  // The parameters are restored before the fit, so fitToPoints runs with the instance's own
  // parameters and not the increment.
  inst.set_params(saved);
  inst.fitToPoints(*warped, 1);
}

std::string trov_compose_shape_updater_2d::is_a() const { return "trov_compose_shape_updater_2d"; }

trov_shape_updater* trov_compose_shape_updater_2d::clone() const { return new trov_compose_shape_updater_2d(*this); }

void trov_compose_shape_updater_2d::print_summary(std::ostream& /*os*/) const {}

void trov_compose_shape_updater_2d::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  // The spline follows the version number, and b_read reads them back in the same order.
  tps_.b_write(bfs);
}

void trov_compose_shape_updater_2d::b_read(vsl_b_istream& bfs)
{
  // If the version is rejected, tps_ keeps its previous state.
  if (!trov_read_version(bfs, "trov_compose_shape_updater_2d::b_read() "))
    return;
  tps_.b_read(bfs);
}
