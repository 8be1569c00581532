// Every file the libraries write is complete or as it was: a model, points, parts, triangles, a
// training-set description, an image, aligned shapes and factor parameters, written while memory
// runs out (each allocation failing in turn), while the process is stopped (SIGINT at each write),
// or where the file cannot be written (a missing folder, a full device). Memory that runs out, also
// where the file is opened or written, is std::bad_alloc, never a write that failed (false) and
// never a file written cut short. This program replaces operator new and malloc
// (orvane_count_allocations.h) and write, writev, open and fopen (orvane_interrupt_writes.h).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orvane_alloc_failures.h>
#include <orvane_interrupt_writes.h>

#include <fenk_image_2d_of.h>
#include <kesp_eigen_model.h>
#include <kesp_no_limits.h>
#include <lirn_tri_vertices.h>
#include <ozb_data_array_wrapper.h>
#include <ozb_file_replacement.h>
#include <trov_align_identity.h>
#include <trov_align_similar_2d.h>
#include <trov_aligned_shape_data.h>
#include <trov_byte_image_2d_io.h>
#include <trov_factor_est.h>
#include <trov_mr_shape_model.h>
#include <trov_parts.h>
#include <trov_points_1d.h>
#include <trov_points_2d.h>
#include <trov_points_io_1d.h>
#include <trov_points_io_2d.h>
#include <trov_shape_model.h>
#include <trov_shape_model_data.h>
#include <zelk_process_examples.h>

