// The cost of writing one parameter file: save_vector (a plain write that removes the file when the
// write fails, so that a file is complete or absent) against the plain write it replaces, and
// against writing a temporary file and renaming it into place (with and without flushing it to the
// disk first). Each iteration writes a new file of 20 values in the working directory, as the tool
// does for every example; the files are removed afterwards.

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <vnl/vnl_vector.h>
#include <zelk_process_examples.h>

namespace
{
const int n_names = 512;

std::string file_name(const char* stem, int i) { return std::string(stem) + std::to_string(i % n_names) + ".b_app"; }

vnl_vector<double> values()
{
  vnl_vector<double> v(20);
  for (unsigned i = 0; i < v.size(); ++i)
    v[i] = 0.123456789 * (double(i) - 7.5);
  return v;
}

bool plain_write(const std::string& path, const vnl_vector<double>& v)
{
  std::ofstream ofs(path.c_str(), std::ios::out | std::ios::trunc);
  if (!ofs)
    return false;
  for (std::size_t i = 0; i < v.size(); ++i)
    ofs << v[i] << '\n';
  ofs.close();
  return !ofs.fail();
}

bool flush_to_disk(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0)
    return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

template <class Write>
void run(benchmark::State& state, const char* stem, Write write)
{
  const vnl_vector<double> v = values();
  int i = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    const std::string path = file_name(stem, i++);
    std::remove(path.c_str()); // every file is new, as for a fresh output directory
    state.ResumeTiming();
    if (!write(path, v))
      state.SkipWithError("write failed");
  }
  for (int k = 0; k < n_names; ++k)
    std::remove(file_name(stem, k).c_str());
}

void BM_plain_write(benchmark::State& state) { run(state, "bench_plain_", plain_write); }

void BM_save_vector(benchmark::State& state) { run(state, "bench_save_", save_vector); }

void BM_write_then_rename(benchmark::State& state)
{
  run(state, "bench_rename_", [](const std::string& path, const vnl_vector<double>& v) {
    const std::string tmp = path + ".tmp";
    return plain_write(tmp, v) && std::rename(tmp.c_str(), path.c_str()) == 0;
  });
}

void BM_write_flush_then_rename(benchmark::State& state)
{
  run(state, "bench_durable_", [](const std::string& path, const vnl_vector<double>& v) {
    const std::string tmp = path + ".tmp";
    return plain_write(tmp, v) && flush_to_disk(tmp) && std::rename(tmp.c_str(), path.c_str()) == 0;
  });
}
} // namespace

BENCHMARK(BM_plain_write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_save_vector)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_write_then_rename)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_write_flush_then_rename)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
