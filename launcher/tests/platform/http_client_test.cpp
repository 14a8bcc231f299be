#include "platform/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <latch>
#include <thread>

#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"

namespace tidewell::http {
namespace {

using std::chrono::milliseconds;
using test::Answer;
using test::FakeSite;

Client api_client(ClientSettings settings = api_client_settings(platform::embedded_roots_pem())) {
  auto client = Client::build(std::move(settings));
  EXPECT_TRUE(client);
  return *client;
}

// A loopback port on which nothing listens.
std::uint16_t closed_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

TEST(HttpClient, SendsTheLauncherHeadersOverHttp11) {
  FakeSite site;
  site.on("/api/news", Answer::ok("[]"));
  const auto response = api_client().get(site.url("/api/news?limit=6"));
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, "[]");

  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 1u);
  const test::Request& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/api/news?limit=6");
  EXPECT_EQ(request.version, "HTTP/1.1");
  EXPECT_EQ(request.header("User-Agent"), "tidewell-launcher/0.2.1");
  EXPECT_EQ(request.header("Accept"), "*/*");
  EXPECT_EQ(request.header("Accept-Encoding"), std::nullopt);
  EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(site.port()));
}

TEST(HttpClient, ExtraHeadersReplaceTheClientDefaults) {
  FakeSite site;
  const auto response = api_client().get(site.url("/feed"), {{"Accept", "application/json"}});
  ASSERT_TRUE(response);
  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Accept"), "application/json");
  EXPECT_EQ(std::count_if(requests[0].headers.begin(), requests[0].headers.end(),
                          [](const auto& h) { return h.first == "Accept"; }),
            1);
}

TEST(HttpClient, ReadsABodyWholeWhateverItsFraming) {
  const std::string body(100'000, 'x');
  struct Case {
    Answer::Framing framing;
    std::optional<std::uint64_t> announced;
  };
  for (const Case& c : {Case{Answer::Framing::length, body.size()}, Case{Answer::Framing::chunked, std::nullopt},
                        Case{Answer::Framing::close, std::nullopt}}) {
    FakeSite site;
    Answer answer = Answer::ok(body);
    answer.framing = c.framing;
    answer.piece_size = 7'000;
    site.on("/file", answer);
    const auto response = api_client().get(site.url("/file"));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->body, body);
    EXPECT_EQ(response->head.content_length, c.announced);
  }
}

TEST(HttpClient, LeavesTheBodyOfANon2xxAnswerUnread) {
  FakeSite site;
  Answer missing = Answer::ok("not here");
  missing.status = 404;
  site.on("/missing", missing);
  const auto response = api_client().get(site.url("/missing"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->head.status, 404);
  EXPECT_EQ(response->body, "");

  const auto empty = api_client().get(site.url("/none"));  // unknown path: 404 without body
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->head.status, 404);
}

TEST(HttpClient, AnEmpty2xxBodyIsAnEmptyText) {
  FakeSite site;
  site.on("/empty", Answer::status_only(204));
  const auto response = api_client().get(site.url("/empty"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->head.status, 204);
  EXPECT_EQ(response->body, "");
}

TEST(HttpClient, RefusesToBuildARequestForAnUnusableUrl) {
  for (const char* url : {"not a url", "ftp://127.0.0.1/x", "mailto:a@b", "/relative"}) {
    const auto response = api_client().get(url);
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().kind, Failure::Kind::builder);
    EXPECT_EQ(response.error().text(), "builder error");
  }
}

