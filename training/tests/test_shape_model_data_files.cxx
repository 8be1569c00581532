// The checks that every listed points or image file exists: local files, directories, names
// written as URLs (asked of a small HTTP server on 127.0.0.1) and image-resource plug-ins.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <trov_shape_model_data.h>
#include <vil/vil_image_resource_plugin.h>
#include <vul/vul_file.h>
#include "training_test_util.h"

using training_test::write_file;

namespace
{
//: HTTP server on an ephemeral port of 127.0.0.1: answers 200 to requests for paths that start
//  with "/ok", 404 to the rest, and records the request lines.
class http_server
{
 public:
  http_server()
  {
    // Port 0 lets the system pick a free port, read back with getsockname; if bind or listen fails
    // the constructor returns with port_ still 0 and no serving thread, which the URL test checks
    // before use.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0)
      return;
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~http_server()
  {
    // serve polls with a 50 ms timeout, so it sees stop_ within about one timeout and join
    // returns; the listening socket is closed only after the thread has finished.
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::vector<std::string> requests()
  {
    // Returns a copy under the lock because serve appends from its own thread.
    std::lock_guard<std::mutex> lock(m_);
    return requests_;
  }

 private:
  void serve()
  {
    while (!stop_) {
      pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0)
        continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0)
        continue;
      std::string req;
      char buf[512];
      // Reads until the blank line that ends the headers, or until the peer closes or recv fails;
      // only the request line is kept.
      while (req.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
          break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      const std::string line = req.substr(0, req.find("\r\n"));
      {
        std::lock_guard<std::mutex> lock(m_);
        requests_.push_back(line);
      }
      // A prefix match: any HEAD request whose path starts with /ok, such as /ok1.png or /ok, gets
      // 200; everything else, including GET requests, gets 404.
      const bool ok = line.compare(0, 8, "HEAD /ok") == 0;
      const std::string reply = ok ? "HTTP/1.0 200 OK\r\n\r\n" : "HTTP/1.0 404 Not Found\r\n\r\n";
      ::send(c, reply.data(), reply.size(), 0);
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor writes it on the test thread while serve reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> requests_;
};

//: A plug-in that claims the paths beginning "virtual:" and counts the questions it is asked.
class counting_plugin : public vil_image_resource_plugin
{
 public:
  // Static so the test can reset and read it without keeping a pointer to the registered plug-in
  // object.
  static int calls;
  std::string is_a() const override { return "counting_plugin"; }
  bool can_be_loaded(const std::string& path) override
  {
    ++calls;
    return path.compare(0, 8, "virtual:") == 0;
  }
};
int counting_plugin::calls = 0;

TEST(shape_model_data_files, local_files_and_repeated_names)
{
  vul_file::make_directory("imgs");
  vul_file::make_directory("imgs/sub");
  write_file("imgs/a.png", "x");
  write_file("imgs/b.png", "x");
  trov_shape_model_data d;
  d.set_image_dir("imgs/");
  d.set_points_dir("imgs/");

  // Starts at 7 to show that a successful check overwrites it with -1.
  int first = 7;
  d.files({"a.png", "b.png", "a.png"}, {"a.png", "a.png", "b.png"});
  EXPECT_TRUE(d.all_image_files_exist(first));
  EXPECT_EQ(-1, first);
  EXPECT_TRUE(d.all_points_files_exist(first));
  EXPECT_EQ(-1, first);

  // The first failing example is named; a directory does not count as a file.
  d.files({"a.png", "sub", "gone.png"}, {"a.png", "a.png", "gone.png"});
  // The points list fails at index 1 because sub is a directory; the image list fails at index 2
  // where gone.png is missing, and first names that index.
  EXPECT_FALSE(d.all_points_files_exist(first));
  EXPECT_EQ(1, first);
  EXPECT_FALSE(d.all_image_files_exist(first));
  EXPECT_EQ(2, first);
}

TEST(shape_model_data_files, repeated_names_are_tested_once_and_plugins_count)
{
  vil_image_resource_plugin::register_plugin(new counting_plugin);
  trov_shape_model_data d;
  d.set_image_dir("virtual:");
  d.files({"p1", "p2", "p3", "p4"}, {"x", "x", "y", "x"});
  counting_plugin::calls = 0;
  int first = 0;
  EXPECT_TRUE(d.all_image_files_exist(first));
  EXPECT_EQ(-1, first);
  EXPECT_EQ(3, counting_plugin::calls);  // x, y, x: consecutive repeats are not asked again

  // A directory the plug-in does not claim: the first example fails at once, so the plug-in is
  // asked once and first is 0.
  d.set_image_dir("nowhere/");
  counting_plugin::calls = 0;
  EXPECT_FALSE(d.all_image_files_exist(first));
  EXPECT_EQ(0, first);
  EXPECT_EQ(1, counting_plugin::calls);
  vil_image_resource_plugin::delete_all_plugins();
}

TEST(shape_model_data_files, urls_are_asked_with_head_requests)
{
  http_server server;
  ASSERT_NE(0, server.port());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  trov_shape_model_data d;
  d.set_image_dir(base);
  // ok1.png repeats consecutively and is requested once; missing.png at index 3 gets 404, which
  // first reports. The expected requests show HEAD with HTTP/1.0 and the path relative to the
  // server root.
  d.files({"p", "p", "p", "p"}, {"ok1.png", "ok1.png", "ok2.png", "missing.png"});
  int first = 0;
  EXPECT_FALSE(d.all_image_files_exist(first));
  EXPECT_EQ(3, first);
  EXPECT_EQ((std::vector<std::string>{"HEAD /ok1.png HTTP/1.0", "HEAD /ok2.png HTTP/1.0",
                                      "HEAD /missing.png HTTP/1.0"}),
            server.requests());
  // The static check alone: a path starting with ok passes the server's prefix test, no does not.
  EXPECT_TRUE(trov_shape_model_data::file_exists(base + "ok"));
  EXPECT_FALSE(trov_shape_model_data::file_exists(base + "no"));
}
} // namespace
