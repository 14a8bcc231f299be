/*
 * Runs one HTTP request on its own easy handle inside a borrowed multi handle. It drives curl from
 * a poll loop rather than a blocking call, so a cancel flag, an idle time-out and a deadline can
 * be checked between waits. The header and body callbacks share a Progress record through curl's
 * user pointers: one rebuilds the head and passes it to on_head once, the other feeds on_data, and
 * either returns 0 to make curl abort. The loop then classifies how the hop ended.
 */
#include "platform/http_transfer.hpp"

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/text.hpp"

namespace tidewell::http {
namespace {

using std::chrono::milliseconds;

// The longest sleep in the transfer loop while a cancel flag is watched.
constexpr milliseconds cancel_check{20};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks learn while the answer arrives.
struct Progress {
  const HopRequest* request = nullptr;
  CURL* easy = nullptr;
  Clock::time_point last_received;
  bool head_seen = false;
  bool stopped_at_head = false;
  bool stopped_in_body = false;
  HopHead head;
  std::exception_ptr error;  // thrown by a caller's callback; carried past curl and thrown again
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  progress.last_received = Clock::now();
  if (progress.head_seen) return length;  // trailers after a chunked body

  if (line.starts_with("HTTP/")) {
    progress.head = {};  // a new head; an interim 1xx answer leaves nothing behind
  } else if (trim(line).empty()) {
    long status = 0;
    curl_easy_getinfo(progress.easy, CURLINFO_RESPONSE_CODE, &status);
    // Interim 1xx answers also end with a blank line; only a final status closes the head.
    if (status < 200) return length;
    progress.head.status = status;
    // The value stays -1 when curl knows no length, as with a chunked answer, and content_length
    // is then left empty.
    curl_off_t content_length = -1;
    curl_easy_getinfo(progress.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &content_length);
    if (content_length >= 0) progress.head.content_length = static_cast<std::uint64_t>(content_length);
    progress.head_seen = true;
    try {
      if (!progress.request->on_head(progress.head)) {
        progress.stopped_at_head = true;
        // Returning less than the line length tells curl to abort, so no body is read. perform_hop
        // then reports stopped_at_head rather than the error curl returns.
        return 0;
      }
    } catch (...) {
      // Exceptions cannot cross curl's C frames, so the exception is stored here and perform_hop
      // rethrows it after the handle is removed.
      progress.error = std::current_exception();
      return 0;
    }
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    if (text::equals_ignoring_ascii_case(line.substr(0, colon), "location")) {
      progress.head.location = std::string(trim(line.substr(colon + 1)));
    }
  }
  return length;
}

std::size_t on_body_piece(char* data, std::size_t size, std::size_t count, void* user) {
  auto& progress = *static_cast<Progress*>(user);
  const std::size_t length = size * count;
  const OnData* on_data = progress.request->on_data;
  try {
    if (on_data != nullptr && !(*on_data)(std::string_view(data, length))) {
      progress.stopped_in_body = true;
      return 0;
    }
  } catch (...) {
    progress.error = std::current_exception();
    return 0;
  }
  progress.last_received = Clock::now();  // time spent by the caller is not the server's
  return length;
}

std::unique_ptr<curl_slist, ListDeleter> header_list(const Headers* extra) {
  std::unique_ptr<curl_slist, ListDeleter> list;
  if (extra == nullptr) return list;
  for (const auto& [name, value] : *extra) {
    // curl_slist_append copies the string, so the temporary line may go away after the call.
    const std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) break;
    // Once the list exists, append returns the same head. The old pointer is released first, so
    // that reset does not free the list it is about to hold.
    list.release();
    list.reset(grown);
  }
  return list;
}

void configure(CURL* easy, const HopRequest& request, Progress& progress, curl_slist* headers) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // The client follows redirects itself and checks each hop, so curl must not follow them.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(request.user_agent).c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  trust_only(easy, request.roots);
  curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, request.no_proxy.c_str());
  // Hides the proxy's CONNECT answer from the header callback; otherwise its "HTTP/" line and
  // blank line would be taken for the server's head.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (request.connect.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect.count()));
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &progress);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_piece);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &progress);
}

