// vul_url: recognising URLs and HEAD requests against a small server on 127.0.0.1.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vul/vul_url.h>

namespace
{
// Listens on an ephemeral port of 127.0.0.1 and answers `requests` connections from a thread.
// mode 0: reply 200 to HEAD of paths starting "/yes", else 404; mode 1: accept and never reply.
class tiny_server
{
 public:
  tiny_server(int mode, int requests) : mode_(mode)
  {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, requests] { serve(requests); });
  }
  ~tiny_server()
  {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::string last_request()
  {
    std::lock_guard<std::mutex> lock(m_);
    return last_;
  }

 private:
  void serve(int requests)
  {
    for (int r = 0; r < requests; ++r)
    {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0)
        return;
      std::string req;
      char buf[256];
      while (req.find("\r\n\r\n") == std::string::npos)
      {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
          break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard<std::mutex> lock(m_);
        last_ = req;
      }
      if (mode_ == 1)
      {
        while (!stop_)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      else
      {
        const bool yes = req.compare(0, 9, "HEAD /yes") == 0;
        const std::string reply = yes ? "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n"
                                      : "HTTP/1.1 404 Not Found\r\n\r\n";
        ::send(c, reply.data(), reply.size(), 0);
      }
      ::close(c);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  int mode_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::string last_;
};
} // namespace

TEST(vul_url, is_url)
{
  EXPECT_TRUE(vul_url::is_url("http://host/x.png"));
  EXPECT_TRUE(vul_url::is_url("https://host/x.png"));
  EXPECT_TRUE(vul_url::is_url("ftp://host/x.png"));
  EXPECT_TRUE(vul_url::is_url("file:///tmp/x.png"));
  EXPECT_FALSE(vul_url::is_url("/tmp/http://x"));
  EXPECT_FALSE(vul_url::is_url("images/x.png"));
  EXPECT_FALSE(vul_url::is_url("HTTP:/host"));
  EXPECT_FALSE(vul_url::is_url(nullptr));
}

TEST(vul_url, parse_http)
{
  struct Case
  {
    std::string url;
    bool ok;
    std::string host;
    int port;
    std::string path, user;
  };
  const Case cases[] = {
      {"http://example.org/a/b.png", true, "example.org", 80, "/a/b.png", ""},
      {"http://example.org", true, "example.org", 80, "/", ""},
      {"http://10.0.0.1:8080/x?y=1#frag", true, "10.0.0.1", 8080, "/x?y=1", ""},
      {"http://me:secret@host:81/p", true, "host", 81, "/p", "me:secret"},
      {"http://[::1]:99/p", true, "::1", 99, "/p", ""},
      {"http://host:0/p", false, "", 0, "", ""},
      {"http://host:99999/p", false, "", 0, "", ""},
      {"http://host:8x/p", false, "", 0, "", ""},
      {"http:///p", false, "", 0, "", ""},
      {"ftp://host/p", false, "", 0, "", ""},
  };
  for (const Case& c : cases)
  {
    std::string host, path, user;
    int port = -1;
    EXPECT_EQ(vul_url::parse_http(c.url, host, port, path, user), c.ok) << c.url;
    if (!c.ok)
      continue;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
  }
  EXPECT_EQ(vul_url::encode_base64("me:secret"), "bWU6c2VjcmV0");
  EXPECT_EQ(vul_url::encode_base64("ab"), "YWI=");
  EXPECT_EQ(vul_url::encode_base64("a"), "YQ==");
}

TEST(vul_url, head_request_status_decides)
{
  tiny_server server(0, 3);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  EXPECT_TRUE(vul_url::exists((base + "/yes/img.png").c_str()));
  EXPECT_EQ(server.last_request(),
            "HEAD /yes/img.png HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
  EXPECT_FALSE(vul_url::exists((base + "/no/img.png").c_str()));
  // Blanks and line breaks in the name are encoded, so they cannot change the request.
  EXPECT_TRUE(vul_url::exists((base + "/yes a\r\nX: y").c_str()));
  EXPECT_EQ(server.last_request().substr(0, 36), "HEAD /yes%20a%0D%0AX:%20y HTTP/1.0\r\n");
}

TEST(vul_url, names_resolved_and_credentials_sent)
{
  tiny_server server(0, 1);
  EXPECT_TRUE(vul_url::exists(("http://u:p@localhost:" + std::to_string(server.port()) + "/yes").c_str()));
  EXPECT_NE(server.last_request().find("Authorization: Basic dTpw\r\n"), std::string::npos)
      << server.last_request();
}

TEST(vul_url, silent_server_times_out)
{
  tiny_server server(1, 1);
  const double old = vul_url::set_timeout(0.2);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(vul_url::exists(("http://127.0.0.1:" + std::to_string(server.port()) + "/yes").c_str()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(seconds, 3.0) << "the wait is bounded by the timeout";
  vul_url::set_timeout(old);
}

TEST(vul_url, closed_port_and_other_schemes)
{
  int port = 0;
  {
    tiny_server probe(0, 0); // find a free port, then close it
    port = probe.port();
  }
  EXPECT_FALSE(vul_url::exists(("http://127.0.0.1:" + std::to_string(port) + "/yes").c_str()));
  EXPECT_FALSE(vul_url::exists("https://127.0.0.1/yes"));
  EXPECT_FALSE(vul_url::exists("not a url"));

  std::ofstream("vul_url_local.txt") << "x";
  const std::string here = "file://" + std::string(ORVANE_TEST_TMP_DIR) + "/vul_url_local.txt";
  EXPECT_TRUE(vul_url::exists(here.c_str()));
  EXPECT_TRUE(vul_url::is_file(here.c_str()));
  EXPECT_FALSE(vul_url::is_file(("file://" + std::string(ORVANE_TEST_TMP_DIR)).c_str()));
  EXPECT_FALSE(vul_url::exists((here + ".missing").c_str()));
}
