// Speed of the orvane tool's work, in one run:
//
// BM_orvane_examples/<model>/<threads>: the whole loop of the tool (points and image read, model
//   fitted, three parameter files written) over a few hundred generated examples of 640 x 480
//   pixels, with a small model (model 0: about 3,000 texture samples) and a model of about 20 MB
//   (model 1: about 20,000 samples), on one thread and on one thread per core. Counters:
//   ms_per_example   the loop's time per example;
//   decode_ms        decoding one image alone (the byte image reader with its grey conversion);
//   read_ms          one read of the texture mode matrix (summing it, a pass at memory speed);
//   over_decode      ms_per_example / decode_ms;
//   over_target      ms_per_example / (decode_ms + read_ms): at most 2 on one thread is the goal;
//   cpu_ms_per_example, cpu_over_target: the same in processor time of all threads (on one
//                    thread, a figure that a machine busy with other work inflates less);
//   speedup          (threads > 1) examples per second over those of the one-thread run of the
//                    same model, run just before: at least 5 on 8 cores is the goal.
// BM_read_file_bytes/<model>: reading the model file's bytes into fresh memory, in a fresh process
//   (the program runs itself as a child), GB/s: the reference for
// BM_load_model/<model>: loading the model from the file in a fresh process, as the tool does,
//   GB/s of file (the goal is 1 or more), with load_over_bytes, its rate over that of reading the
//   bytes alone; loaded_MB, the resident memory the loaded model takes, peak_MB, the most the load
//   took on the way, and peak_over_loaded (at most 1.5 is the goal).
//
// ORVANE_BENCH_EXAMPLES sets the number of examples (300 by default). The set, its two models and
// the parameter files are written under a temporary directory that is removed at the end; making
// them takes a minute or two before the first figure. Run, from the build folder:
//   bench/bench_orvane
// (the machine's load, `uptime`, is worth noting with the figures).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <kesp_eigen_model.h>
#include <trov_byte_image_2d_io.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <zelk_app_model.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>

#include <orvane_example_model.h>
#include <orvane_example_set.h>
#include <orvane_tool.h>

