/*
 * Tests the client's three timers: connect, total and read. The tests run them against loopback
 * servers that delay, stall or trickle their answers, and check how each expiry shows up as a
 * Failure kind with its timed_out and connect_failed flags. client_with starts from the download
 * settings and replaces only the timeouts, so each test turns on just the timer it checks.
 * FullListener makes connection attempts go unanswered, and FakeSite answers can hold back the
 * head or send the body in delayed pieces.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/http_client.hpp"
#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"

namespace tidewell::http {
namespace {

using std::chrono::milliseconds;
using test::Answer;
using test::FakeSite;

// All three timeouts are replaced together, so the download client's own 10 s connect and 30 s
// read values are not in play.
Client client_with(Timeouts timeouts) {
  ClientSettings settings = download_client_settings(platform::embedded_roots_pem());
  settings.timeouts = timeouts;
  auto client = Client::build(std::move(settings));
  EXPECT_TRUE(client);
  return *client;
}

// Both callbacks accept everything, so only a timer or a transport error can end the stream early.
std::expected<StreamResult, Failure> stream_all(const Client& client, const std::string& url) {
  return client.stream(url, [](const Head&) { return true; }, [](std::string_view) { return true; });
}

// A body of `pieces` pieces of 100 bytes, one every `every`.
Answer trickle(int pieces, milliseconds every) {
  // The body is pieces × 100 bytes; for example, 8 pieces give 800 bytes sent as eight 100-byte
  // writes.
  Answer answer = Answer::ok(std::string(static_cast<std::size_t>(pieces) * 100, 't'));
  answer.piece_size = 100;
  answer.piece_delay = every;
  return answer;
}

// A loopback listener whose queue of pending connections is full, so that
// the system drops every further connection attempt without an answer.
class FullListener {
 public:
  // sin_port stays zero from value-initialisation, so bind picks a free port and getsockname reads
  // it back. With a backlog of 0, the three non-blocking fillers occupy the queue without anyone
  // ever accepting them.
  FullListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      // Non-blocking, so connect returns at once instead of waiting on a queue that may already be
      // full.
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~FullListener() {
    for (const int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  // Copies are deleted because two owners would close the same descriptors twice.
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/realms"; }

 private:
  // The socket is created in the member initialiser, before the constructor body binds it.
  int listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  // They stay -1 until the constructor opens them; the destructor closes all three.
  int fillers_[3] = {-1, -1, -1};
  std::uint16_t port_ = 0;
};

TEST(HttpTimeout, AConnectTimeOutIsATimeOutAndAConnectionFailure) {
  const FullListener listener;
  // Only the 100 ms connect timer is on, so the unanswered connect is what expires.
  const auto response = client_with({.connect = milliseconds(100), .total = {}, .read = {}}).get(listener.url());
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::send);
  EXPECT_TRUE(response.error().timed_out);
  EXPECT_TRUE(response.error().connect_failed);
  // A connect time-out is still reported as a send failure naming the requested URL.
  EXPECT_EQ(response.error().text(), "error sending request for url (" + listener.url() + ")");
}

TEST(HttpTimeout, NoHeadInTimeIsATimedOutSendFailure) {
  FakeSite site;
  Answer stalled;
  stalled.stall = true;
  site.on("/stall", stalled);
  // The stall is run twice, once under the read timer and once under the total timer; in both
  // cases no head arrives, so the kind is send, and the connection did succeed.
  for (const Timeouts timeouts : {Timeouts{.connect = {}, .total = {}, .read = milliseconds(100)},
                                  Timeouts{.connect = {}, .total = milliseconds(100), .read = {}}}) {
    const auto started = std::chrono::steady_clock::now();
    const auto response = client_with(timeouts).get(site.url("/stall"));
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, Failure::Kind::send);
    EXPECT_TRUE(response.error().timed_out);
    EXPECT_FALSE(response.error().connect_failed);
    EXPECT_EQ(response.error().text(), "error sending request for url (" + site.url("/stall") + ")");
    // The elapsed time shows the 100 ms limit was actually waited out and not cut short.
    EXPECT_GE(took, milliseconds(100));
    EXPECT_LT(took, milliseconds(5'000));  // not a default time-out of the library
  }
}

TEST(HttpTimeout, TheReadTimerStartsAgainWithEveryPiece) {
  FakeSite site;
  // Eight pieces 40 ms apart make seven gaps, 7 × 40 = 280 ms. A timer over the whole body would
  // expire at 250 ms, but one restarted by each piece never sees more than 40 ms.
  site.on("/slow", trickle(8, milliseconds(40)));  // 280 ms in all, never 250 ms without data
  const auto result = stream_all(client_with({.connect = {}, .total = {}, .read = milliseconds(250)}), site.url("/slow"));
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->head.status, 200);
}

TEST(HttpTimeout, APauseBetweenPiecesLongerThanTheReadTimeFailsTheStream) {
  FakeSite site;
  // With 400 ms gaps and a 100 ms read timer, the first gap fails the stream after the head was
  // already delivered, so the kind is body_stream rather than send.
  site.on("/slow", trickle(3, milliseconds(400)));  // would arrive whole without the read timer
  const auto result = stream_all(client_with({.connect = {}, .total = {}, .read = milliseconds(100)}), site.url("/slow"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Failure::Kind::body_stream);
  EXPECT_TRUE(result.error().timed_out);
  EXPECT_FALSE(result.error().connect_failed);
}

TEST(HttpTimeout, TheTotalTimeCoversTheBody) {
  FakeSite site;
  // Ten pieces 40 ms apart give nine gaps, 360 ms. The 150 ms total expires partway through the
  // body, so get reports a body failure, whose text carries no url.
  site.on("/slow", trickle(10, milliseconds(40)));  // head at once, body in 360 ms
  const auto response = client_with({.connect = {}, .total = milliseconds(150), .read = {}}).get(site.url("/slow"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::body);
  EXPECT_TRUE(response.error().timed_out);
  EXPECT_EQ(response.error().text(), "error decoding response body");
}

TEST(HttpTimeout, TheTotalTimeCoversEveryRedirectHop) {
  FakeSite site;
  Answer slow_redirect = Answer::redirect(302, "/next");
  // The first hop answers after 20 ms and the second after 300 ms; together they pass the 150 ms
  // total even though each hop alone is under it or near it.
  slow_redirect.head_delay = milliseconds(20);
  site.on("/first", slow_redirect);
  Answer slow_answer = Answer::ok("late");
  slow_answer.head_delay = milliseconds(300);
  site.on("/next", slow_answer);
  const auto response = client_with({.connect = {}, .total = milliseconds(150), .read = {}}).get(site.url("/first"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::send);
  EXPECT_TRUE(response.error().timed_out);
  // The failure names the hop being fetched when time ran out, not the URL first asked for.
  EXPECT_EQ(response.error().url, site.url("/next"));
}

}  // namespace
}  // namespace tidewell::http
