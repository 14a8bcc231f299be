/*
 * Runs a loopback HTTP or HTTPS server for tests. start loads the optional TLS identity, binds a
 * free port and launches accept_loop, which wraps each socket in a Connection served by its own
 * worker thread. serve logs each parsed request and calls answer, which finds a Script by path and
 * writes the head and body with the scripted delays, pieces, stalls or drops. Scripts, log,
 * workers, open sockets and counters are shared under mutex_, while stopping_ is atomic. The
 * destructor stops accepting, shuts down open sockets so blocked workers return, then joins them.
 */
#include "support/fake_site.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "platform/text.hpp"

namespace tidewell::test {
namespace {

using Clock = std::chrono::steady_clock;
// Longest single poll or sleep, so the acceptor and waiting workers notice stopping_ or a departed
// client within about 10 ms.
constexpr std::chrono::milliseconds poll_slice{10};
// A buffered head that passes 64 KiB without a blank line ends the connection.
constexpr std::size_t max_head = 64 * 1024;

const char* reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return text::equals_ignoring_ascii_case(h.first, name); });
}

// Splits the request line at its first and last space, so the target is everything between them;
// then each CRLF-ended line is a header until an empty one. For "GET /a HTTP/1.1\r\nHost: x\r\n"
// this gives method GET, target /a and one header, Host with value x.
std::optional<Request> parse_head(std::string_view head) {
  Request request;
  std::size_t line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  // first == last means only one space, leaving no room for both target and version.
  if (first == std::string_view::npos || first == last) return std::nullopt;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, last - first - 1);
  request.version = line.substr(last + 1);
  while (line_end != std::string_view::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    // With no further CRLF, npos minus start still reaches the end of head, and that remainder is
    // empty here.
    const std::string_view header = head.substr(start, line_end - start);
    if (header.empty()) break;
    const std::size_t colon = header.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(header.substr(0, colon), trim_spaces(header.substr(colon + 1)));
  }
  return request;
}

}  // namespace