bool connection_established(CURL* easy, std::string_view url) {
  curl_off_t at = 0;
  // For https, a connection counts only once the TLS handshake has finished; a time above zero
  // means that stage was reached.
  const CURLINFO info = url.starts_with("https:") ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T;
  curl_easy_getinfo(easy, info, &at);
  return at > 0;
}

HopOutcome outcome(const Progress& progress, HopOutcome::End end, Cause cause = {}) {
  HopOutcome result;
  result.end = end;
  result.head_seen = progress.head_seen;
  result.head = progress.head;
  result.cause = cause;
  return result;
}

}  // namespace

HopOutcome perform_hop(const HopRequest& request) {
  Progress progress;
  progress.request = &request;
  const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  CURLM* const multi = request.multi;
  if (!easy || multi == nullptr) return outcome(progress, HopOutcome::End::failed);
  progress.easy = easy.get();

  const auto headers = header_list(request.extra);
  configure(easy.get(), request, progress, headers.get());

  // The idle clock starts here, so the wait for the head also counts against the read time-out.
  progress.last_received = Clock::now();
  curl_multi_add_handle(multi, easy.get());
  std::optional<HopOutcome> result;
  while (!result) {
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode code = message->data.result;
      // Stops caused by the callbacks are checked before the curl code, because curl reports those
      // aborts as errors.
      if (progress.stopped_at_head) {
        result = outcome(progress, HopOutcome::End::stopped_at_head);
      } else if (progress.stopped_in_body) {
        result = outcome(progress, HopOutcome::End::stopped_in_body);
      } else if (code == CURLE_OK) {
        result = outcome(progress, HopOutcome::End::complete);
      } else {
        long os_error = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_OS_ERRNO, &os_error);
        result = outcome(progress, HopOutcome::End::failed,
                         cause_of(code, os_error, connection_established(easy.get(), request.url)));
      }
    }
    if (result) break;

    const auto now = Clock::now();
    if (request.cancel != nullptr && request.cancel->load()) {
      result = outcome(progress, HopOutcome::End::cancelled);
      break;
    }
    // For example, with a 30 s read limit and the last byte 31 s ago, the hop fails as timed out.
    // connect_failed is set only when the connection was never established.
    const bool idle_expired = request.read.count() > 0 && now - progress.last_received >= request.read;
    const bool deadline_passed = request.deadline && now >= *request.deadline;
    if (idle_expired || deadline_passed) {
      const bool connected = connection_established(easy.get(), request.url);
      result = outcome(progress, HopOutcome::End::failed, Cause{true, !connected});
      break;
    }

    auto wait = std::chrono::duration_cast<milliseconds>(std::chrono::seconds(1));
    if (request.read.count() > 0) {
      // For example, a 30 s read limit with the last data 29.5 s ago gives a 500 ms wait, and a
      // watched cancel flag caps the wait at 20 ms. ceil keeps a sub-millisecond remainder from
      // rounding to zero, and the 1 ms floor at the poll keeps the loop from spinning.
      wait = std::min(wait, std::chrono::ceil<milliseconds>(progress.last_received + request.read - now));
    }
    if (request.deadline) wait = std::min(wait, std::chrono::ceil<milliseconds>(*request.deadline - now));
    if (request.cancel != nullptr) wait = std::min(wait, cancel_check);
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<milliseconds::rep>(wait.count(), 1)),
                    nullptr);
  }
  // The easy handle is detached before it is destroyed, and the connection stays in the multi
  // handle's cache for the next borrower.
  curl_multi_remove_handle(multi, easy.get());
  if (progress.error) std::rethrow_exception(progress.error);
  return *result;
}

}  // namespace tidewell::http