namespace
{
typedef std::chrono::steady_clock clock_type;

double seconds_since(clock_type::time_point t0)
{
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

const char* const model_names[2] = {"small", "large"};
const int model_pixels[2] = {3000, 20000};

//: The generated set: its images and points, and two models of it, each with its description.
struct bench_set
{
  std::string dir;
  unsigned n = 300;
  trov_shape_model_data data[2];
  zelk_mr_app_model model[2];
  double read_ms[2] = {0.0, 0.0};

  bench_set()
  {
    if (const char* s = std::getenv("ORVANE_BENCH_EXAMPLES"))
      n = unsigned(std::max(2, std::atoi(s)));
    dir = (std::filesystem::temp_directory_path() / ("orvane_bench_" + std::to_string(::getpid()))).string();
    register_loaders();
    orvane_example_set_options options;
    options.dir = dir;
    options.n_examples = n;
    options.ni = 640;
    options.nj = 480;
    options.model.n_levels = 1;
    options.model.n_pixels = model_pixels[0];
    options.model.name = model_names[0];
    std::cerr << "Writing " << n << " examples of 640 x 480 pixels and two models under " << dir << std::endl;
    // The builders' progress lines are not wanted among the figures.
    std::ostringstream progress;
    std::streambuf* console = std::cout.rdbuf(progress.rdbuf());
    const bool written = orvane_write_example_set(options) && data[0].load(dir + "/set.tsf");
    std::cout.rdbuf(console);
    if (!written)
      fail();

    // The second model, from the same examples, with its own description.
    trov_shape_model_data build_data = data[0];
    build_data.set_image_dir(dir + "/images/");
    build_data.set_points_dir(dir + "/points/");
    trov_sm_data_wrapper_2d examples;
    examples.set(build_data, -1, 0);
    orvane_example_model_options large = options.model;
    large.n_pixels = model_pixels[1];
    large.name = model_names[1];
    large.tri_path = dir + "/models/" + large.name + ".tri";
    zelk_mr_app_model built;
    data[1] = data[0];
    data[1].set_model_name(large.name);
    data[1].set_n_pixels(large.n_pixels);
    console = std::cout.rdbuf(progress.rdbuf());
    const bool built_ok = orvane_build_example_model(built, examples, large);
    std::cout.rdbuf(console);
    if (!built_ok || !built.write_to_file(model_path(1)) || !data[1].save(dir + "/large.tsf"))
      fail();

    for (int m = 0; m < 2; ++m)
    {
      if (!model[m].read_from_file(model_path(m)))
        fail();
      data[m].set_image_dir(dir + "/images/");
      data[m].set_points_dir(dir + "/points/");
      read_ms[m] = texture_read_ms(model[m]);
      std::cerr << "Model " << m << " (" << model_names[m] << "): " << std::filesystem::file_size(model_path(m)) / 1e6
                << " MB" << std::endl;
    }
    std::filesystem::create_directories(dir + "/out");
  }
  ~bench_set() { std::filesystem::remove_all(dir); }

  std::string model_path(int m) const { return dir + "/models/" + model_names[m] + ".qmd"; }

  [[noreturn]] void fail() const
  {
    std::cerr << "bench_orvane: cannot make the example set under " << dir << std::endl;
    std::exit(1);
  }

  //: The fastest of a few passes summing the texture modes of level 0, in milliseconds.
  static double texture_read_ms(const zelk_mr_app_model& m)
  {
    const kesp_eigen_model* em =
        dynamic_cast<const kesp_eigen_model*>(&m.level(0).texture_model().shape_model().model());
    if (!em)
      return 0.0;
    const double* p = em->evecs().data_block();
    const std::size_t size = em->evecs().size();
    double best = 1e9;
    for (int rep = 0; rep < 20; ++rep)
    {
      const clock_type::time_point t0 = clock_type::now();
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
      std::size_t i = 0;
      for (; i + 4 <= size; i += 4)
      {
        s0 += p[i];
        s1 += p[i + 1];
        s2 += p[i + 2];
        s3 += p[i + 3];
      }
      for (; i < size; ++i)
        s0 += p[i];
      benchmark::DoNotOptimize(s0 + s1 + s2 + s3);
      best = std::min(best, seconds_since(t0));
    }
    return 1e3 * best;
  }
};

bench_set& the_set()
{
  static bench_set s;
  return s;
}

//: Examples per second of the one-thread runs, by model.
std::map<int, double> one_thread_rate;

void BM_orvane_examples(benchmark::State& state)
{
  bench_set& s = the_set();
  const int m = int(state.range(0));
  const unsigned threads = unsigned(state.range(1));
  double process_s = 0.0, process_cpu_s = 0.0;
  double decode_s = 0.0, decode_cpu_s = 0.0;
  double n_done = 0.0;
  for (auto _ : state)
  {
    // The images alone, decoded as the tool's iterator decodes them.
    state.PauseTiming();
    const clock_type::time_point t0 = clock_type::now();
    const std::clock_t c0 = std::clock();
    trov_byte_image_2d_io reader;
    reader.set_colour(s.data[m].colour());
    for (unsigned k = 0; k < s.n; ++k)
      if (!reader.loadTheImage(s.data[m].image_dir() + s.data[m].image_file(k), ""))
        state.SkipWithError("an image could not be decoded");
    decode_s += seconds_since(t0);
    decode_cpu_s += double(std::clock() - c0) / CLOCKS_PER_SEC;
    state.ResumeTiming();

    // The whole loop, with its console lines discarded.
    const clock_type::time_point t1 = clock_type::now();
    const std::clock_t c1 = std::clock();
    std::ostringstream discard;
    std::streambuf* old = std::cout.rdbuf(discard.rdbuf());
    trov_sm_data_wrapper_2d examples;
    examples.set(s.data[m], -1, 0);
    const int failed = process_examples(examples, examples, s.model[m], s.dir + "/out/", threads);
    std::cout.rdbuf(old);
    process_s += seconds_since(t1);
    process_cpu_s += double(std::clock() - c1) / CLOCKS_PER_SEC;
    if (failed != 0)
      state.SkipWithError("some examples could not be processed");
    n_done += s.n;
  }
  const double per_example_ms = 1e3 * process_s / n_done;
  const double decode_ms = 1e3 * decode_s / n_done;
  state.SetItemsProcessed(int64_t(n_done));
  state.counters["ms_per_example"] = per_example_ms;
  state.counters["decode_ms"] = decode_ms;
  state.counters["read_ms"] = s.read_ms[m];
  state.counters["over_decode"] = per_example_ms / decode_ms;
  state.counters["over_target"] = per_example_ms / (decode_ms + s.read_ms[m]);
  // The same in processor time (of all threads), which a busy machine inflates less.
  const double cpu_per_example_ms = 1e3 * process_cpu_s / n_done;
  const double decode_cpu_ms = 1e3 * decode_cpu_s / n_done;
  state.counters["cpu_ms_per_example"] = cpu_per_example_ms;
  state.counters["cpu_over_target"] = cpu_per_example_ms / (decode_cpu_ms + s.read_ms[m]);
  const double rate = n_done / process_s;
  if (threads == 1)
    one_thread_rate[m] = rate;
  else if (one_thread_rate.count(m))
    state.counters["speedup"] = rate / one_thread_rate[m];
}

//: kB of the line "<key>: <n> kB" of /proc/self/status.
double status_kb(const std::string& key)
{
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0)
      return std::atof(line.c_str() + key.size() + 1);
  return 0.0;
}

//: The child's work (this program run as "bench_orvane --read-bytes <file>" or "--load-model
// <file>"): in a fresh process, as the tool meets a model file, read the file's bytes into fresh
// memory or load the model from it. Prints the seconds taken, the resident memory the result
// takes and the most the process held above its start while getting it (MB).
int child_main(const std::string& what, const std::string& path)
{
  register_loaders();
  const double before = status_kb("VmRSS");
  const clock_type::time_point t0 = clock_type::now();
  double seconds = 0.0;
  std::unique_ptr<char[]> bytes;
  zelk_mr_app_model model;
  if (what == "--read-bytes")
  {
    const std::size_t size = std::filesystem::file_size(path);
    bytes.reset(new char[size]);
    std::ifstream f(path.c_str(), std::ios::binary);
    f.read(bytes.get(), std::streamsize(size));
    seconds = seconds_since(t0);
    if (std::size_t(f.gcount()) != size)
      return 1;
  }
  else
  {
    if (!model.read_from_file(path))
      return 1;
    seconds = seconds_since(t0);
  }
  std::cout << seconds << ' ' << (status_kb("VmRSS") - before) / 1e3 << ' ' << (status_kb("VmHWM") - before) / 1e3
            << std::endl;
  return 0;
}

//: Runs this program as a child on path; false when it failed.
bool run_child(const std::string& what, const std::string& path, double& seconds, double& held_mb, double& peak_mb)
{
  const std::string cmd = "/proc/" + std::to_string(::getpid()) + "/exe " + what + " '" + path + "'";
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f)
    return false;
  const int got = std::fscanf(f, "%lf %lf %lf", &seconds, &held_mb, &peak_mb);
  return ::pclose(f) == 0 && got == 3;
}