// One accepted connection, plain or TLS.
class FakeSite::Connection {
 public:
  // Owns the socket and the SSL object, which is null for plain HTTP; both are released in the
  // destructor, hence no copying.
  Connection(int socket, SSL* tls) : socket_(socket), tls_(tls) {}
  ~Connection() {
    if (tls_ != nullptr) SSL_free(tls_);
    ::close(socket_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int socket() const { return socket_; }

  // For TLS, SSL_accept blocks until the client completes or fails the handshake; any result but 1
  // sends serve straight to cleanup.
  bool handshake() { return tls_ == nullptr || SSL_accept(tls_) == 1; }

  // Reads up to the end of the next request head; nullopt when the client
  // closed the connection or sent something that is not a request.
  std::optional<Request> read_request() {
    for (;;) {
      // parse_head gets the head through the last header's CRLF; the four terminating bytes are
      // erased, so pipelined bytes stay buffered for the next call.
      if (const std::size_t end = buffer_.find("\r\n\r\n"); end != std::string::npos) {
        auto request = parse_head(std::string_view(buffer_).substr(0, end + 2));
        buffer_.erase(0, end + 4);
        // Discards a Content-Length body so its bytes are not taken for the next request head.
        if (request) skip_body(*request);
        return request;
      }
      if (buffer_.size() > max_head || !fill()) return std::nullopt;
    }
  }

  bool write(std::string_view data) {
    while (!data.empty()) {
      long written = 0;
      if (tls_ != nullptr) {
        written = SSL_write(tls_, data.data(), static_cast<int>(data.size()));
      } else {
        // MSG_NOSIGNAL makes a closed peer yield a failed send instead of SIGPIPE; the loop
        // resends whatever a partial send left.
        written = ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL);
      }
      if (written <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  // True while the client keeps the connection open.
  bool peer_present() {
    // Bytes already decrypted inside OpenSSL mean the client is still there even if the socket has
    // nothing to read.
    if (tls_ != nullptr && SSL_pending(tls_) > 0) return true;
    pollfd entry{socket_, POLLIN | POLLRDHUP, 0};
    // Nothing ready at this instant, or poll failed, counts as still present.
    if (::poll(&entry, 1, 0) <= 0) return true;
    if ((entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) return false;
    char byte = 0;
    // Peeking one byte tells waiting data from an orderly close, where recv returns 0; the byte
    // stays for later reads.
    return ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
  }

 private:
  bool fill() {
    char chunk[4096];
    long got = 0;
    if (tls_ != nullptr) {
      got = SSL_read(tls_, chunk, sizeof chunk);
    } else {
      got = ::recv(socket_, chunk, sizeof chunk, 0);
    }
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  // Waits until the announced number of bytes is buffered or the peer stops sending, then erases
  // at most that many.
  void skip_body(const Request& request) {
    const auto length = request.header("Content-Length");
    if (!length) return;
    const std::size_t size = std::stoul(*length);
    while (buffer_.size() < size && fill()) {
    }
    buffer_.erase(0, std::min(size, buffer_.size()));
  }

  int socket_;
  SSL* tls_;
  std::string buffer_;
};

Answer Answer::ok(std::string body) {
  Answer answer;
  answer.body = std::move(body);
  return answer;
}

Answer Answer::status_only(int status) {
  Answer answer;
  answer.status = status;
  return answer;
}

Answer Answer::redirect(int status, std::string location) {
  Answer answer;
  answer.status = status;
  answer.headers.emplace_back("Location", std::move(location));
  return answer;
}

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (text::equals_ignoring_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

std::string Request::path() const {
  const std::size_t scheme_end = target.find("://");
  if (target.starts_with("/") || scheme_end == std::string::npos) return target;
  const std::size_t path_start = target.find('/', scheme_end + 3);
  return path_start == std::string::npos ? "/" : target.substr(path_start);
}

FakeSite::FakeSite() { start(nullptr); }

FakeSite::FakeSite(const TlsIdentity& identity) { start(&identity); }

void FakeSite::start(const TlsIdentity* identity) {
  std::signal(SIGPIPE, SIG_IGN);  // a client may leave while TLS writes
  if (identity != nullptr) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificate_bio = BIO_new_mem_buf(identity->certificate_pem.data(),
                                           static_cast<int>(identity->certificate_pem.size()));
    BIO* key_bio = BIO_new_mem_buf(identity->key_pem.data(), static_cast<int>(identity->key_pem.size()));
    X509* certificate = PEM_read_bio_X509(certificate_bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    const bool ok = context != nullptr && certificate != nullptr && key != nullptr &&
                    SSL_CTX_use_certificate(context, certificate) == 1 && SSL_CTX_use_PrivateKey(context, key) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificate_bio);
    BIO_free(key_bio);
    if (!ok) throw std::runtime_error("fake site: TLS identity not usable");
    tls_context_ = context;
  }

  // Binding port 0 lets the system pick a free port; getsockname reads back the one chosen.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 128) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("fake site: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, once listener_ and tls_context_ are set, since the loop reads both.
  acceptor_ = std::thread([this] { accept_loop(); });
}

FakeSite::~FakeSite() {
  // The acceptor is joined first so no worker is added afterwards, then open sockets are shut down
  // so workers blocked in reads return.
  stopping_ = true;
  acceptor_.join();
  ::close(listener_);
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    for (const int socket : open_sockets_) ::shutdown(socket, SHUT_RDWR);
    // The thread list is moved out so the joins run without mutex_, which each finishing worker
    // takes in serve.
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  // Freed only after every worker has ended, and with it every SSL object made from this context.
  if (tls_context_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(tls_context_));
}

void FakeSite::on(const std::string& path, Answer answer) {
  // A fixed answer becomes a script returning a copy of it for every request.
  on(path, Script([answer = std::move(answer)](const Request&) { return answer; }));
}

void FakeSite::on(const std::string& path, Script script) {
  std::lock_guard lock(mutex_);
  // A later call for the same path replaces the earlier script.
  scripts_[path] = std::move(script);
}

std::string FakeSite::url(std::string_view path) const {
  return std::string(tls_context_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         std::string(path);
}

std::vector<Request> FakeSite::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::size_t FakeSite::request_count() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

int FakeSite::connection_count() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

int FakeSite::peak_connections() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

void FakeSite::accept_loop() {
  while (!stopping_) {
    pollfd entry{listener_, POLLIN, 0};
    // Timeouts and failed accepts just loop, so stopping_ is rechecked at least every poll_slice.
    if (::poll(&entry, 1, static_cast<int>(poll_slice.count())) <= 0) continue;
    const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* tls = nullptr;
    if (tls_context_ != nullptr) {
      tls = SSL_new(static_cast<SSL_CTX*>(tls_context_));
      SSL_set_fd(tls, socket);
    }
    auto connection = std::make_unique<Connection>(socket, tls);
    std::lock_guard lock(mutex_);
    open_sockets_.insert(socket);
    ++accepted_;
    // open_ counts live connections and serve decrements it, so peak_ holds the most open at once.
    peak_ = std::max(peak_, ++open_);
    workers_.emplace_back([this, c = std::move(connection)]() mutable { serve(std::move(c)); });
  }
}

void FakeSite::serve(std::unique_ptr<Connection> connection) {
  // Requests are read one after another until the client closes, a head fails to parse, stopping
  // begins or answer says the connection is done.
  if (connection->handshake()) {
    while (!stopping_) {
      const auto request = connection->read_request();
      if (!request) break;
      {
        std::lock_guard lock(mutex_);
        // Logged before answering, so a test sees the request even when its answer stalls or
        // drops.
        log_.push_back(*request);
      }
      if (!answer(*connection, *request)) break;
    }
  }
  std::lock_guard lock(mutex_);
  // The socket leaves the set under the lock before the Connection closes it, so the destructor
  // never shuts down a descriptor number the system may have reused.
  open_sockets_.erase(connection->socket());
  --open_;
  connection.reset();
}

// Exact path with query first, then the path cut at "?": "/feed?x=1" uses a script for "/feed?x=1"
// if one exists, else the one for "/feed". The script is copied so it runs without the lock.
std::optional<Script> FakeSite::script_for(const Request& request) const {
  const std::string path = request.path();
  std::lock_guard lock(mutex_);
  if (const auto it = scripts_.find(path); it != scripts_.end()) return it->second;
  if (const auto it = scripts_.find(path.substr(0, path.find('?'))); it != scripts_.end()) return it->second;
  return std::nullopt;
}

// Returns false as soon as stopping begins or the client leaves, and true only after the full
// duration with the site still running.
bool FakeSite::wait(Connection& connection, std::chrono::milliseconds duration) const {
  const auto deadline = Clock::now() + duration;
  while (Clock::now() < deadline) {
    if (stopping_ || !connection.peer_present()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(poll_slice, deadline - Clock::now()));
  }
  return !stopping_;
}

// Sends the scripted answer; false when the connection must not be used again.
bool FakeSite::answer(Connection& connection, const Request& request) {
  const auto script = script_for(request);
  const Answer answer = script ? (*script)(request) : Answer::status_only(404);
  // A stall lasts until the client leaves or the site stops; 24 hours is only an upper bound.
  constexpr auto forever = std::chrono::hours(24);

  if (answer.stall) {
    wait(connection, forever);
    return false;
  }
  if (answer.head_delay.count() > 0 && !wait(connection, answer.head_delay)) return false;

  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason_phrase(answer.status) + "\r\n";
  for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
  // A Content-Length set by the script is sent as given, even if it does not match the body.
  switch (answer.framing) {
    case Answer::Framing::length:
      if (!has_header(answer.headers, "Content-Length")) {
        head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
      }
      break;
    case Answer::Framing::chunked:
      head += "Transfer-Encoding: chunked\r\n";
      break;
    case Answer::Framing::close:
      head += "Connection: close\r\n";
      break;
  }
  head += "\r\n";
  if (!connection.write(head)) return false;

  // The body bytes to send: the smallest of body size, stall_after and drop_after.
  const std::size_t limit = std::min({answer.body.size(), answer.stall_after.value_or(answer.body.size()),
                                      answer.drop_after.value_or(answer.body.size())});
  const std::size_t piece_size = answer.piece_size > 0 ? answer.piece_size : std::max<std::size_t>(1, limit);
  for (std::size_t sent = 0; sent < limit;) {
    if (sent > 0 && answer.piece_delay.count() > 0 && !wait(connection, answer.piece_delay)) return false;
    // A chunk's size line counts its full piece even when a cut shortens it: body 10, piece_size 4
    // and drop_after 6 send "4" with 4 bytes and CRLF, then "4" with only 2 bytes and no CRLF.
    const std::size_t piece_end = std::min(sent + piece_size, answer.body.size());
    const std::size_t send_end = std::min(piece_end, limit);
    std::string data;
    if (answer.framing == Answer::Framing::chunked) {
      char size[20];
      std::snprintf(size, sizeof size, "%zx\r\n", piece_end - sent);
      data = size;
    }
    data.append(answer.body, sent, send_end - sent);
    if (answer.framing == Answer::Framing::chunked && send_end == piece_end) data += "\r\n";
    if (!connection.write(data)) return false;
    sent = send_end;
  }
  // A cut-short body either ends the connection or holds it idle, and in both cases the chunked
  // terminator is not sent.
  if (answer.drop_after && *answer.drop_after < answer.body.size()) return false;
  if (answer.stall_after && *answer.stall_after < answer.body.size()) {
    wait(connection, forever);
    return false;
  }
  if (answer.framing == Answer::Framing::chunked && !connection.write("0\r\n\r\n")) return false;
  if (answer.framing == Answer::Framing::close) return false;
  const auto connection_header = request.header("Connection");
  // Otherwise the connection stays open for another request unless the client sent Connection:
  // close.
  return !(connection_header && text::equals_ignoring_ascii_case(*connection_header, "close"));
}

}  // namespace tidewell::test