TEST(HttpClient, DoesNotBuildWithoutUsableRoots) {
  for (const char* roots : {"", "not a certificate", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"}) {
    ClientSettings settings = api_client_settings(roots);
    const auto client = Client::build(settings);
    ASSERT_FALSE(client) << roots;
    EXPECT_EQ(client.error().text(), "builder error");
  }
}

TEST(HttpClient, ARefusedConnectionIsAConnectionFailureWithoutCredentials) {
  const std::string port = std::to_string(closed_port());
  const auto response = api_client().get("http://user:secret@127.0.0.1:" + port + "/api/realms");
  ASSERT_FALSE(response);
  const Failure& failure = response.error();
  EXPECT_EQ(failure.kind, Failure::Kind::send);
  EXPECT_TRUE(failure.connect_failed);
  EXPECT_FALSE(failure.timed_out);
  EXPECT_EQ(failure.text(), "error sending request for url (http://127.0.0.1:" + port + "/api/realms)");
}

TEST(HttpClient, ABodyCutShortIsABodyFailure) {
  FakeSite site;
  Answer answer = Answer::ok(std::string(5'000, 'x'));
  answer.drop_after = 1'000;
  site.on("/cut", answer);
  const auto response = api_client().get(site.url("/cut"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::body);
  EXPECT_FALSE(response.error().timed_out);
  EXPECT_FALSE(response.error().connect_failed);
  EXPECT_EQ(response.error().text(), "error decoding response body");
}

// Redirects.

TEST(HttpClient, FollowsEachRedirectStatusToItsResolvedLocation) {
  for (const int status : {301, 302, 303, 307, 308}) {
    FakeSite site;
    site.on("/a/start", Answer::redirect(status, "next?x=1"));
    site.on("/a/next", Answer::ok("there"));
    const auto response = api_client().get(site.url("/a/start"));
    ASSERT_TRUE(response) << status;
    EXPECT_EQ(response->body, "there");
    EXPECT_EQ(response->head.url, site.url("/a/next?x=1"));
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].header("User-Agent"), "tidewell-launcher/0.2.1");
  }
}

TEST(HttpClient, AnswersWithoutAUsableLocationAreNotFollowed) {
  FakeSite site;
  site.on("/choices", Answer::redirect(300, "/elsewhere"));
  site.on("/no-location", Answer::status_only(302));
  for (const char* path : {"/choices", "/no-location"}) {
    const auto response = api_client().get(site.url(path));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->head.status, std::string_view(path) == "/choices" ? 300 : 302);
  }
  EXPECT_EQ(site.request_count(), 2u);
}

// /r0 redirects to /r1 and so on; /r{hops} answers.
void chain(FakeSite& site, int hops) {
  for (int i = 0; i < hops; ++i) site.on("/r" + std::to_string(i), Answer::redirect(302, "/r" + std::to_string(i + 1)));
  site.on("/r" + std::to_string(hops), Answer::ok("end"));
}

TEST(HttpClient, TenRedirectsInARowAreFollowedAndTheEleventhFails) {
  FakeSite ten;
  chain(ten, 10);
  const auto followed = api_client().get(ten.url("/r0"));
  ASSERT_TRUE(followed) << followed.error().text();
  EXPECT_EQ(followed->body, "end");
  EXPECT_EQ(ten.request_count(), 11u);

  FakeSite eleven;
  chain(eleven, 11);
  const auto refused = api_client().get(eleven.url("/r0"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Failure::Kind::redirect);
  EXPECT_FALSE(refused.error().timed_out);
  EXPECT_FALSE(refused.error().connect_failed);
  EXPECT_EQ(refused.error().text(), "error following redirect for url (" + eleven.url("/r10") + ")");
  EXPECT_EQ(eleven.request_count(), 11u);
}

TEST(HttpClient, ARedirectLoopFails) {
  FakeSite site;
  site.on("/loop", Answer::redirect(307, "/loop"));
  const auto response = api_client().get(site.url("/loop"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().text(), "error following redirect for url (" + site.url("/loop") + ")");
}

TEST(HttpClient, EveryHopMustPassTheRedirectCheck) {
  FakeSite site;
  site.on("/start", Answer::redirect(302, "/checked"));
  site.on("/checked", Answer::redirect(302, "/refused"));
  site.on("/refused", Answer::ok("never"));
  std::vector<std::string> seen;
  ClientSettings settings = api_client_settings(platform::embedded_roots_pem());
  settings.accept_redirect = [&seen](const url::Url& hop) {
    seen.push_back(hop.path());
    return hop.path() != "/refused";
  };
  const auto response = api_client(settings).get(site.url("/start"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::redirect);
  EXPECT_EQ(response.error().text(), "error following redirect for url (" + site.url("/checked") + ")");
  EXPECT_EQ(seen, (std::vector<std::string>{"/checked", "/refused"}));
  EXPECT_EQ(site.request_count(), 2u);
}

TEST(HttpClient, ARedirectToAnotherSchemeIsRefusedEvenWhenTheCheckWouldPassIt) {
  FakeSite site;
  site.on("/start", Answer::redirect(302, "ftp://127.0.0.1/file"));
  ClientSettings settings = api_client_settings(platform::embedded_roots_pem());
  settings.accept_redirect = [](const url::Url&) { return true; };
  const auto response = api_client(settings).get(site.url("/start"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::redirect);
}

// Streamed bodies.

TEST(HttpClient, StreamsTheBodyPieceByPiece) {
  FakeSite site;
  Answer answer = Answer::ok(std::string(30'000, 'y'));
  answer.framing = Answer::Framing::chunked;
  answer.piece_size = 10'000;
  answer.piece_delay = milliseconds(5);
  site.on("/file", answer);
  std::string received;
  int pieces = 0;
  const auto result = api_client().stream(
      site.url("/file"), [](const Head& head) { return head.status == 200; },
      [&](std::string_view piece) {
        received += piece;
        ++pieces;
        return true;
      });
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_FALSE(result->stopped);
  EXPECT_EQ(received, answer.body);
  EXPECT_GE(pieces, 3);
}

TEST(HttpClient, TheHeadDecidesWhetherTheBodyIsRead) {
  FakeSite site;
  site.on("/file", Answer::ok("body"));
  bool data_seen = false;
  std::optional<Head> seen;
  const auto result = api_client().stream(
      site.url("/file"),
      [&](const Head& head) {
        seen = head;
        return false;
      },
      [&](std::string_view) { return data_seen = true; });
  ASSERT_TRUE(result);
  EXPECT_FALSE(data_seen);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->status, 200);
  EXPECT_EQ(seen->content_length, 4u);
  EXPECT_EQ(result->head.status, 200);
}

TEST(HttpClient, OnDataCanStopTheTransfer) {
  FakeSite site;
  Answer answer = Answer::ok(std::string(50'000, 'z'));
  answer.piece_size = 1'000;
  answer.piece_delay = milliseconds(2);
  site.on("/file", answer);
  int pieces = 0;
  const auto result = api_client().stream(
      site.url("/file"), [](const Head&) { return true; }, [&](std::string_view) { return ++pieces < 2; });
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->stopped);
  EXPECT_EQ(pieces, 2);
}

TEST(HttpClient, AStreamCutShortIsAStreamFailureNamingTheUrl) {
  FakeSite site;
  Answer answer = Answer::ok(std::string(5'000, 'x'));
  answer.drop_after = 2'000;
  site.on("/file", answer);
  std::size_t received = 0;
  const auto result = api_client().stream(
      site.url("/file"), [](const Head&) { return true; },
      [&](std::string_view piece) {
        received += piece.size();
        return true;
      });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Failure::Kind::body_stream);
  EXPECT_EQ(result.error().text(), "error reading response body for url (" + site.url("/file") + ")");
  EXPECT_EQ(received, 2'000u);
}

TEST(HttpClient, ACancelFlagEndsAStalledStreamPromptly) {
  FakeSite site;
  Answer answer = Answer::ok(std::string(1'000, 'x'));
  answer.stall_after = 10;
  site.on("/file", answer);
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(milliseconds(50));
    cancel = true;
  });
  const auto started = std::chrono::steady_clock::now();
  const auto result = api_client().stream(
      site.url("/file"), [](const Head&) { return true; }, [](std::string_view) { return true; }, {}, &cancel);
  const auto took = std::chrono::steady_clock::now() - started;
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().cancelled);
  EXPECT_LT(took, milliseconds(5'000));  // the stall alone would last until the site stops
}

TEST(HttpClient, AnExceptionFromACallbackEndsTheRequestAndLeavesTheCall) {
  FakeSite site;
  site.on("/file", Answer::ok("body"));
  const Client client = api_client();
  const auto throwing = [](std::string_view) -> bool { throw std::runtime_error("disk full"); };
  EXPECT_THROW(client.stream(site.url("/file"), [](const Head&) { return true; }, throwing), std::runtime_error);
}

TEST(HttpClient, RequestsOneAfterAnotherReuseTheConnection) {
  FakeSite site;
  site.on("/a", Answer::redirect(302, "/b"));
  site.on("/b", Answer::ok("b"));
  const Client client = api_client();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.get(site.url("/a")));
  EXPECT_EQ(site.request_count(), 6u);
  EXPECT_EQ(site.connection_count(), 1);
}

TEST(HttpClient, ConcurrentRequestsShareOneClient) {
  constexpr int requests = 8;
  FakeSite site;
  // Every answer waits until all requests have arrived (or a while has passed).
  auto arrived = std::make_shared<std::latch>(requests);
  site.on("/together", [arrived](const test::Request&) {
    arrived->count_down();
    for (int i = 0; i < 500 && !arrived->try_wait(); ++i) std::this_thread::sleep_for(milliseconds(10));
    return Answer::ok("ok");
  });
  const Client client = api_client();
  std::vector<std::thread> threads;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < requests; ++i) {
    threads.emplace_back([&] {
      const auto response = client.get(site.url("/together"));
      if (response && response->body == "ok") ++succeeded;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(succeeded, requests);
  EXPECT_EQ(site.peak_connections(), requests);
}

}  // namespace
}  // namespace tidewell::http
