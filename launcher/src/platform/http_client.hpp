#pragma once
// The launcher's HTTP client over libcurl: GET only, HTTP/1.1, no compressed
// transfer, proxies from the environment, server certificates checked
// against the roots of its settings, redirects followed here so that every
// hop is checked. One client is shared by any number of threads; each
// request uses an easy handle of its own.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http_failure.hpp"
#include "platform/http_settings.hpp"

namespace tidewell::http {

// Extra request headers; one of the same name replaces the client's own.
using Headers = std::vector<std::pair<std::string, std::string>>;

struct Head {
  long status = 0;
  std::optional<std::uint64_t> content_length;  // as announced
  std::string url;                              // the final URL, after redirects
};

struct Response {
  Head head;
  std::string body;  // empty unless the status is 2xx
};

struct StreamResult {
  Head head;
  bool stopped = false;  // on_data asked to stop; the rest of the body was not read
};

// The callbacks run on the calling thread; one that throws ends the request,
// and the exception leaves the call.
// Decides from the head whether the body is read.
using OnHead = std::function<bool(const Head&)>;
// Takes one piece of the body; false stops the transfer.
using OnData = std::function<bool(std::string_view piece)>;

class Client {
 public:
  static std::expected<Client, Failure> build(ClientSettings settings);

  // GET; reads the body whole when the status is 2xx, else leaves it unread.
  std::expected<Response, Failure> get(std::string_view url, const Headers& extra = {}) const;

  // GET with the body handed over piece by piece as it arrives, when on_head
  // agrees. `cancel`, set from another thread, ends the request promptly
  // (as a failure with `cancelled`).
  std::expected<StreamResult, Failure> stream(std::string_view url, const OnHead& on_head, const OnData& on_data,
                                              const Headers& extra = {},
                                              const std::atomic<bool>* cancel = nullptr) const;

 private:
  struct State;
  explicit Client(std::shared_ptr<const State> state) : state_(std::move(state)) {}

  std::expected<StreamResult, Failure> run(std::string_view url, const Headers& extra, const OnHead& on_head,
                                   const OnData& on_data, const std::atomic<bool>* cancel,
                                   Failure::Kind body_failure) const;

  std::shared_ptr<const State> state_;
};

}  // namespace tidewell::http
