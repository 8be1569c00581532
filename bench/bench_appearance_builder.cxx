// Build time and peak memory of zelk_mr_app_model_builder against the size of the textures it
// collects, 500 examples of 20,000 samples and 2,000 examples of 50,000 samples (one level, grey),
// on one thread (ORVANE_THREADS=1) and on all cores; and, in the same run, against a baseline:
// decoding (drawing) the images, plus a plain principal-component analysis of the same textures
// through Eigen (mean, the Gram matrix of the differences as one rank update, its symmetric eigen
// decomposition, and the modes kept mapped back).
//
// Each build runs in a child process of its own, so that its peak resident size (getrusage's
// ru_maxrss, read right after the build) is its own; the baseline then runs in the same child on
// the textures the builder collected. The examples are drawn on demand (a square object and its
// centre, whose shape and shading vary), so the images never all sit in memory. Counters:
//   texture_MB           the collected textures: examples x samples x 8 bytes
//   peak_MB              the child's peak resident size during the build
//   peak_over_textures   their ratio
//   decode_s             drawing every image once, on the build's threads
//   pca_s                the baseline's analysis of the textures (one thread: Eigen's own)
//   builder_pca_s        the eigen model builder alone on the same textures (its own threads)
//   build_over_baseline  the build's time over decode_s + pca_s
// The time is the whole build (shape model, region sizing, the pass over the examples, the level
// models, the residual pass). The machine is shared: note its load (uptime) with the figures.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Eigenvalues>
#include <benchmark/benchmark.h>

#include <vgl/vgl_point_2d.h>
#include <vnl/vnl_random.h>
#include <vxl_config.h>

#include <fenk_gaussian_pyramid_builder_2d.h>
#include <fenk_image_2d_of.h>
#include <kesp_eigen_model_builder.h>
#include <lirn_tri_vertices.h>
#include <kesp_eigen_model.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_memory_data_collector.h>
#include <ozb_threads.h>
#include <trov_align_linear_1d.h>
#include <trov_align_similar_2d.h>
#include <trov_marked_images.h>
#include <trov_points_2d.h>
#include <trov_shape_model_builder.h>
#include <zelk_app_model_builder.h>
#include <zelk_calc_shape_weights1.h>
#include <zelk_mr_app_model.h>
#include <zelk_mr_app_model_builder.h>
#include <zelk_texture_model_builder.h>
#include <zelk_triangle_sampler.h>
#include <zelk_triangles_to_sample.h>

namespace
{
//: n examples of a square object (corners clockwise from the top left, then its centre) of about
// `samples` pixels, drawn when asked for.
class drawn_examples : public trov_marked_images
{
 public:
  drawn_examples(unsigned n, unsigned samples)
    : half_(0.5 * std::sqrt(double(samples)))
    , size_(unsigned(4.0 * half_) + 8)
  {
    vnl_random r(7);
    for (unsigned k = 0; k < n; ++k)
    {
      example e;
      e.scale = half_ * r.drand64(0.9, 1.1);
      e.angle = r.drand64(-0.1, 0.1);
      e.cx = 0.5 * size_ + r.drand64(-2.0, 2.0);
      e.cy = 0.5 * size_ + r.drand64(-2.0, 2.0);
      for (double& d : e.jitter)
        d = r.drand64(-0.05, 0.05);
      e.brightness = r.drand64(90.0, 150.0);
      e.slope = r.drand64(10.0, 40.0);
      e.ripple = r.drand64(0.0, 25.0);
      examples_.push_back(e);
    }
  }

  int size() const override { return int(examples_.size()); }
  const fenk_image_2d_of<vxl_byte>& image() override
  {
    if (drawn_ != i_)
      draw();
    return image_;
  }
  const trov_points& points() override
  {
    const example& e = examples_[std::size_t(i_)];
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    const double obj[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 0}};
    std::vector<vgl_point_2d<double>> pts;
    for (int p = 0; p < 5; ++p)
    {
      const double x = obj[p][0] + e.jitter[2 * p], y = obj[p][1] + e.jitter[2 * p + 1];
      pts.emplace_back(e.cx + e.scale * (c * x - s * y), e.cy + e.scale * (s * x + c * y));
    }
    points_.set_vgl_points(pts);
    return points_;
  }
  const std::vector<bool>& point_flags() override { return flags_; }
  bool points_present() override { return true; }
  void reset() override { i_ = 0; }
  bool next() override
  {
    if (i_ + 1 >= size())
      return false;
    ++i_;
    return true;
  }
  int index() const override { return i_; }
  void set_index(int i) override { i_ = i; }
  std::string image_file_name() const override { return "drawn"; }
  std::string points_file_name() const override { return "e" + std::to_string(i_); }
  std::string is_a() const override { return "drawn_examples"; }
  //: A copy that draws into an image of its own (copies of an image share its pixels).
  trov_marked_images* clone() const override
  {
    drawn_examples* copy = new drawn_examples(*this);
    copy->image_ = fenk_image_2d_of<vxl_byte>();
    copy->drawn_ = -1;
    return copy;
  }
  void print_summary(std::ostream&) const override {}