//: Seconds of reading each model file's bytes into fresh memory, by model.
std::map<int, double> read_bytes_s;

void BM_read_file_bytes(benchmark::State& state)
{
  const bench_set& s = the_set();
  const int m = int(state.range(0));
  const std::string path = s.model_path(m);
  const double size = double(std::filesystem::file_size(path));
  double total = 0.0;
  for (auto _ : state)
  {
    double seconds = 0.0, held = 0.0, peak = 0.0;
    if (!run_child("--read-bytes", path, seconds, held, peak))
      state.SkipWithError("the child could not read the file");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["MB"] = size / 1e6;
  state.counters["GB/s"] = size * double(state.iterations()) / total / 1e9;
  read_bytes_s[m] = total / double(state.iterations());
}

void BM_load_model(benchmark::State& state)
{
  const bench_set& s = the_set();
  const int m = int(state.range(0));
  const std::string path = s.model_path(m);
  const double size = double(std::filesystem::file_size(path));
  double total = 0.0, held_mb = 0.0, peak_mb = 0.0;
  for (auto _ : state)
  {
    double seconds = 0.0;
    if (!run_child("--load-model", path, seconds, held_mb, peak_mb))
      state.SkipWithError("the child could not load the model");
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double load_s = total / double(state.iterations());
  state.counters["MB"] = size / 1e6;
  state.counters["GB/s"] = size / load_s / 1e9;
  if (read_bytes_s.count(m))
    state.counters["load_over_bytes"] = read_bytes_s[m] / load_s;
  state.counters["loaded_MB"] = held_mb;
  state.counters["peak_MB"] = peak_mb;
  state.counters["peak_over_loaded"] = held_mb > 0.0 ? peak_mb / held_mb : 0.0;
}

void examples_args(benchmark::internal::Benchmark* b)
{
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  for (int m = 0; m < 2; ++m)
  {
    b->Args({m, 1});
    if (cores > 1)
      b->Args({m, cores});
  }
}
} // namespace

BENCHMARK(BM_orvane_examples)->Apply(examples_args)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_read_file_bytes)->DenseRange(0, 1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_model)->DenseRange(0, 1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  if (argc == 3 && (std::string(argv[1]) == "--read-bytes" || std::string(argv[1]) == "--load-model"))
    return child_main(argv[1], argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