namespace
{
std::string read_file(const std::string& path)
{
  std::ifstream f(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text)
{
  std::ofstream f(path.c_str(), std::ios::binary | std::ios::trunc);
  f << text;
}

//: The names in dir.
std::vector<std::string> names_in(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  return names;
}

//: A folder of its own, empty.
std::string fresh_dir(const std::string& name)
{
  std::filesystem::remove_all(name);
  std::filesystem::create_directories(name);
  return name;
}

//: A shape model of n_points 2-d points and n_modes modes: a model file of some hundreds of
//  kilobytes, which takes many writes.
trov_shape_model big_shape_model(unsigned n_points, unsigned n_modes)
{
  vnl_vector<double> mean(2 * n_points);
  for (unsigned i = 0; i < mean.size(); ++i)
    mean[i] = 0.001 * double(i % 997) - 0.3;
  vnl_matrix<double> P(2 * n_points, n_modes);
  for (unsigned r = 0; r < P.rows(); ++r)
    for (unsigned c = 0; c < n_modes; ++c)
      P(r, c) = 1e-3 * double((r * 31 + c * 7) % 101) - 0.05;
  vnl_vector<double> vars(n_modes);
  for (unsigned c = 0; c < n_modes; ++c)
    vars[c] = 1.0 / (1.0 + c);
  kesp_eigen_model vm;
  vm.set(P, mean, 1.0, 0.01, vars);
  vm.set_params_limiter(kesp_no_limits());
  trov_align_similar_2d aligner;
  trov_points_2d normal;
  normal.set(mean);
  aligner.setNormal(normal);
  return trov_shape_model(vm, aligner);
}

trov_mr_shape_model big_model()
{
  trov_mr_shape_model m;
  m.set(1);
  m.shapeModel(0) = big_shape_model(3000, 6);
  return m;
}

//: Runs write in a child process that removes its temporaries on SIGINT and SIGTERM and is stopped
//  by SIGINT just before its k-th write to a regular file (its console goes to /dev/null). True
//  when the child was stopped so; false when it ran to its end, which must be a success.
bool stopped_at_write(long k, const std::function<bool()>& write)
{
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ozb_remove_temporaries_on_signals();
    orvane_writes::signal_at(k, SIGINT);
    const bool ok = write();
    ::_exit(ok ? 0 : 3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status))
  {
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return false;
}

//: For k = 1, 2, ... until a run that no signal stopped: write(target) in a child stopped at its
//  k-th write, over an older file (or none, when old is null). The target is then the older file
//  (absent) or the whole new one, which an uninterrupted write gives, and nothing else is in its
//  folder. Returns the number of runs stopped.
long expect_old_or_new_at_each_write(const std::string& name, const std::function<bool(const std::string&)>& write,
                                     const char* old = "an older file, which must not be damaged\n")
{
  const std::string dir = fresh_dir("stopped_" + name);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const bool written = write(dir + "/" + name);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(written) << name;
  const std::string new_bytes = read_file(dir + "/" + name);
  std::filesystem::remove(dir + "/" + name);

  const std::string target = dir + "/" + name;
  long n_stopped = 0;
  for (long k = 1; k < 100000; ++k)
  {
    if (old)
      write_file(target, old);
    const bool stopped = stopped_at_write(k, [&] { return write(target); });
    const bool exists = std::filesystem::exists(target);
    const std::string now = read_file(target);
    if (stopped)
      EXPECT_TRUE(old ? (now == old || now == new_bytes) : (!exists || now == new_bytes))
          << name << ": stopped at write " << k << ", " << now.size() << " bytes there";
    else
      EXPECT_TRUE(now == new_bytes) << name << ": not the whole new file (" << now.size() << " bytes)";
    EXPECT_EQ(names_in(dir), std::vector<std::string>(exists ? 1 : 0, name)) << name << ": stopped at write " << k;
    if (!stopped || ::testing::Test::HasFailure())
      break;
    ++n_stopped;
  }
  std::filesystem::remove_all(dir);
  return n_stopped;
}

//: The writers of the libraries, each with what it writes, for a path.
struct writer_case
{
  const char* name; // the file's name; its suffix gives an image its format
  std::function<bool(const std::string& path)> write;
};

std::vector<writer_case> all_writers()
{
  static trov_mr_shape_model model = big_model();

  static trov_points_2d points_2d;
  static trov_points_1d points_1d;
  static trov_parts parts;
  static std::vector<lirn_tri_vertices> triangles;
  static trov_shape_model_data description;
  static fenk_image_2d_of<vxl_byte> image(120, 90);
  static std::vector<vnl_vector<double>> shapes;
  static trov_points_2d reference;
  static trov_factor_est factor;
  static bool made = false;
  if (!made)
  {
    made = true;
    vnl_vector<double> v(4000);
    for (unsigned i = 0; i < v.size(); ++i)
      v[i] = 0.37 * i - 11.0;
    points_2d.set(v);
    points_1d.set(v);
    parts.set_single_part(2000);
    for (int i = 0; i < 3000; ++i)
      triangles.emplace_back(i, i + 1, i + 2);
    std::vector<std::string> points_files, image_files;
    for (int i = 0; i < 800; ++i)
    {
      points_files.push_back("face_" + std::to_string(i) + ".pts");
      image_files.push_back("face_" + std::to_string(i) + ".png");
    }
    description.files(points_files, image_files);
    for (unsigned j = 0; j < 90; ++j)
      for (unsigned i = 0; i < 120; ++i)
        image.image()(i, j) = vxl_byte((i * 7 + j * 13) % 251);
    for (int s = 0; s < 60; ++s)
      shapes.push_back(v.extract(200, unsigned(s)) * (1.0 + 0.01 * s));
    reference.set(vnl_vector<double>(200, 0.0));
    factor.set(v.extract(2000), v.extract(2000, 2000));
  }
  return {
    {"model.qmd", [](const std::string& p) { return model.write_to_file(p); }},
    {"points.pts", [](const std::string& p) { return trov_points_io_2d().savePoints(points_2d, p); }},
    {"points_1d.pts", [](const std::string& p) { return trov_points_io_1d().savePoints(points_1d, p); }},
    {"face.parts", [](const std::string& p) { return parts.write(p); }},
    {"face.tri", [](const std::string& p) { return lirn_tri_vertices_io::save_the_tri(p, triangles); }},
    {"set.tsf", [](const std::string& p) { return description.save(p); }},
    {"image.png", [](const std::string& p) { return trov_byte_image_2d_io().saveTheImage(image, p, ""); }},
    {"image.pgm", [](const std::string& p) { return trov_byte_image_2d_io().saveTheImage(image, p, ""); }},
    {"aligned.txt",
     [](const std::string& p) {
       ozb_data_array_wrapper<vnl_vector<double>> data(shapes);
       trov_aligned_shape_data aligned(data, trov_align_identity_2d(), reference);
       return aligned.save_aligned_points(p);
     }},
    {"factor.txt", [](const std::string& p) { return factor.save_params(p); }},
  };
}
} // namespace

TEST(whole_files, a_model_write_that_runs_out_of_memory_leaves_the_earlier_model_and_no_temporary)
{
  const trov_mr_shape_model model = big_model();
  const std::string dir = fresh_dir("model_alloc");
  const std::string target = dir + "/face.qmd";
  ASSERT_TRUE(model.write_to_file(target));
  const std::string new_bytes = read_file(target);
  const std::string old_bytes = "the model of an earlier build\n";
  long n_refused = 0;
  orvane_alloc::for_every_allocation([&](long n) {
    write_file(target, old_bytes);
    bool ok = false;
    const orvane_alloc::attempt a = orvane_alloc::with_nth_failing(n, [&] { ok = model.write_to_file(target); });
    const std::string now = read_file(target);
    if (ok)
      EXPECT_TRUE(now == new_bytes) << "allocation " << n << ": true, and not the whole model written";
    else
    {
      EXPECT_TRUE(a.threw) << "allocation " << n << " failing: false instead of std::bad_alloc";
      EXPECT_TRUE(now == old_bytes) << "allocation " << n << " failing: the earlier model is not kept ("
                                    << now.size() << " bytes there)";
      ++n_refused;
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"face.qmd"}) << "allocation " << n;
    return a;
  });
  EXPECT_GT(n_refused, 0) << "no allocation of the write could fail it";
  std::filesystem::remove_all(dir);
}