  double half_width() const { return half_; }

 private:
  struct example
  {
    double scale, angle, cx, cy, jitter[10], brightness, slope, ripple;
  };

  void draw()
  {
    const example& e = examples_[std::size_t(i_)];
    vil_image_view<vxl_byte>& im = image_.image();
    im.set_size(size_, size_, 1);
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    for (unsigned j = 0; j < size_; ++j)
      for (unsigned i = 0; i < size_; ++i)
      {
        const double dx = (i - e.cx) / e.scale, dy = (j - e.cy) / e.scale;
        const double u = c * dx + s * dy, v = -s * dx + c * dy;
        const bool inside = std::fabs(u) <= 1.2 && std::fabs(v) <= 1.2;
        const double value = inside ? e.brightness + e.slope * u + e.ripple * std::cos(3.0 * u) * std::sin(3.0 * v)
                                    : 40.0 + 60.0 * i / size_;
        im(i, j) = vxl_byte(std::min(255.0, std::max(0.0, value + 0.5)));
      }
    drawn_ = i_;
  }

  double half_;
  unsigned size_;
  std::vector<example> examples_;
  int i_ = 0;
  int drawn_ = -1;
  fenk_image_2d_of<vxl_byte> image_;
  trov_points_2d points_;
  std::vector<bool> flags_;
};

zelk_mr_app_model_builder configured_builder(const drawn_examples& set, unsigned samples)
{
  zelk_triangle_sampler<vxl_byte> sampler;
  zelk_triangles_to_sample region;
  region.set_triangles({lirn_tri_vertices(0, 1, 4), lirn_tri_vertices(1, 2, 4), lirn_tri_vertices(2, 3, 4),
                        lirn_tri_vertices(3, 0, 4)});
  region.set_sampler(sampler);
  const double h = set.half_width();
  trov_points_2d control;
  control.set_vgl_points({vgl_point_2d<double>(-h, -h), vgl_point_2d<double>(h, -h), vgl_point_2d<double>(h, h),
                          vgl_point_2d<double>(-h, h), vgl_point_2d<double>(0, 0)});
  region.setControlPts(control);

  kesp_eigen_model_builder modes;
  modes.set_mode_choice(0, 100, 0.98);
  const ozb_memory_data_collector collector;
  zelk_texture_model_builder texture_builder;
  texture_builder.set(modes, trov_align_linear_1d(), region, collector);
  texture_builder.set_var_prop(0.98);
  zelk_app_model_builder level_builder;
  level_builder.set(texture_builder, collector, kesp_eigen_model_builder(), zelk_calc_shape_weights1());
  level_builder.set_var_prop(0.98);
  zelk_mr_app_model_builder builder;
  builder.set_with_n_levels(trov_shape_model_builder(modes, trov_align_similar_2d()), level_builder, 1, 0.5,
                            int(samples), fenk_gaussian_pyramid_builder_2d<vxl_byte>(), false);
  return builder;
}

struct child_result
{
  double seconds = -1.0;
  double peak_mb = -1.0;
  double texture_mb = -1.0;
  double decode_s = -1.0;
  double pca_s = -1.0;
  double builder_pca_s = -1.0;
};

double seconds_since(std::chrono::steady_clock::time_point t0)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

//: Draws every image of set once, on n_threads threads (each with a copy of the set).
void draw_all(const drawn_examples& set, unsigned n_threads)
{
  const unsigned n = unsigned(set.size());
  std::vector<std::unique_ptr<trov_marked_images>> copies(std::max(1u, n_threads));
  for (auto& c : copies)
    c.reset(set.clone());
  ozb_parallel_for(unsigned(copies.size()), n, [&](std::size_t k, unsigned w) {
    copies[w]->set_index(int(k));
    benchmark::DoNotOptimize(copies[w]->image().image().top_left_ptr());
  });
}

