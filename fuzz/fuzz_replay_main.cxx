// A main for a fuzz target's body without libFuzzer: runs LLVMFuzzerTestOneInput once on every
// file named on the command line and on every file of every directory named (in name order), so
// that the inputs kept from fuzzing are replayed by the ordinary test suite, with any compiler.
//
//   fuzz_replay_image fuzz/regressions/image build/fuzz/seeds/image
//
// A fault ends the process as it would end a program reading the file (a signal, or a sanitizer's
// report). Besides, each input has 60 seconds, and, without AddressSanitizer, the process may map
// at most 1 GiB, so that an input that makes a reader allocate without bound fails instead of
// exhausting the machine (with AddressSanitizer, no single allocation may exceed 1 GiB).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_REPLAY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_REPLAY_ASAN 1
#endif
#endif

#ifdef ORVANE_REPLAY_ASAN
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1024:allocator_may_return_null=0"; }
#endif

namespace
{
bool is_directory(const std::string& path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files of a directory, in name order (hidden files left out).
std::vector<std::string> files_in(const std::string& dir)
{
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str()))
  {
    while (const dirent* e = readdir(d))
    {
      const std::string name = e->d_name;
      if (name.empty() || name[0] == '.')
        continue;
      const std::string path = dir + "/" + name;
      if (!is_directory(path))
        files.push_back(path);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void cap_memory()
{
#ifndef ORVANE_REPLAY_ASAN
  const rlim_t cap = rlim_t(1) << 30;
  rlimit r;
  if (getrlimit(RLIMIT_AS, &r) == 0 && (r.rlim_max == RLIM_INFINITY || r.rlim_max > cap))
  {
    r.rlim_cur = cap;
    setrlimit(RLIMIT_AS, &r);
  }
#endif
}
} // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> inputs;
  for (int k = 1; k < argc; ++k)
  {
    const std::string arg = argv[k];
    if (is_directory(arg))
    {
      const std::vector<std::string> files = files_in(arg);
      inputs.insert(inputs.end(), files.begin(), files.end());
    }
    else
      inputs.push_back(arg);
  }
  cap_memory();
  for (const std::string& path : inputs)
  {
    std::ifstream f(path, std::ios::binary);
    if (!f)
    {
      std::cerr << "Cannot read " << path << '\n';
      return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::cout << "Running " << path << " (" << bytes.size() << " bytes)" << std::endl;
    alarm(60);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    alarm(0);
  }
  std::cout << "Replayed " << inputs.size() << " inputs." << std::endl;
  return 0;
}