TEST(whole_files, every_writer_with_each_allocation_failing_writes_the_whole_file_or_gives_bad_alloc)
{
  // Over an earlier file, each allocation of the write failing in turn (the C library's own
  // included: the FILE of fopen, the stream's buffer, the image libraries' memory): the writer
  // either writes the whole file, as without the failure, or lets std::bad_alloc out and leaves the
  // earlier file; never false, never a file cut short, never a temporary left behind.
  for (const writer_case& w : all_writers())
  {
    SCOPED_TRACE(w.name);
    const std::string dir = fresh_dir(std::string("alloc_") + w.name);
    const std::string target = dir + "/" + w.name;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const bool written = w.write(target);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written);
    const std::string new_bytes = read_file(target);
    const std::string old_bytes = "an earlier file, which must not be damaged\n";
    int n_faults = 0;
    long n_refused_in_c_library = 0;
    const long n_threw = orvane_alloc::for_every_allocation([&](long n) {
      write_file(target, old_bytes);
      bool ok = false;
      const orvane_alloc::attempt a = orvane_alloc::with_nth_failing(n, [&] { ok = w.write(target); });
      const std::string now = read_file(target);
      std::string fault;
      if (a.threw)
      {
        if (now != old_bytes)
          fault = "std::bad_alloc, and the earlier file is not kept (" + std::to_string(now.size()) + " bytes there)";
        if (a.in_c_library)
          ++n_refused_in_c_library;
      }
      else if (!ok)
        fault = "false instead of std::bad_alloc: " + a.err;
      else if (now != new_bytes)
        fault = "true, and not the whole file written (" + std::to_string(now.size()) + " bytes there)";
      if (names_in(dir) != std::vector<std::string>{w.name})
        fault += " (another file left in the folder)";
      if (!fault.empty() && ++n_faults <= 3)
        ADD_FAILURE() << w.name << ", allocation " << n << " failing" << (a.in_c_library ? " (in the C library)" : "")
                      << ": " << fault;
      return a;
    });
    EXPECT_EQ(n_faults, 0);
    EXPECT_GT(n_threw, 0) << "no allocation of the write could fail it";
    // The C library's FILE behind a stream (fopen) cannot be done without: its failure is
    // std::bad_alloc. The image writer opens its file with the system's own call.
    const bool through_a_stream = std::string(w.name).find("image.") != 0;
    if (orvane_alloc::c_library_fails() && through_a_stream)
    {
      EXPECT_GT(n_refused_in_c_library, 0) << "no allocation of the C library's failing gave std::bad_alloc";
    }
    std::filesystem::remove_all(dir);
  }
}

