/*
 * Builds a shared client state once (parsed roots, environment proxies, connection pool) and runs
 * each GET as a loop of single hops through perform_hop, one hop per redirect. The loop checks
 * every Location itself and keeps one deadline and one borrowed multi handle across all hops. It
 * turns each hop's outcome into a head, a stopped flag or a Failure. get and stream differ only in
 * their callbacks and in the failure kind used when the body breaks off.
 */
#include "platform/http_client.hpp"

#include "platform/http_connection_pool.hpp"
#include "platform/http_proxy.hpp"
#include "platform/http_roots.hpp"
#include "platform/http_transfer.hpp"

namespace tidewell::http {

struct Client::State {
  ClientSettings settings;
  RootStore roots;
  ProxySettings proxies;
  mutable ConnectionPool connections;
};

namespace {

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// The longest redirect body that is read (and dropped) to keep its connection.
constexpr std::uint64_t max_dropped_body = 64 * 1024;

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Only send, redirect and body_stream failures carry the URL, with any credentials stripped, so
// builder and body failures leave it empty.
Failure failure(Failure::Kind kind, const url::Url& current, Cause cause = {}) {
  Failure result;
  result.kind = kind;
  result.timed_out = cause.timed_out;
  result.connect_failed = cause.connect_failed;
  if (kind == Failure::Kind::send || kind == Failure::Kind::redirect || kind == Failure::Kind::body_stream) {
    result.url = url::without_credentials(current.text());
  }
  return result;
}

Failure builder_failure() {
  Failure result;
  result.kind = Failure::Kind::builder;
  return result;
}

}  // namespace

std::expected<Client, Failure> Client::build(ClientSettings settings) {
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  auto roots = load_roots(settings.roots_pem);
  // A negative redirect limit, a curl built without TLS support, or roots that fail to parse all
  // make the build fail before any state exists.
  if (settings.max_redirects < 0 || (curl->features & CURL_VERSION_SSL) == 0 || !roots) {
    return std::unexpected(builder_failure());
  }
  auto state = std::make_shared<State>();
  state->settings = std::move(settings);
  state->settings.roots_pem.clear();  // kept parsed in `roots`
  state->roots = std::move(*roots);
  state->proxies = ProxySettings::from_environment();
  return Client(std::move(state));
}

std::expected<Response, Failure> Client::get(std::string_view url, const Headers& extra) const {
  std::string body;
  // Only a 2xx head lets the body be read. Any other status stops the transfer at the head, and
  // run reports that as a plain answer with an empty body, not as a failure.
  const OnHead on_head = [](const Head& head) { return head.status >= 200 && head.status <= 299; };
  const OnData on_data = [&body](std::string_view piece) {
    body.append(piece);
    return true;
  };
  auto result = run(url, extra, on_head, on_data, nullptr, Failure::Kind::body);
  if (!result) return std::unexpected(std::move(result.error()));
  return Response{std::move(result->head), std::move(body)};
}

std::expected<StreamResult, Failure> Client::stream(std::string_view url, const OnHead& on_head,
                                                    const OnData& on_data, const Headers& extra,
                                                    const std::atomic<bool>* cancel) const {
  return run(url, extra, on_head, on_data, cancel, Failure::Kind::body_stream);
}

std::expected<StreamResult, Failure> Client::run(std::string_view url_text, const Headers& extra,
                                                 const OnHead& on_head, const OnData& on_data,
                                                 const std::atomic<bool>* cancel, Failure::Kind body_failure) const {
  const ClientSettings& settings = state_->settings;
  auto parsed = url::parse(url_text);
  if (!parsed || !is_http_scheme(parsed->scheme())) return std::unexpected(builder_failure());
  url::Url current = std::move(*parsed);

  std::optional<Clock::time_point> deadline;
  // The deadline is fixed once here, so the total time-out covers every redirect hop together
  // rather than each hop on its own.
  if (settings.timeouts.total.count() > 0) deadline = Clock::now() + settings.timeouts.total;
  // One multi handle is held for all hops, so a redirect to the same server can reuse the previous
  // hop's connection; the lease returns the handle when run exits.
  const ConnectionPool::Lease multi = state_->connections.borrow();

  for (int hops = 0;; ++hops) {
    Head head;
    std::optional<url::Url> next;
    // Once a redirect is known, body pieces are swallowed here instead of reaching the caller's
    // on_data.
    const OnData hop_data = [&](std::string_view piece) { return next ? true : on_data(piece); };
    HopRequest hop;
    hop.multi = multi.get();
    hop.url = current.text();
    hop.extra = &extra;
    hop.user_agent = settings.user_agent;
    hop.roots = state_->roots.get();
    hop.proxy = state_->proxies.proxy_for(current.scheme());
    hop.no_proxy = state_->proxies.no_proxy.value_or("");
    hop.connect = settings.timeouts.connect;
    hop.read = settings.timeouts.read;
    hop.deadline = deadline;
    hop.cancel = cancel;
    hop.on_data = &hop_data;
    hop.on_head = [&](const HopHead& hop_head) {
      head = Head{hop_head.status, hop_head.content_length, current.text()};
      // A Location that does not resolve leaves the answer as it is.
      if (is_redirect(hop_head.status) && hop_head.location) next = url::resolve(current, *hop_head.location);
      if (!next) return on_head(head);
      // A short redirect body is read and dropped, so that its connection can
      // serve the next hop; any other is left unread.
      return hop_head.content_length && *hop_head.content_length <= max_dropped_body;
    };

    const HopOutcome outcome = perform_hop(hop);
    if (outcome.end == HopOutcome::End::cancelled) {
      // A cancel before any head arrived counts as a send failure; after the head it is a body
      // failure of the caller's kind.
      Failure cancelled = failure(outcome.head_seen ? body_failure : Failure::Kind::send, current);
      cancelled.cancelled = true;
      return std::unexpected(std::move(cancelled));
    }
    if (!next) {
      switch (outcome.end) {
        case HopOutcome::End::failed:
          return std::unexpected(
              failure(outcome.head_seen ? body_failure : Failure::Kind::send, current, outcome.cause));
        case HopOutcome::End::stopped_in_body:
          return StreamResult{std::move(head), true};
        // Complete answers, and those whose head on_head refused, both end here unstopped.
        default:
          return StreamResult{std::move(head), false};
      }
    }

    // A redirect, also when its dropped body broke off: its head said where to go.
    const bool allowed = is_http_scheme(next->scheme()) &&
                         (settings.accept_redirect ? settings.accept_redirect(*next)
                                                   : !(current.scheme() == "https" && next->scheme() == "http"));
    // hops counts the redirects already followed, so with the default limit of 10 the eleventh
    // redirect fails, and a limit of 0 refuses the first.
    if (hops >= settings.max_redirects || !allowed) {
      return std::unexpected(failure(Failure::Kind::redirect, current));
    }
    current = std::move(*next);
  }
}

}  // namespace tidewell::http