//: The baseline analysis of the textures: the mean, the Gram matrix of the differences, its eigen
// decomposition, and the modes that keep 98 % of the variance (at most 100) mapped back.
void plain_pca(const std::vector<vnl_vector<double>>& textures)
{
  using RowMat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  const Eigen::Index n = Eigen::Index(textures.size()), d = Eigen::Index(textures[0].size());
  RowMat D(n, d);
  for (Eigen::Index i = 0; i < n; ++i)
    D.row(i) = Eigen::Map<const Eigen::RowVectorXd>(textures[std::size_t(i)].data_block(), d);
  const Eigen::RowVectorXd mean = D.colwise().mean();
  D.rowwise() -= mean;
  Eigen::MatrixXd T = Eigen::MatrixXd::Zero(n, n);
  T.selfadjointView<Eigen::Lower>().rankUpdate(D);
  T /= double(n);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(T);
  const Eigen::VectorXd evals = es.eigenvalues().reverse();
  Eigen::Index m = 0;
  double kept = 0.0;
  while (m < n && m < 100 && kept < 0.98 * evals.sum())
    kept += evals(m++);
  const Eigen::MatrixXd modes = D.transpose() * es.eigenvectors().rowwise().reverse().leftCols(m);
  benchmark::DoNotOptimize(modes.data());
}

//: Builds in a child process on n_threads threads (0: all cores); its time, peak resident size
// and collected texture size, then the baseline's times on the same textures.
child_result build_in_child(unsigned n, unsigned samples, unsigned n_threads)
{
  int fd[2];
  if (pipe(fd) != 0)
    return child_result();
  const pid_t pid = fork();
  if (pid == 0)
  {
    close(fd[0]);
    if (n_threads > 0)
      setenv("ORVANE_THREADS", std::to_string(n_threads).c_str(), 1);
    else
      unsetenv("ORVANE_THREADS");
    drawn_examples set(n, samples);
    zelk_mr_app_model_builder builder = configured_builder(set, samples);
    zelk_mr_app_model model;
    // The builder's progress lines would mix with the benchmark's table.
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    (void)null;
    auto t0 = std::chrono::steady_clock::now();
    const bool ok = builder.build(model, set);
    child_result r;
    r.seconds = seconds_since(t0);
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    r.peak_mb = u.ru_maxrss / 1024.0;
    const unsigned d = builder.level_builders()[0].texture_builder().region().n_pixels();
    r.texture_mb = double(n) * d * sizeof(double) / (1024.0 * 1024.0);
    if (!ok)
      r.seconds = -1.0;

    const auto* collected = dynamic_cast<const ozb_memory_data_collector*>(
        &builder.level_builders()[0].texture_builder().collector());
    if (ok && collected && collected->size() > 1)
    {
      t0 = std::chrono::steady_clock::now();
      draw_all(set, ozb_thread_count("building"));
      r.decode_s = seconds_since(t0);
      t0 = std::chrono::steady_clock::now();
      plain_pca(collected->samples());
      r.pca_s = seconds_since(t0);
      kesp_eigen_model_builder modes;
      modes.set_mode_choice(0, 100, 0.98);
      kesp_eigen_model pca;
      ozb_data_array_wrapper<vnl_vector<double>> data(collected->samples());
      t0 = std::chrono::steady_clock::now();
      modes.build(pca, data);
      r.builder_pca_s = seconds_since(t0);
    }
    if (write(fd[1], &r, sizeof r) != ssize_t(sizeof r))
      _exit(2);
    _exit(0);
  }
  close(fd[1]);
  child_result r;
  if (read(fd[0], &r, sizeof r) != ssize_t(sizeof r))
    r = child_result();
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

void BM_appearance_build(benchmark::State& state)
{
  const unsigned n = unsigned(state.range(0));
  const unsigned samples = unsigned(state.range(1));
  const unsigned n_threads = unsigned(state.range(2));
  for (auto _ : state)
  {
    const child_result r = build_in_child(n, samples, n_threads);
    if (r.seconds < 0.0)
    {
      state.SkipWithError("the build failed");
      return;
    }
    state.SetIterationTime(r.seconds);
    state.counters["texture_MB"] = r.texture_mb;
    state.counters["peak_MB"] = r.peak_mb;
    state.counters["peak_over_textures"] = r.peak_mb / r.texture_mb;
    state.counters["decode_s"] = r.decode_s;
    state.counters["pca_s"] = r.pca_s;
    state.counters["builder_pca_s"] = r.builder_pca_s;
    state.counters["build_over_baseline"] = r.seconds / (r.decode_s + r.pca_s);
  }
}
} // namespace

// Examples, samples per example, threads (1, or 0 for all cores).
BENCHMARK(BM_appearance_build)
    ->ArgNames({"examples", "samples", "threads"})
    ->Args({500, 20000, 1})
    ->Args({500, 20000, 0})
    ->Args({2000, 50000, 1})
    ->Args({2000, 50000, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