TEST(whole_files, every_writer_whose_file_cannot_be_opened_for_want_of_memory_gives_bad_alloc)
{
  // The opening of the file for writing refused for want of memory (ENOMEM, from the system or
  // from the C library, which could not have the FILE): std::bad_alloc, the earlier file kept and
  // no temporary. Refused otherwise (EACCES): false, as before, the earlier file kept.
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns open and fopen";
  for (const writer_case& w : all_writers())
  {
    SCOPED_TRACE(w.name);
    const std::string dir = fresh_dir(std::string("open_") + w.name);
    const std::string target = dir + "/" + w.name;
    for (const int error : {ENOMEM, EACCES})
    {
      SCOPED_TRACE(error);
      write_file(target, "earlier\n");
      bool threw = false, ok = false;
      const long before = orvane_writes::opens();
      orvane_writes::fail_open_at(1, error);
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      try
      {
        ok = w.write(target);
      }
      catch (const std::bad_alloc&)
      {
        threw = true;
      }
      testing::internal::GetCapturedStdout();
      const std::string err = testing::internal::GetCapturedStderr();
      orvane_writes::fail_open_at(0, 0);
      EXPECT_GT(orvane_writes::opens(), before) << "the file was not opened where its opening can fail";
      EXPECT_EQ(threw, error == ENOMEM) << err;
      EXPECT_FALSE(ok);
      if (threw)
      {
        EXPECT_EQ(err, "");
      }
      EXPECT_EQ(read_file(target), "earlier\n");
      EXPECT_EQ(names_in(dir), std::vector<std::string>{w.name});
    }
    std::filesystem::remove_all(dir);
  }
}

TEST(whole_files, an_image_whose_write_the_system_has_no_memory_for_gives_bad_alloc)
{
  // The image writer writes with the system's own calls: a write refused for want of memory
  // (ENOMEM) is std::bad_alloc, another failure (ENOSPC) false; the earlier file is kept.
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  const fenk_image_2d_of<vxl_byte> image(40, 30);
  const std::string dir = fresh_dir("image_write");
  for (const char* name : {"a.png", "a.pgm"})
    for (const int error : {ENOMEM, ENOSPC})
    {
      SCOPED_TRACE(std::string(name) + ", error " + std::to_string(error));
      const std::string target = dir + "/" + name;
      write_file(target, "earlier\n");
      bool threw = false, ok = false;
      orvane_writes::fail_at(1, error);
      testing::internal::CaptureStderr();
      try
      {
        ok = trov_byte_image_2d_io().saveTheImage(image, target, "");
      }
      catch (const std::bad_alloc&)
      {
        threw = true;
      }
      const std::string err = testing::internal::GetCapturedStderr();
      orvane_writes::fail_at(0, 0);
      EXPECT_EQ(threw, error == ENOMEM) << err;
      EXPECT_FALSE(ok);
      EXPECT_EQ(read_file(target), "earlier\n");
      std::filesystem::remove(target);
      EXPECT_TRUE(names_in(dir).empty());
    }
  std::filesystem::remove_all(dir);
}

