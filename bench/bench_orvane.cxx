// Speed of the orvane tool's work: examples per second of the whole loop (points and image read,
// model fitted, three parameter files written) over a few hundred generated examples of 640 x 480
// pixels, against the time of decoding the same images alone (the byte image reader with its grey
// conversion), measured in the same run. The counter "process_over_decode" is the ratio of the two
// times: the fitting's cost in units of the decoding's.
//
// ORVANE_BENCH_EXAMPLES sets the number of examples (300 by default). The set, its model and the
// parameter files are written under a temporary directory that is removed at the end.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <trov_byte_image_2d_io.h>
#include <trov_shape_model_data.h>
#include <trov_sm_data_wrapper_2d.h>
#include <zelk_mr_app_model.h>
#include <zelk_process_examples.h>

#include <orvane_example_set.h>
#include <orvane_tool.h>

namespace
{
struct bench_set
{
  std::string dir;
  unsigned n = 300;
  trov_shape_model_data data;
  zelk_mr_app_model model;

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
    options.model.n_pixels = 3000;
    std::cerr << "Writing " << n << " examples of 640 x 480 pixels and their model under " << dir << std::endl;
    if (!orvane_write_example_set(options) || !model.read_from_file(dir + "/models/face.qmd") ||
        !data.load(dir + "/set.tsf"))
    {
      std::cerr << "bench_orvane: cannot make the example set" << std::endl;
      std::exit(1);
    }
    data.set_image_dir(dir + "/images/");
    data.set_points_dir(dir + "/points/");
    std::filesystem::create_directories(dir + "/out");
  }
  ~bench_set() { std::filesystem::remove_all(dir); }
};

bench_set& the_set()
{
  static bench_set s;
  return s;
}

typedef std::chrono::steady_clock clock_type;

double seconds_since(clock_type::time_point t0)
{
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

void BM_orvane_examples(benchmark::State& state)
{
  bench_set& s = the_set();
  double process_s = 0.0;
  double decode_s = 0.0;
  double n_done = 0.0;
  for (auto _ : state)
  {
    // The images alone, decoded as the tool's iterator decodes them.
    state.PauseTiming();
    const clock_type::time_point t0 = clock_type::now();
    trov_byte_image_2d_io reader;
    reader.set_colour(s.data.colour());
    for (unsigned k = 0; k < s.n; ++k)
      if (!reader.loadTheImage(s.data.image_dir() + s.data.image_file(k), ""))
        state.SkipWithError("an image could not be decoded");
    decode_s += seconds_since(t0);
    state.ResumeTiming();

    // The whole loop, with its console lines discarded.
    const clock_type::time_point t1 = clock_type::now();
    std::ostringstream discard;
    std::streambuf* old = std::cout.rdbuf(discard.rdbuf());
    trov_sm_data_wrapper_2d examples;
    examples.set(s.data, -1, 0);
    const int failed = process_examples(examples, examples, s.model, s.dir + "/out/");
    std::cout.rdbuf(old);
    process_s += seconds_since(t1);
    if (failed != 0)
      state.SkipWithError("some examples could not be processed");
    n_done += s.n;
  }
  state.SetItemsProcessed(int64_t(n_done));
  state.counters["examples_per_s"] = n_done / process_s;
  state.counters["decodes_per_s"] = n_done / decode_s;
  state.counters["process_over_decode"] = process_s / decode_s;
}
} // namespace

BENCHMARK(BM_orvane_examples)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
