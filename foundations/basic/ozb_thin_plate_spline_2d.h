#ifndef ozb_thin_plate_spline_2d_h_
#define ozb_thin_plate_spline_2d_h_
// A 2-d thin-plate spline warp.

#include <iosfwd>
#include <vector>

#include <vgl/vgl_point_2d.h>
#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;

//: Maps the plane onto itself so that n source points land on n destination points: an affine
// part plus a sum of radial terms U(r) = r^2 ln r around the source points. Three point pairs or
// fewer give a purely affine map (identity, translation, similarity, affine).
//
// Two ways to build: build(src, dst, compute_energy) in one call; or set_source_points(src) once
// (the system matrix is inverted there) and then build(dst) for any number of destination sets.
class ozb_thin_plate_spline_2d
{
 public:
  //: The identity map.
  ozb_thin_plate_spline_2d() = default;
  ozb_thin_plate_spline_2d(const ozb_thin_plate_spline_2d&) = default;
  ozb_thin_plate_spline_2d& operator=(const ozb_thin_plate_spline_2d&) = default;
  virtual ~ozb_thin_plate_spline_2d() = default;

  //: Store the source points and invert their system matrix for repeated build(dst).
  void set_source_points(const std::vector<vgl_point_2d<double>>& pts);

  //: Fit the spline to map the stored source points onto dst. Aborts when the counts differ.
  // Both bending energies become -1 (not computed).
  void build(const std::vector<vgl_point_2d<double>>& dst);

  //: Fit the spline to map src onto dst. Aborts when the counts differ. With compute_energy the
  // bending energies of the x and y parts are computed (0 for an affine map); otherwise they
  // become -1 (not computed). src becomes the stored source points.
  void build(const std::vector<vgl_point_2d<double>>& src,
             const std::vector<vgl_point_2d<double>>& dst, bool compute_energy);

  //: The image of (x, y).
  vgl_point_2d<double> operator()(double x, double y) const;
  vgl_point_2d<double> operator()(const vgl_point_2d<double>& p) const { return (*this)(p.x(), p.y()); }

  //: Bending energies of the x and y parts; -1 when not computed.
  double bendingEnergyX() const { return energy_x_; }
  double bendingEnergyY() const { return energy_y_; }

  //: Weights of the radial terms, one per source point (empty for an affine map).
  const vnl_vector<double>& x_weights() const { return Wx_; }
  const vnl_vector<double>& y_weights() const { return Wy_; }

  //: Affine parts: fx = Ax0 + AxX x + AxY y + ..., fy = Ay0 + AyX x + AyY y + ...
  double Ax0() const { return Ax0_; }
  double AxX() const { return AxX_; }
  double AxY() const { return AxY_; }
  double Ay0() const { return Ay0_; }
  double AyX() const { return AyX_; }
  double AyY() const { return AyY_; }

  //: The source points.
  const std::vector<vgl_point_2d<double>>& src_pts() const { return src_pts_; }

  //: The stored pseudo-inverse of the system matrix of the source points (empty when none).
  const vnl_matrix<double>& L_inv() const { return L_inv_; }

  //: The two lines "fx: ..." and "fy: ..." with their nonlinear terms.
  void print_summary(std::ostream& os) const;

  //: Equal affine coefficients (within 1e-8) and weights (sum of squared differences within 1e-6
  // for each part). Energies, source points and the stored inverse are not compared.
  bool operator==(const ozb_thin_plate_spline_2d& other) const;
  bool operator!=(const ozb_thin_plate_spline_2d& other) const { return !(*this == other); }

  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const;
  void b_read(vsl_b_istream& bfs);

 private:
  void set_up_L_inv();
  void build_pure_affine(const std::vector<vgl_point_2d<double>>& src,
                         const std::vector<vgl_point_2d<double>>& dst);
  void set_params(const vnl_vector<double>& cx, const vnl_vector<double>& cy);
  double bending_energy(const vnl_vector<double>& w) const;

  vnl_vector<double> Wx_;
  vnl_vector<double> Wy_;
  double Ax0_ = 0.0, AxX_ = 1.0, AxY_ = 0.0;
  double Ay0_ = 0.0, AyX_ = 0.0, AyY_ = 1.0;
  double energy_x_ = 0.0;
  double energy_y_ = 0.0;
  std::vector<vgl_point_2d<double>> src_pts_;
  vnl_matrix<double> L_inv_;
};

//: "ozb_thin_plate_spline_2d: " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const ozb_thin_plate_spline_2d& tps);

void vsl_b_write(vsl_b_ostream& bfs, const ozb_thin_plate_spline_2d& tps);
void vsl_b_read(vsl_b_istream& bfs, ozb_thin_plate_spline_2d& tps);

#endif // ozb_thin_plate_spline_2d_h_