TEST(whole_files, a_model_write_stopped_at_any_write_leaves_the_earlier_model_or_the_whole_new_one)
{
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  const trov_mr_shape_model model = big_model();
  const auto write = [&model](const std::string& p) { return model.write_to_file(p); };
  EXPECT_GE(expect_old_or_new_at_each_write("face.qmd", write), 3) << "the model takes several writes";
  expect_old_or_new_at_each_write("face.qmd", write, nullptr);
}

TEST(whole_files, every_writer_stopped_at_any_write_leaves_the_earlier_file_or_the_whole_new_one)
{
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  for (const writer_case& w : all_writers())
  {
    SCOPED_TRACE(w.name);
    EXPECT_GE(expect_old_or_new_at_each_write(w.name, w.write), 1);
  }
}

TEST(whole_files, every_writer_whose_write_fails_gives_false_and_leaves_the_earlier_file)
{
  // Each write of each writer in turn fails as on a full disk.
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  for (const writer_case& w : all_writers())
  {
    SCOPED_TRACE(w.name);
    const std::string dir = fresh_dir(std::string("full_") + w.name);
    const std::string target = dir + "/" + w.name;
    for (long k = 1; k < 100000; ++k)
    {
      write_file(target, "earlier\n");
      const long before = orvane_writes::total();
      orvane_writes::fail_at(k, ENOSPC);
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const bool ok = w.write(target);
      testing::internal::GetCapturedStdout();
      testing::internal::GetCapturedStderr();
      orvane_writes::fail_at(0, 0);
      const bool reached = orvane_writes::total() - before >= k;
      EXPECT_EQ(ok, !reached) << "write " << k;
      if (reached)
      {
        EXPECT_EQ(read_file(target), "earlier\n") << "write " << k;
      }
      EXPECT_EQ(names_in(dir), std::vector<std::string>{w.name}) << "write " << k;
      if (!reached || ::testing::Test::HasFailure())
        break;
    }
    std::filesystem::remove_all(dir);
  }
}

TEST(whole_files, a_parameter_file_the_system_has_no_memory_to_write_gives_bad_alloc_and_is_removed)
{
  // Whatever fails the write, the parameter file of an earlier run is removed and no temporary
  // is left; a write the system has no memory for (ENOMEM) comes out as std::bad_alloc, any
  // other failure as false.
  if (!orvane_writes::available())
    GTEST_SKIP() << "the sanitizer's runtime owns write";
  const std::string dir = fresh_dir("parameters");
  const std::string path = dir + "/a.b_app";
  for (const int error : {ENOMEM, ENOSPC, EIO})
  {
    SCOPED_TRACE(error);
    write_file(path, "1\n2\n");
    bool threw = false, ok = true;
    orvane_writes::fail_at(1, error);
    try
    {
      ok = save_vector(path, vnl_vector<double>(3, 0.5));
    }
    catch (const std::bad_alloc&)
    {
      threw = true;
    }
    orvane_writes::fail_at(0, 0);
    EXPECT_EQ(threw, error == ENOMEM);
    EXPECT_FALSE(!threw && ok);
    EXPECT_TRUE(names_in(dir).empty());
  }
  // And the next one is written.
  ASSERT_TRUE(save_vector(path, vnl_vector<double>(2, 0.5)));
  EXPECT_EQ(read_file(path), "0.5\n0.5\n");
  std::filesystem::remove_all(dir);
}

