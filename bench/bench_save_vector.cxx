// The cost of writing one parameter file: save_vector (written under a temporary name and renamed
// into place, the old file removed just before) against a plain write, and against writing a
// temporary file and renaming it over the old one (with and without flushing it to the disk
// first). Each iteration writes a new file of 20 values in the working directory, as the tool does
// for every example of a fresh output directory; the *_replacing runs write over the files of an
// earlier iteration, as a second run into the same directory does (on ext4, replacing a file by
// truncation or by renaming over it makes the file system start writing the new data out at once).
// The files are removed afterwards.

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
void run(benchmark::State& state, const char* stem, Write write, bool replacing = false)
{
  const vnl_vector<double> v = values();
  if (replacing)
    for (int k = 0; k < n_names; ++k)
      write(file_name(stem, k), v);
  int i = 0;
  for (auto _ : state)
  {
    state.PauseTiming();
    const std::string path = file_name(stem, i++);
    if (!replacing)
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

bool write_then_rename(const std::string& path, const vnl_vector<double>& v)
{
  const std::string tmp = path + ".tmp";
  return plain_write(tmp, v) && std::rename(tmp.c_str(), path.c_str()) == 0;
}

void BM_write_then_rename(benchmark::State& state) { run(state, "bench_rename_", write_then_rename); }

void BM_plain_write_replacing(benchmark::State& state) { run(state, "bench_plain_", plain_write, true); }

void BM_save_vector_replacing(benchmark::State& state) { run(state, "bench_save_", save_vector, true); }

void BM_write_then_rename_replacing(benchmark::State& state)
{
  run(state, "bench_rename_", write_then_rename, true);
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
BENCHMARK(BM_plain_write_replacing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_save_vector_replacing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_write_then_rename_replacing)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
