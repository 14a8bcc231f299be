#pragma once
// A loopback web site for tests: it listens on 127.0.0.1 (plain HTTP, or
// HTTPS with a test identity), answers each request from a script per path,
// can misbehave on purpose (stall, trickle, drop the connection), logs every
// request as it arrived and counts connections open at the same time.
//
// It also serves as an HTTP proxy: a request line in absolute form
// ("GET http://host/path HTTP/1.1") is answered from the script of its path,
// and the log keeps the target exactly as sent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certificates.hpp"

namespace tidewell::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Answer {
  // How the end of the body is shown: Content-Length, chunked transfer
  // coding, or closing the connection.
  enum class Framing { length, chunked, close };

  int status = 200;
  HeaderList headers;  // sent as given; Content-Length is added for `length` unless given here
  std::string body;
  Framing framing = Framing::length;

  std::chrono::milliseconds head_delay{0};   // wait before anything is sent
  bool stall = false;                        // never answer; hold the connection until the client leaves
  std::size_t piece_size = 0;                // send the body in pieces of this many bytes (0: at once)
  std::chrono::milliseconds piece_delay{0};  // wait before every piece after the first
  std::optional<std::size_t> stall_after;    // stop sending after this many body bytes, keep the connection
  std::optional<std::size_t> drop_after;     // close the connection after this many body bytes

  static Answer ok(std::string body);
  static Answer status_only(int status);
  static Answer redirect(int status, std::string location);
};

struct Request {
  std::string method;
  std::string target;   // as sent: origin form "/p?q", or absolute form through a proxy
  std::string version;  // "HTTP/1.1"
  HeaderList headers;   // in the order sent, names as sent

  // The first header of that name (ASCII case ignored).
  std::optional<std::string> header(std::string_view name) const;
  // The target without "scheme://authority" of an absolute form.
  std::string path() const;
};

using Script = std::function<Answer(const Request&)>;

class FakeSite {
 public:
  FakeSite();                                     // plain HTTP
  explicit FakeSite(const TlsIdentity& identity);  // HTTPS with the identity's certificate
  ~FakeSite();
  FakeSite(const FakeSite&) = delete;
  FakeSite& operator=(const FakeSite&) = delete;

  // The answer for a path (with its query, if the request has one; a script
  // for the bare path serves every query). Unknown paths get 404.
  void on(const std::string& path, Answer answer);
  void on(const std::string& path, Script script);

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}" (or https) followed by the path.
  std::string url(std::string_view path = "/") const;

  std::vector<Request> requests() const;
  std::size_t request_count() const;
  int connection_count() const;  // connections accepted so far
  int peak_connections() const;  // most connections open at the same time

 private:
  class Connection;

  void start(const TlsIdentity* identity);
  void accept_loop();
  void serve(std::unique_ptr<Connection> connection);
  bool answer(Connection& connection, const Request& request);
  std::optional<Script> script_for(const Request& request) const;
  bool wait(Connection& connection, std::chrono::milliseconds duration) const;
  void opened();
  void closed();

  std::uint16_t port_ = 0;
  int listener_ = -1;
  void* tls_context_ = nullptr;  // SSL_CTX when serving HTTPS
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;

  mutable std::mutex mutex_;
  std::map<std::string, Script> scripts_;
  std::vector<Request> log_;
  std::vector<std::thread> workers_;
  std::set<int> open_sockets_;
  int open_ = 0;
  int peak_ = 0;
  int accepted_ = 0;
};

}  // namespace tidewell::test
