#include "kesp_eigen_model_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include <kesp_box_limits.h>
#include <ozb_data_wrapper.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <xulp_axis_gaussian_builder.h>
#include <xulp_builder_base.h>
#include <xulp_pdf_base.h>

#include "kesp_eigen_model.h"

namespace
{
using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

kesp_eigen_model& as_eigen_model(kesp_vector_model& model)
{
  kesp_eigen_model* em = dynamic_cast<kesp_eigen_model*>(&model);
  if (!em)
  {
    std::cerr << "kesp_eigen_model_builder::build() The model is a " << model.is_a()
              << ", not a kesp_eigen_model." << std::endl;
    std::abort();
  }
  return *em;
}

const char* const build_name = "kesp_eigen_model_builder::build()";

//: Eigen decomposition of the symmetric matrix whose lower triangle A holds; eigenvalues
// descending, eigenvector columns in the same order.
void descending_eigensystem(const Eigen::MatrixXd& A, Eigen::VectorXd& evals, Eigen::MatrixXd& evecs)
{
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(A);
  evals = es.eigenvalues().reverse();
  evecs = es.eigenvectors().rowwise().reverse();
}

// The route for fewer samples than dimensions can stream the data: it walks them once per block of
// columns and copies only that block of every sample. Its sums are those of the whole copy, term
// for term and in the same order: the inner products are accumulated depth block by depth block
// exactly as the rank update of the whole matrix accumulates them (same blocking, same kernel),
// and each row of the modes depends on its own column of the data alone.

typedef Eigen::internal::gemm_blocking_space<Eigen::ColMajor, double, double, Eigen::Dynamic, Eigen::Dynamic,
                                             Eigen::Dynamic>
    rank_update_blocking;

//: How the streamed route cuts the columns: depth blocks of the rank update, passes of whole depth
// blocks, and the row stride of the copy of a pass.
struct column_blocks
{
  std::size_t depth = 0;
  std::size_t width = 0;
  std::size_t stride = 0;
};

column_blocks streamed_blocks(unsigned n, std::size_t d)
{
  const Eigen::Index en = n;
  const rank_update_blocking blocking(en, en, Eigen::Index(d), 1, false);
  column_blocks b;
  b.depth = std::size_t(blocking.kc());
  // Whole depth blocks making about an eighth of the columns (at least one block); and, since the
  // product with a single mode takes its inner blocking from the row stride, no stride short of
  // 4000 where d is not.
  std::size_t cols = d / 8;
  cols = std::max(b.depth, cols - cols % b.depth);
  const std::size_t wide_stride = 4000;
  if (d >= wide_stride && cols < wide_stride)
    cols = (wide_stride + b.depth - 1) / b.depth * b.depth;
  b.width = std::min(cols, d);
  // Room for a last part shorter than a depth block, taken with the pass before it.
  b.stride = std::min(d, b.width + b.depth);
  return b;
}

//: T += D D' (lower triangle), D the n x d data less the mean, streamed: fill(first) copies the
// columns from first of a pass into buffer and gives their number.
template <class Fill>
void streamed_inner_products(Eigen::MatrixXd& T, unsigned n, std::size_t d, const column_blocks& b,
                             const std::vector<double>& buffer, Fill fill)
{
  const Eigen::Index en = n;
  rank_update_blocking blocking(en, en, Eigen::Index(d), 1, false);
  typedef Eigen::internal::general_matrix_matrix_triangular_product<Eigen::Index, double, Eigen::RowMajor, false,
                                                                    double, Eigen::ColMajor, false, Eigen::ColMajor, 1,
                                                                    Eigen::Lower>
      rank_update;
  for (std::size_t first = 0; first < d;)
  {
    const std::size_t width = fill(first);
    // One call per depth block: each adds that block's products to T as the whole update does.
    for (std::size_t k = 0; k < width; k += b.depth)
    {
      const std::size_t depth = std::min(b.depth, width - k);
      rank_update::run(Eigen::Index(n), Eigen::Index(depth), &buffer[k], Eigen::Index(b.stride), &buffer[k],
                       Eigen::Index(b.stride), T.data(), 1, T.outerStride(), 1.0, blocking);
    }
    first += width;
  }
}

//: E := D' U, streamed as above.
template <class Fill>
void streamed_modes(Eigen::Map<RowMat>& E, const Eigen::Ref<const Eigen::MatrixXd>& U, unsigned n, std::size_t d,
                    const column_blocks& b, const std::vector<double>& buffer, Fill fill)
{
  for (std::size_t first = 0; first < d;)
  {
    const std::size_t width = fill(first);
    const Eigen::Map<const RowMat, 0, Eigen::OuterStride<>> block(buffer.data(), Eigen::Index(n),
                                                                   Eigen::Index(width), Eigen::OuterStride<>(b.stride));
    E.middleRows(Eigen::Index(first), Eigen::Index(width)).noalias() = block.transpose() * U;
    first += width;
  }
}
} // namespace

