#include <vul/vul_url.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include <vul/vul_file.h>

namespace
{
// Atomic so that set_timeout and concurrent exists() calls can touch it from different threads.
std::atomic<double> timeout_seconds(5.0);

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

int timeout_ms()
{
  const double t = timeout_seconds.load();
  if (t <= 0)
    return 0;
  if (t > 3600)
    return 3600 * 1000;
  return static_cast<int>(t * 1000.0 + 0.5);
}

// Percent-encodes blanks, control characters and bytes above 0x7e, so the path cannot break the request.
std::string encode_path(const std::string& path)
{
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path)
  {
    // Space (0x20) becomes "%20": hex[0x20 >> 4] is '2' and hex[0x20 & 15] is '0'. '%' itself is
    // kept, so text that is already encoded passes through unchanged.
    if (c <= 0x20 || c >= 0x7f)
    {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Owns one descriptor and closes it on destruction unless release() has handed it on.
class socket_fd
{
 public:
  explicit socket_fd(int fd) : fd_(fd) {}
  ~socket_fd()
  {
    if (fd_ >= 0)
      ::close(fd_);
  }
  socket_fd(const socket_fd&) = delete;
  socket_fd& operator=(const socket_fd&) = delete;
  int get() const { return fd_; }
  int release()
  {
    const int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

// Connects within the time limit; returns the socket or -1.
int connect_with_timeout(const std::string& host, int port)
{
  // AF_UNSPEC admits both IPv4 and IPv6 addresses; AI_NUMERICSERV fits because the port is passed
  // as decimal text.
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* res = nullptr;
  const std::string port_text = std::to_string(port);
  if (::getaddrinfo(host.c_str(), port_text.c_str(), &hints, &res) != 0 || !res)
    return -1;

  int result = -1;
  // Tries the addresses in order until one connects; a candidate that fails is closed by its
  // socket_fd when continue leaves the scope.
  for (addrinfo* ai = res; ai && result < 0; ai = ai->ai_next)
  {
    socket_fd s(::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol));
    if (s.get() < 0)
      continue;
    // Non-blocking mode makes connect return EINPROGRESS, so poll can bound the wait.
    const int flags = ::fcntl(s.get(), F_GETFL, 0);
    if (flags < 0 || ::fcntl(s.get(), F_SETFL, flags | O_NONBLOCK) < 0)
      continue;
    int rc = ::connect(s.get(), ai->ai_addr, ai->ai_addrlen);
    if (rc < 0 && errno != EINPROGRESS)
      continue;
    if (rc < 0)
    {
      pollfd p;
      p.fd = s.get();
      p.events = POLLOUT;
      p.revents = 0;
      // An interrupted poll starts again with the full timeout; rc 0 means the time ran out.
      do
        rc = ::poll(&p, 1, timeout_ms());
      while (rc < 0 && errno == EINTR);
      if (rc <= 0)
        continue;
      int err = 0;
      socklen_t len = sizeof err;
      // SO_ERROR reports how the asynchronous connect ended.
      if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err != 0)
        continue;
    }
    // Blocking mode is restored, and SO_RCVTIMEO and SO_SNDTIMEO then bound each send and recv;
    // 2500 ms gives 2 s and 500000 µs.
    if (::fcntl(s.get(), F_SETFL, flags) < 0)
      continue;
    timeval tv;
    tv.tv_sec = timeout_ms() / 1000;
    tv.tv_usec = (timeout_ms() % 1000) * 1000;
    ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(s.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // Releasing stops the destructor from closing the socket being returned.
    result = s.release();
  }
  ::freeaddrinfo(res);
  return result;
}

bool send_all(int fd, const std::string& data)
{
  std::size_t done = 0;
  while (done < data.size())
  {
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; short sends continue from
    // done.
    const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Status code of the HTTP response on fd, or -1.
int read_status(int fd)
{
  std::string reply;
  char buf[512];
  // Reads until the first line is complete, 8192 bytes have arrived, or the peer closes or times
  // out.
  while (reply.find('\n') == std::string::npos && reply.size() < 8192)
  {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  // "HTTP/1.x NNN reason"
  if (reply.compare(0, 5, "HTTP/") != 0)
    return -1;
  // "HTTP/1.0 200 OK" has sp = 8, and the digits at 9 to 11 give 200; sp + 4 > size rejects a
  // reply too short to hold three digits.
  const std::string::size_type sp = reply.find(' ');
  if (sp == std::string::npos || sp + 4 > reply.size())
    return -1;
  int code = 0;
  for (std::size_t i = sp + 1; i < sp + 4; ++i)
  {
    if (reply[i] < '0' || reply[i] > '9')
      return -1;
    code = code * 10 + (reply[i] - '0');
  }
  return code;
}

bool http_exists(const char* url)
{
  std::string host, path, user_info;
  int port = 80;
  if (!vul_url::parse_http(url, host, port, path, user_info))
    return false;
  socket_fd s(connect_with_timeout(host, port));
  if (s.get() < 0)
    return false;
  // An IPv6 literal contains ':' and needs brackets in Host; the port is appended only when it is
  // not 80.
  std::string host_field = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != 80)
    host_field += ":" + std::to_string(port);
  // HTTP/1.0 makes the server close after one response, and HEAD asks for the headers alone.
  std::string request = "HEAD " + encode_path(path) + " HTTP/1.0\r\nHost: " + host_field + "\r\n";
  if (!user_info.empty())
    request += "Authorization: Basic " + vul_url::encode_base64(user_info) + "\r\n";
  request += "\r\n";
  if (!send_all(s.get(), request))
    return false;
  // Only 200 counts, so a redirect such as 301 gives false.
  return read_status(s.get()) == 200;
}

std::string file_path(const char* url) { return std::string(url + std::strlen("file://")); }
} // namespace

bool vul_url::is_url(const char* url)
{
  return url && (starts_with(url, "http://") || starts_with(url, "https://") || starts_with(url, "ftp://") ||
                 starts_with(url, "file://"));
}

bool vul_url::exists(const char* url)
{
  if (!url)
    return false;
  // https and ftp fall through to false.
  if (starts_with(url, "http://"))
    return http_exists(url);
  if (starts_with(url, "file://"))
    return vul_file::exists(file_path(url));
  return false;
}

bool vul_url::is_file(const char* url)
{
  if (url && starts_with(url, "file://"))
    return vul_file::exists(file_path(url)) && !vul_file::is_directory(file_path(url));
  return exists(url);
}

// exchange stores the new value and returns the old one in a single atomic step.
double vul_url::set_timeout(double seconds) { return timeout_seconds.exchange(seconds); }

double vul_url::timeout() { return timeout_seconds.load(); }

bool vul_url::parse_http(const std::string& url, std::string& host, int& port, std::string& path,
                         std::string& user_info)
{
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0)
    return false;
  const std::string rest = url.substr(scheme.size());
  const std::string::size_type slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  path = slash == std::string::npos ? "/" : rest.substr(slash);
  const std::string::size_type hash = path.find('#');
  if (hash != std::string::npos)
    path.erase(hash);
  if (path.empty() || path[0] != '/')
    path = "/" + path;

  user_info.clear();
  // rfind means an '@' inside the password stays in user_info.
  const std::string::size_type at = authority.rfind('@');
  if (at != std::string::npos)
  {
    user_info = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }

  std::string port_text;
  if (!authority.empty() && authority[0] == '[')
  {
    const std::string::size_type close = authority.find(']');
    if (close == std::string::npos)
      return false;
    host = authority.substr(1, close - 1);
    const std::string after = authority.substr(close + 1);
    if (!after.empty())
    {
      if (after[0] != ':')
        return false;
      port_text = after.substr(1);
    }
  }
  else
  {
    const std::string::size_type colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string::npos)
      port_text = authority.substr(colon + 1);
  }
  if (host.empty())
    return false;
  port = 80;
  if (!port_text.empty())
  {
    // At most five digits keeps atoi from overflowing; "h:" leaves port_text empty and the port at
    // 80.
    if (port_text.size() > 5 || port_text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    port = std::atoi(port_text.c_str());
    if (port <= 0 || port > 65535)
      return false;
  }
  return true;
}

// Each 3 bytes become 4 characters; a trailing 1 byte gives 2 characters plus "==", and 2 bytes
// give 3 characters plus "=", so "ab" (0x616200) encodes as "YWI=".
std::string vul_url::encode_base64(const std::string& in)
{
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3)
  {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  if (i < in.size())
  {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size())
      v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += (i + 1 < in.size()) ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}
