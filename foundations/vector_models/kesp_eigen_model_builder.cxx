#include "kesp_eigen_model_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include <kesp_box_limits.h>
#include <ozb_data_wrapper.h>
#include <ozb_threads.h>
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

// The route for fewer samples than dimensions copies the data less the mean in chunks of columns:
// chunk c holds columns c*chunk_cols onwards (chunk_cols of them, fewer in the last chunk) of every
// sample, one row per sample, contiguous. It copies them all at once, or, when the copy would be too
// large, a pass of whole chunks at a time (walking the data once per pass). Either way every product
// reads the same chunks, laid out alike, in the same order:
// - the inner products D D' are summed tile by tile (tile_rows x tile_rows blocks of the lower
//   triangle), each tile over the chunks in increasing order, one matrix product per chunk;
// - each chunk of rows of the modes D' U is one matrix product with its chunk of the data.
// So the results do not depend on whether the data were streamed, nor on how many threads share
// the tiles and the chunks.

const std::size_t chunk_cols = 256;
const std::size_t tile_rows = 128;

//: Columns first .. first+width-1 (whole chunks, or up to d) of the n samples, laid out in chunks.
struct column_pass
{
  const double* data = nullptr;
  unsigned n = 0;
  std::size_t d = 0;
  std::size_t first = 0;
  std::size_t width = 0;

  std::size_t n_chunks() const { return (width + chunk_cols - 1) / chunk_cols; }
  //: First column (in the sample) and width of chunk k of the pass.
  std::size_t chunk_first(std::size_t k) const { return first + k * chunk_cols; }
  std::size_t chunk_width(std::size_t k) const { return std::min(chunk_cols, first + width - chunk_first(k)); }
  //: The n x chunk_width(k) rows of chunk k.
  Eigen::Map<const RowMat> chunk(std::size_t k) const
  {
    return Eigen::Map<const RowMat>(data + std::size_t(n) * k * chunk_cols, Eigen::Index(n),
                                    Eigen::Index(chunk_width(k)));
  }
};

//: The lower-triangle tiles (row block, column block) of an n x n matrix, row by row.
std::vector<std::pair<std::size_t, std::size_t>> lower_tiles(unsigned n)
{
  const std::size_t n_tiles = (std::size_t(n) + tile_rows - 1) / tile_rows;
  std::vector<std::pair<std::size_t, std::size_t>> tiles;
  for (std::size_t i = 0; i < n_tiles; ++i)
    for (std::size_t j = 0; j <= i; ++j)
      tiles.emplace_back(i, j);
  return tiles;
}

//: T += D D' over the columns of pass (the lower-triangle tiles; the diagonal tiles whole).
void add_inner_products(Eigen::MatrixXd& T, const column_pass& pass, unsigned n_threads)
{
  const std::vector<std::pair<std::size_t, std::size_t>> tiles = lower_tiles(pass.n);
  const std::size_t n = pass.n;
  ozb_parallel_for(n_threads, tiles.size(), [&](std::size_t t, unsigned) {
    const std::size_t i0 = tiles[t].first * tile_rows, j0 = tiles[t].second * tile_rows;
    const Eigen::Index ri = Eigen::Index(std::min(tile_rows, n - i0));
    const Eigen::Index rj = Eigen::Index(std::min(tile_rows, n - j0));
    auto tile = T.block(Eigen::Index(i0), Eigen::Index(j0), ri, rj);
    for (std::size_t k = 0; k < pass.n_chunks(); ++k)
    {
      const Eigen::Map<const RowMat> c = pass.chunk(k);
      tile.noalias() += c.middleRows(Eigen::Index(i0), ri) * c.middleRows(Eigen::Index(j0), rj).transpose();
    }
  });
}

//: The rows of E = D' U for the columns of pass.
void add_modes(Eigen::Map<RowMat>& E, const Eigen::Ref<const Eigen::MatrixXd>& U, const column_pass& pass,
               unsigned n_threads)
{
  ozb_parallel_for(n_threads, pass.n_chunks(), [&](std::size_t k, unsigned) {
    E.middleRows(Eigen::Index(pass.chunk_first(k)), Eigen::Index(pass.chunk_width(k))).noalias() =
        pass.chunk(k).transpose() * U;
  });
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
  const unsigned n_threads = ozb_thread_count("building");
  // Columns per pass: all, or about an eighth of them (whole chunks) when a whole copy would exceed
  // the limit.
  const bool streamed = double(n) * double(d) * sizeof(double) > double(copy_limit_);
  std::size_t width = d;
  if (streamed)
  {
    width = d / 8 - (d / 8) % chunk_cols;
    width = std::min(d, std::max(chunk_cols, width));
  }
  // T = D D' / n (n x n): its non-zero eigenvalues are those of the covariance D' D / n.
  Eigen::MatrixXd T = Eigen::MatrixXd::Zero(en, en);
  std::vector<double> buffer;
  auto fill = [&](std::size_t first) {
    column_pass pass;
    pass.n = n;
    pass.d = d;
    pass.first = first;
    pass.width = std::min(width, d - first);
    fill_columns(data, n, d, first, pass.width, buffer);
    pass.data = buffer.data();
    return pass;
  };
  for (std::size_t first = 0; first < d; first += width)
    add_inner_products(T, fill(first), n_threads);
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
  // Column j of E is D' u_j, scaled to unit length. A whole copy is still at hand.
  evecs_.set_size(d, unsigned(m));
  Eigen::Map<RowMat> E(evecs_.data_block(), ed, m);
  if (!streamed)
  {
    column_pass pass;
    pass.data = buffer.data();
    pass.n = n;
    pass.d = d;
    pass.width = d;
    add_modes(E, U.leftCols(m), pass, n_threads);
  }
  else
    for (std::size_t first = 0; first < d; first += width)
      add_modes(E, U.leftCols(m), fill(first), n_threads);
  for (Eigen::Index j = 0; j < m; ++j)
  {
    const double len = E.col(j).norm();
    if (len > 0.0)
      E.col(j) /= len;
  }
}

std::size_t kesp_eigen_model_builder::fill_columns(ozb_data_wrapper<vnl_vector<double>>& data, unsigned n,
                                                   std::size_t d, std::size_t first, std::size_t width,
                                                   std::vector<double>& buffer) const
{
  buffer.resize(std::size_t(n) * width);
  data.reset();
  for (unsigned i = 0; i < n; ++i)
  {
    const vnl_vector<double>& x = checked_sample(data, i, d, build_name);
    // Chunk by chunk: chunk k of the pass holds n rows of its width.
    for (std::size_t c0 = 0; c0 < width; c0 += chunk_cols)
    {
      const std::size_t cw = std::min(chunk_cols, width - c0);
      double* row = &buffer[std::size_t(n) * c0 + std::size_t(i) * cw];
      const double* xs = x.data_block() + first + c0;
      const double* ms = mean_.data_block() + first + c0;
      for (std::size_t j = 0; j < cw; ++j)
        row[j] = xs[j] - ms[j];
    }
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