kesp_eigen_model_builder::kesp_eigen_model_builder()
  : kesp_eigen_model_builder(xulp_axis_gaussian_builder())
{
}

kesp_eigen_model_builder::kesp_eigen_model_builder(const xulp_builder_base& pdf_builder)
{
  set_pdf_builder(pdf_builder);
  set_params_limiter(kesp_box_limits());
}

kesp_eigen_model_builder::~kesp_eigen_model_builder() = default;

void kesp_eigen_model_builder::set_mode_choice(int min_modes, int max_modes, double var_prop)
{
  min_modes_ = min_modes;
  max_modes_ = max_modes;
  var_prop_ = var_prop;
}

void kesp_eigen_model_builder::setExtraCovar(const vnl_matrix<double>& S)
{
  if (S.rows() != S.cols())
  {
    std::cerr << "kesp_eigen_model_builder::setExtraCovar(S) S Not square!" << std::endl
              << "S is " << S.rows() << " x " << S.cols() << std::endl;
    std::abort();
  }
  extra_covar_ = S;
}

kesp_vector_model* kesp_eigen_model_builder::new_model() const
{
  const std::unique_ptr<xulp_pdf_base> pdf(pdf_builder().new_model());
  return new kesp_eigen_model(*pdf);
}

void kesp_eigen_model_builder::build(kesp_vector_model& model, ozb_data_wrapper<vnl_vector<double>>& data)
{
  build_model(model, nullptr, data);
}

void kesp_eigen_model_builder::build(kesp_vector_model& model, const vnl_vector<double>& mean,
                                     ozb_data_wrapper<vnl_vector<double>>& data)
{
  build_model(model, &mean, data);
}

int kesp_eigen_model_builder::choose_n_modes(const vnl_vector<double>& evals) const
{
  if (evals.empty() || var_prop_ == 0.0)
    return 0;
  // Leading positive eigenvalues only: counting stops at the first that is 0 or negative.
  int p = 0;
  while (std::size_t(p) < evals.size() && evals[p] > 0.0)
    ++p;
  if (p == 0)
    return 0;
  if (var_prop_ >= 1.0 || var_prop_ < 0.0)
    return (max_modes_ >= 0 && p > max_modes_) ? max_modes_ : p;

  double s = 0.0;
  for (int k = 0; k < p; ++k)
    s += evals[k];
  if (s == 0.0)
    return 0;
  const double target = var_prop_ * s;
  int m = 0;
  double running = 0.0;
  while (m < p && running < target)
    running += evals[m++];
  // The maximum is tested first, so a minimum above the maximum still raises a small count.
  if (max_modes_ >= 0 && m > max_modes_)
    return max_modes_;
  if (m < min_modes_ && min_modes_ <= p)
    return min_modes_;
  return m;
}

