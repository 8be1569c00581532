#ifndef trov_shape_wt_fit_h_
#define trov_shape_wt_fit_h_
// trov_shape_wt_fit: computes the shape parameters of model-frame points that carry weights,
// either one weight per point or one 2x2 weight matrix per point. A shape model owns one
// optionally; every shape model instance works on its own clone.

#include <iosfwd>
#include <string>

#include <vnl/vnl_matrix.h>
#include <vnl/vnl_vector.h>
#include <vsl/vsl_binary_io.h>

class kesp_vector_model_cache;
class trov_points;

class trov_shape_wt_fit
{
 public:
  trov_shape_wt_fit() = default;
  trov_shape_wt_fit(const trov_shape_wt_fit&) = default;
  trov_shape_wt_fit& operator=(const trov_shape_wt_fit&) = default;
  virtual ~trov_shape_wt_fit();

  //: b := weighted projection of points (model frame) with one weight per point in wts.
  //  The length of b on entry is the number of modes fitted. cache is bound to the shape model's
  //  vector model.
  virtual void paramsW(vnl_vector<double>& b, const trov_points& points, const vnl_vector<double>& wts,
                       kesp_vector_model_cache& cache) = 0;
  //: As paramsW, with the parameter density's variances as a prior.
  virtual void likely_params(vnl_vector<double>& b, const trov_points& points, const vnl_vector<double>& wts,
                             kesp_vector_model_cache& cache) = 0;
  //: b := solution of the weighted least-squares problem with one 2x2 matrix per point:
  //  wt_mats[0 .. points.n_points()-1], in point order. The length of b on entry is the number
  //  of modes fitted. No prior and no limits.
  virtual void paramsWtMat(vnl_vector<double>& b, const trov_points& points, const vnl_matrix<double>* wt_mats,
                           kesp_vector_model_cache& cache) = 0;

  //: Class name ("trov_shape_wt_fit" names the base).
  virtual std::string is_a() const = 0;
  virtual trov_shape_wt_fit* clone() const = 0;
  virtual void print_summary(std::ostream& os) const = 0;
  virtual void b_write(vsl_b_ostream& bfs) const = 0;
  virtual void b_read(vsl_b_istream& bfs) = 0;

  short version_no() const { return 1; }
};

//: The fitter of 2-d shapes (all x values first, then all y values).
class trov_shape_wt_fit_2d : public trov_shape_wt_fit
{
 public:
  trov_shape_wt_fit_2d() = default;
  trov_shape_wt_fit_2d(const trov_shape_wt_fit_2d& other);
  trov_shape_wt_fit_2d& operator=(const trov_shape_wt_fit_2d& other);
  ~trov_shape_wt_fit_2d() override;

  //: Repeats the point weights for the x and the y values and hands them to the cache's paramsW.
  void paramsW(vnl_vector<double>& b, const trov_points& points, const vnl_vector<double>& wts,
               kesp_vector_model_cache& cache) override;
  //: As paramsW, through the cache's likely_params.
  void likely_params(vnl_vector<double>& b, const trov_points& points, const vnl_vector<double>& wts,
                     kesp_vector_model_cache& cache) override;
  //: Solves (P'WP) b = (WP)'(x - mean) over the first b.size() modes P of the cache's
  //  kesp_eigen_model, W block-diagonal with one 2x2 block per point: by Cholesky when its
  //  reciprocal condition exceeds 1e-6, else by SVD with singular values below 1e-8 of the
  //  largest dropped.
  void paramsWtMat(vnl_vector<double>& b, const trov_points& points, const vnl_matrix<double>* wt_mats,
                   kesp_vector_model_cache& cache) override;

  //: The point weights repeated for the x and y values, as left by the last paramsW/likely_params.
  const vnl_vector<double>& wt_xy() const { return wt_xy_; }

  std::string is_a() const override;
  trov_shape_wt_fit* clone() const override;
  //: Prints nothing.
  void print_summary(std::ostream& os) const override;
  void b_write(vsl_b_ostream& bfs) const override;
  void b_read(vsl_b_istream& bfs) override;

 private:
  void fill_wt_xy(const vnl_vector<double>& wts);

  vnl_vector<double> wt_xy_;
  // Work space of paramsWtMat, kept between calls (not copied, not stored).
  vnl_matrix<double> A_;
  vnl_matrix<double> M_;
  vnl_vector<double> s_;
  vnl_vector<double> r_;
};

void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_wt_fit& f);
void vsl_b_read(vsl_b_istream& bfs, trov_shape_wt_fit& f);
//: Class name and record, or "VSL_NULL_PTR" for a null pointer.
void vsl_b_write(vsl_b_ostream& bfs, const trov_shape_wt_fit* f);
//: Read through vsl_binary_loader<trov_shape_wt_fit>; the object held before is deleted
//  (nothing happens when the stream is already bad).
void vsl_b_read(vsl_b_istream& bfs, trov_shape_wt_fit*& f);
//: Add a clone of f to the prototypes of vsl_binary_loader<trov_shape_wt_fit>.
void vsl_add_to_binary_loader(const trov_shape_wt_fit& f);

//: Class name, ": " and the summary with the indentation raised; no end of line.
std::ostream& operator<<(std::ostream& os, const trov_shape_wt_fit& f);
//: As above, or "No trov_shape_wt_fit defined." for a null pointer.
std::ostream& operator<<(std::ostream& os, const trov_shape_wt_fit* f);
void vsl_print_summary(std::ostream& os, const trov_shape_wt_fit& f);
void vsl_print_summary(std::ostream& os, const trov_shape_wt_fit* f);

#endif // trov_shape_wt_fit_h_
