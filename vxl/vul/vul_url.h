#ifndef vul_url_h_
#define vul_url_h_
//:
// \file
// \brief Names written as URLs: recognising them and checking that they exist.
//
// exists() on an "http://[user:password@]host[:port]/path" URL sends an HTTP/1.0 HEAD request over a
// plain TCP connection (IPv4/IPv6 numeric addresses or names through getaddrinfo) and reports whether
// the server answered with status 200. Redirections are not followed. Connecting, sending and reading
// each give up after timeout() seconds (5 by default), so an unresponsive server never hangs the caller.
// "file://" URLs are checked on the local file system. Other schemes (https, ftp) cannot be checked
// and give false.

#include <string>

class vul_url
{
 public:
  //: True when url starts with "http://", "https://", "ftp://" or "file://".
  static bool is_url(const char* url);
  //: True when the resource named by url exists (see the file comment).
  static bool exists(const char* url);
  //: True when url names an existing resource that is not a directory (http: as exists).
  static bool is_file(const char* url);

  //: Seconds allowed for each network step of exists(); returns the previous value.
  static double set_timeout(double seconds);
  static double timeout();

  //: Splits an http URL into host, port (80 by default), path (with its query; "/" when empty) and user
  // information ("user:password", empty when none). False when url is not an http URL or is malformed.
  static bool parse_http(const std::string& url, std::string& host, int& port, std::string& path,
                         std::string& user_info);

  //: Base-64 encoding (standard alphabet, '=' padding).
  static std::string encode_base64(const std::string& in);
};

#endif // vul_url_h_
