#pragma once
// One request-and-answer exchange of the HTTP client (one redirect hop),
// driven through curl's multi interface so that the read time-out is an
// exact idle timer and a cancel flag is seen promptly.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/http_client.hpp"
#include "platform/http_failure.hpp"
#include "platform/http_roots.hpp"

namespace tidewell::http {

using Clock = std::chrono::steady_clock;

struct HopHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
  std::optional<std::string> location;
};

struct HopRequest {
  CURLM* multi = nullptr;  // runs the transfer; keeps its connection for later requests
  std::string url;
  const Headers* extra = nullptr;
  std::string_view user_agent;
  X509_STORE* roots = nullptr;  // trusted roots, owned by the client
  std::string proxy;     // empty: direct
  std::string no_proxy;  // hosts reached directly
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds read{0};
  std::optional<Clock::time_point> deadline;
  const std::atomic<bool>* cancel = nullptr;
  std::function<bool(const HopHead&)> on_head;  // false: stop before the body
  const OnData* on_data = nullptr;              // may be null: the body is discarded
};

struct HopOutcome {
  enum class End { complete, stopped_at_head, stopped_in_body, failed, cancelled };
  End end = End::failed;
  bool head_seen = false;
  HopHead head;
  Cause cause;  // for `failed`
};

HopOutcome perform_hop(const HopRequest& request);

}  // namespace tidewell::http