TEST(whole_files, a_file_that_cannot_be_written_gives_false_with_its_message_and_stays_as_it_was)
{
  // A missing folder: nothing can be created there. A full device (through a link beside it, as
  // the description's writer adds its suffix to the name it is given): written in place, its
  // writes fail.
  std::filesystem::remove("full.tsf"); // from an earlier run in the same folder
  ASSERT_EQ(::symlink("/dev/full", "full.tsf"), 0);
  const struct
  {
    const char* name;
    // What the error stream holds for no_such_dir/<name> and for /dev/full; null for the image
    // library's messages, which name the file it could not create or write.
    const char* missing_folder_message;
    const char* full_device_message;
  } messages[] = {
    {"model.qmd", "", ""},
    {"points.pts", "trov_points_io_2d::savePoints() Unable to open no_such_dir/points.pts for output.\n", ""},
    {"points_1d.pts", "trov_points_io_1d::savePoints() Unable to open no_such_dir/points_1d.pts for output.\n", ""},
    {"face.parts", "Unable to open no_such_dir/face.parts for output.\n", ""},
    {"face.tri", "lirn_tri_vertices_io::save_the_tri()\nCannot open file: no_such_dir/face.tri for output\n",
     "lirn_tri_vertices_io::save_the_tri()\nFailed to write file: /dev/full\n"},
    {"set.tsf", "", ""},
    {"image.png", nullptr, nullptr},
    {"image.pgm", nullptr, nullptr},
    {"aligned.txt", "trov_aligned_shape_data::save_aligned_points() Unable to open no_such_dir/aligned.txt for writing.\n",
     "trov_aligned_shape_data::save_aligned_points() Failed to write /dev/full\n"},
    {"factor.txt", "Unable to open no_such_dir/factor.txt for output.\n", "Unable to write parameters to /dev/full\n"},
  };
  const std::vector<writer_case> writers = all_writers();
  ASSERT_EQ(writers.size(), sizeof messages / sizeof messages[0]);
  for (std::size_t i = 0; i < writers.size(); ++i)
  {
    const writer_case& w = writers[i];
    SCOPED_TRACE(w.name);
    ASSERT_EQ(std::string(w.name), messages[i].name);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.write(std::string("no_such_dir/") + w.name));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (messages[i].missing_folder_message)
      EXPECT_EQ(err, messages[i].missing_folder_message);
    else
      EXPECT_NE(err.find(": Invalid stream for \"no_such_dir/"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists("no_such_dir"));

    const std::string full = std::string(w.name) == "set.tsf" ? "full.tsf" : "/dev/full";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.write(full));
    const std::string full_err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    if (messages[i].full_device_message)
      EXPECT_EQ(full_err, messages[i].full_device_message);
    else
      EXPECT_NE(full_err.find(": (vil_save) Failed to write \"/dev/full\""), std::string::npos) << full_err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  }
  EXPECT_TRUE(std::filesystem::is_symlink("full.tsf"));
  std::filesystem::remove("full.tsf");
  // Nothing else was left here.
  EXPECT_TRUE(names_in(".").empty());
}

TEST(whole_files, an_image_takes_the_format_its_own_name_gives)
{
  // Written under a temporary name, whose suffix (".tmp") gives no format: the target's name
  // chooses it, without the message of a name that gives none.
  const fenk_image_2d_of<vxl_byte> image(4, 3);
  const std::string dir = fresh_dir("image_format");
  for (const char* name : {"a.png", "a.pgm", "a.tif", "a.bmp"})
  {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(trov_byte_image_2d_io().saveTheImage(image, dir + "/" + name, ""));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(read_file(dir + "/a.png").substr(0, 4), "\x89PNG");
  EXPECT_EQ(read_file(dir + "/a.pgm").substr(0, 2), "P5");
  EXPECT_EQ(read_file(dir + "/a.tif").substr(0, 2), "II");
  EXPECT_EQ(read_file(dir + "/a.bmp").substr(0, 2), "BM");
  // A name that gives no format: the usual message, naming the file, and a PNM image.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(trov_byte_image_2d_io().saveTheImage(image, dir + "/a.img", ""));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(": assuming pnm format for '" + dir + "/a.img'\n"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir + "/a.img").substr(0, 2), "P5");
  std::filesystem::remove_all(dir);
}