void kesp_eigen_model_builder::decompose_full(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n,
                                              std::size_t d)
{
  const Eigen::Index ed = Eigen::Index(d);
  Eigen::MatrixXd C = Eigen::MatrixXd::Zero(ed, ed);
  // Sum of the outer products of the differences from the mean, a block of samples at a time
  // (lower triangle).
  const unsigned block = std::min(n, 256u);
  Eigen::MatrixXd D(ed, Eigen::Index(block));
  unsigned filled = 0;
  data.reset();
  for (unsigned i = 0; i < n; ++i)
  {
    const vnl_vector<double>& x = checked_sample(data, i, d, build_name);
    for (std::size_t j = 0; j < d; ++j)
      D(Eigen::Index(j), filled) = x[j] - mean_[j];
    if (++filled == block || i + 1 == n)
    {
      C.selfadjointView<Eigen::Lower>().rankUpdate(D.leftCols(filled));
      filled = 0;
    }
    data.next();
  }
  C.triangularView<Eigen::StrictlyUpper>() = C.transpose();
  C /= double(n);

  if (extra_covar_.rows() > 0)
  {
    C += Eigen::Map<const RowMat>(extra_covar_.data_block(), ed, ed);
    // The reported variance includes the extra covariance.
    for (std::size_t j = 0; j < d; ++j)
      total_var_[j] = C(Eigen::Index(j), Eigen::Index(j));
  }

  Eigen::VectorXd evals;
  Eigen::MatrixXd evecs;
  descending_eigensystem(C, evals, evecs);
  C.resize(0, 0);
  evals_.set_size(d);
  Eigen::Map<Eigen::VectorXd>(evals_.data_block(), ed) = evals;
  evecs_.set_size(d, d);
  Eigen::Map<RowMat>(evecs_.data_block(), ed, ed) = evecs;

  n_modes_chosen_ = (n >= 2 || extra_covar_.rows() > 0) ? choose_n_modes(evals_) : 0;
}

void kesp_eigen_model_builder::decompose_small_sample(ozb_data_wrapper<vnl_vector<double>>& data,
                                                      unsigned n, std::size_t d)
{
  const Eigen::Index en = Eigen::Index(n);
  const Eigen::Index ed = Eigen::Index(d);
  const bool streamed = double(n) * double(d) * sizeof(double) > double(copy_limit_);
  // D: one row per sample, its difference from the mean; made only when the data are copied whole.
  RowMat D;
  // T = D D' / n (n x n): its non-zero eigenvalues are those of the covariance D' D / n.
  Eigen::MatrixXd T = Eigen::MatrixXd::Zero(en, en);
  const column_blocks blocks = streamed ? streamed_blocks(n, d) : column_blocks();
  // Columns first.. of every sample less the mean, in blocks as the streamed route reads them.
  std::vector<double> buffer;
  auto fill = [&](std::size_t first) {
    std::size_t width = std::min(blocks.width, d - first);
    if (d - first - width < blocks.depth)
      width = d - first;
    return fill_columns(data, n, d, first, width, blocks.stride, buffer);
  };
  if (streamed)
    streamed_inner_products(T, n, d, blocks, buffer, fill);
  else
  {
    D.resize(en, ed);
    data.reset();
    for (unsigned i = 0; i < n; ++i)
    {
      const vnl_vector<double>& x = checked_sample(data, i, d, build_name);
      for (std::size_t j = 0; j < d; ++j)
        D(Eigen::Index(i), Eigen::Index(j)) = x[j] - mean_[j];
      data.next();
    }
    T.selfadjointView<Eigen::Lower>().rankUpdate(D);
  }
  T /= double(n);

  Eigen::VectorXd evals;
  Eigen::MatrixXd U;
  descending_eigensystem(T, evals, U);
  evals_.set_size(n);
  Eigen::Map<Eigen::VectorXd>(evals_.data_block(), en) = evals;

  n_modes_chosen_ = (n >= 2) ? choose_n_modes(evals_) : 0;
  const Eigen::Index m = n_modes_chosen_;
  if (m == 0)
  {
    evecs_.set_size(0, 0);
    return;
  }
  // Column j of E is D' u_j, scaled to unit length.
  evecs_.set_size(d, unsigned(m));
  Eigen::Map<RowMat> E(evecs_.data_block(), ed, m);
  if (streamed)
    streamed_modes(E, U.leftCols(m), n, d, blocks, buffer, fill);
  else
    E.noalias() = D.transpose() * U.leftCols(m);
  for (Eigen::Index j = 0; j < m; ++j)
  {
    const double len = E.col(j).norm();
    if (len > 0.0)
      E.col(j) /= len;
  }
}

std::size_t kesp_eigen_model_builder::fill_columns(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n,
                                                   std::size_t d, std::size_t first, std::size_t width,
                                                   std::size_t stride, std::vector<double>& buffer) const
{
  buffer.resize(std::size_t(n) * stride);
  data.reset();
  for (unsigned i = 0; i < n; ++i)
  {
    const vnl_vector<double>& x = checked_sample(data, i, d, build_name);
    double* row = &buffer[std::size_t(i) * stride];
    for (std::size_t j = 0; j < width; ++j)
      row[j] = x[first + j] - mean_[first + j];
    data.next();
  }
  return width;
}

void kesp_eigen_model_builder::build_model(kesp_vector_model& model, const vnl_vector<double>* supplied_mean,
                                           ozb_data_wrapper<vnl_vector<double>>& data)
{
  kesp_eigen_model& em = as_eigen_model(model);
  const unsigned n = data.size();
  if (n == 0)
  {
    std::cerr << "kesp_eigen_model_builder::build() No samples supplied." << std::endl;
    std::abort();
  }
  const kesp_params_limiter* limiter = params_limiter();
  if (!limiter)
  {
    std::cerr << "kesp_eigen_model_builder::build() No parameter limiter defined." << std::endl;
    std::abort();
  }

  data.reset();
  const std::size_t d = data.current().size();
  if (d == 0)
  {
    std::cerr << "kesp_eigen_model_builder::build() "
              << "Warning: Samples claim to have zero dimensions." << std::endl
              << "Constructing empty model." << std::endl;
    em.set(vnl_matrix<double>(), vnl_vector<double>(), 0.0, 0.0);
    em.set_params_limiter(*limiter);
    return;
  }
  if (supplied_mean && supplied_mean->size() != d)
  {
    std::cerr << "kesp_eigen_model_builder::build() The mean has " << supplied_mean->size()
              << " elements, the samples " << d << '.' << std::endl;
    std::abort();
  }
  if (extra_covar_.rows() > 0 && extra_covar_.rows() != d)
  {
    std::cerr << "kesp_eigen_model_builder::build() The extra covariance has " << extra_covar_.rows()
              << " rows, the samples " << d << " elements." << std::endl;
    std::abort();
  }

  sample_mean_and_variance(data, n, d, supplied_mean, build_name, mean_, total_var_);

  if (d < n || extra_covar_.rows() > 0)
    decompose_full(data, n, d);
  else
    decompose_small_sample(data, n, d);

  // Residual variance: what the kept modes do not explain.
  const unsigned m = unsigned(n_modes_chosen_);
  res_var_.set_size(d);
  for (std::size_t i = 0; i < d; ++i)
  {
    double r = total_var_[i];
    for (unsigned j = 0; j < m; ++j)
      r -= std::fabs(evecs_(i, j) * evecs_(i, j) * evals_[j]);
    res_var_[i] = r < 0.0 ? 0.0 : r;
  }

  vnl_matrix<double> P(d, m);
  for (std::size_t i = 0; i < d; ++i)
    for (unsigned j = 0; j < m; ++j)
      P(i, j) = evecs_(i, j);
  vnl_vector<double> param_vars(m);
  for (unsigned j = 0; j < m; ++j)
    param_vars[j] = evals_[j];

  if (has_pdf_builder() && pdf_builder().is_a() == "xulp_axis_gaussian_builder")
  {
    em.set(P, mean_, total_var_, res_var_, param_vars);
    em.set_n_samples(int(n));
  }
  else
  {
    em.set(P, mean_, total_var_, res_var_);
    em.set_n_samples(int(n));
    build_param_pdf(em, data, m);
  }
  em.set_params_limiter(*limiter);
}

std::string kesp_eigen_model_builder::is_a() const
{
  return "kesp_eigen_model_builder";
}

kesp_vector_model_builder* kesp_eigen_model_builder::clone() const
{
  return new kesp_eigen_model_builder(*this);
}

void kesp_eigen_model_builder::print_summary(std::ostream& os) const
{
  os << '\n';
  kesp_vector_model_builder::print_summary(os);
}

void kesp_eigen_model_builder::b_write(vsl_b_ostream& bfs) const
{
  const short version = 1;
  vsl_b_write(bfs, version);
  kesp_vector_model_builder::b_write(bfs);
}

void kesp_eigen_model_builder::b_read(vsl_b_istream& bfs)
{
  short version = 0;
  if (!vsl_detail::read_class_version(bfs, version, 1, "kesp_eigen_model_builder::b_read() "))
    return;
  kesp_vector_model_builder::b_read(bfs);
}
