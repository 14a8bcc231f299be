/*
 * Tests the site reads (news, patch notes, realms) against a fake site. It covers the limit
 * clamping on the request path, the decoding of list bodies, the request headers, and the wording
 * of each kind of failure: a status, a body that cannot be decoded, a time-out and no connection.
 */
#include "api/site_reads.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"

namespace tidewell {
namespace {

using std::chrono::milliseconds;
using test::Answer;
using test::FakeSite;

// The one text every body that cannot be decoded or is cut short maps to.
const std::string unreadable = "unreadable response: error decoding response body";

// Ten seconds by default; the stall tests pass 300 ms so they end quickly.
http::Client api_client(milliseconds total = milliseconds(10000)) {
  auto settings = http::api_client_settings(platform::embedded_roots_pem());
  settings.timeouts.total = total;
  return http::Client::build(std::move(settings)).value();
}

// Dev mode lets the fake site's plain-http loopback address pass; the path lets a test give a base
// with a path.
SiteConfig site_of(const FakeSite& site, std::string_view path = "/") {
  return {source::check(site.url(path), true).value(), true};
}

// Builds `count` stories with ids 0 to count-1 and slugs "s0", "s1" and so on.
std::string news_json(int count) {
  std::string body = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) body += ",";
    body += R"({"id":)" + std::to_string(i) + R"(,"slug":"s)" + std::to_string(i) + R"(","title":"T"})";
  }
  return body + "]";
}

// A loopback port with nothing listening on it.
std::uint16_t closed_port() {
  // The zeroed port asks the kernel for a free one, getsockname reads it back, and the socket is
  // closed without listen, so nothing answers on that port.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The limit is clamped to 1–20 before it goes into the query: 0 → 1, 21 → 20, and the largest
// uint32 → 20 as well.
TEST(SiteReads, NewsLimitIsClampedOnTheRequestPath) {
  FakeSite site;
  site.on("/api/news", Answer::ok("[]"));
  const auto client = api_client();
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "/api/news?limit=1"},   {1, "/api/news?limit=1"},   {6, "/api/news?limit=6"},
      {20, "/api/news?limit=20"}, {21, "/api/news?limit=20"}, {4294967295u, "/api/news?limit=20"},
  };
  for (const auto& [limit, path] : cases) {
    ASSERT_TRUE(fetch_news(client, site_of(site), limit).has_value()) << limit;
    EXPECT_EQ(site.requests().back().target, path) << limit;
  }
}

// Patch notes clamp to 1–10 instead.
TEST(SiteReads, PatchNoteLimitIsClampedOnTheRequestPath) {
  FakeSite site;
  site.on("/api/launcher/patch-notes", Answer::ok("[]"));
  const auto client = api_client();
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "/api/launcher/patch-notes?limit=1"},
      {1, "/api/launcher/patch-notes?limit=1"},
      {10, "/api/launcher/patch-notes?limit=10"},
      {11, "/api/launcher/patch-notes?limit=10"},
  };
  for (const auto& [limit, path] : cases) {
    ASSERT_TRUE(fetch_patch_notes(client, site_of(site), limit).has_value()) << limit;
    EXPECT_EQ(site.requests().back().target, path) << limit;
  }
}

// The limit only goes into the request; all 25 stories the site sends come back, in order.
TEST(SiteReads, EveryStoryTheSiteSendsIsPassedOn) {
  FakeSite site;
  site.on("/api/news", Answer::ok(news_json(25)));
  const auto news = fetch_news(api_client(), site_of(site), 6);
  ASSERT_TRUE(news.has_value()) << news.error();
  ASSERT_EQ(news->size(), 25u);
  EXPECT_EQ(news->front().slug, "s0");
  EXPECT_EQ(news->back().slug, "s24");
}

TEST(SiteReads, RealmsFromTheSiteRootWithOnlyTheClientsHeaders) {
  FakeSite site;
  // A realm may come as a positional array [id, name, tagline, host, port] or as an object; fields
  // it lacks come out as null.
  site.on("/api/realms",
          Answer::ok(R"([[1,"A",null,"h",7000],{"id":2,"name":"B","host":"g","port":7001,"onlineCount":5}])"));
  // The base's path and query are ignored; the list is read from /api/realms at the site root.
  const auto realms = fetch_realms(api_client(), site_of(site, "/base/path/?q=1"));
  ASSERT_TRUE(realms.has_value()) << realms.error();
  EXPECT_EQ(to_json(*realms).dump(),
            R"([{"id":1,"name":"A","tagline":null,"host":"h","port":7000,"status":null,"onlineCount":null},)"
            R"({"id":2,"name":"B","tagline":null,"host":"g","port":7001,"status":null,"onlineCount":5}])");
  const auto request = site.requests().back();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/api/realms");
  EXPECT_EQ(request.header("Accept"), "*/*");
  EXPECT_EQ(request.header("User-Agent"), "tidewell-launcher/" TIDEWELL_VERSION);
}

TEST(SiteReads, AnswersThatFail) {
  // drop_after makes the fake site close the connection before the body is complete, once with the
  // default framing and once chunked.
  const auto truncated = [] {
    Answer answer = Answer::ok(news_json(3));
    answer.drop_after = 20;
    return answer;
  };
  const auto closed_early = [] {
    Answer answer = Answer::ok(news_json(3));
    answer.framing = Answer::Framing::chunked;
    answer.drop_after = 20;
    return answer;
  };
  const struct {
    const char* name;
    Answer answer;
    std::string expected;
  } cases[] = {
      {"404", Answer::status_only(404), "the server answered 404"},
      {"304", Answer::status_only(304), "the server answered 304"},
      {"500 with a list",
       [] {
         Answer a = Answer::ok("[]");
         a.status = 500;
         return a;
       }(),
       "the server answered 500"},
      {"204 empty", Answer::status_only(204), unreadable},
      {"list wrapped in an object", Answer::ok(R"({"items":[]})"), unreadable},
      {"story without a title", Answer::ok(R"([{"id":1,"slug":"s"}])"), unreadable},
      {"not json", Answer::ok("<html>"), unreadable},
      {"trailing text", Answer::ok("[] []"), unreadable},
      {"byte order mark", Answer::ok("\xEF\xBB\xBF[]"), unreadable},
      {"cut off by a closed connection", truncated(), unreadable},
      {"chunked body cut off", closed_early(), unreadable},
  };
  const auto client = api_client();
  for (const auto& c : cases) {
    // A fresh site for each case, so no answer carries over.
    FakeSite site;
    site.on("/api/news", c.answer);
    EXPECT_EQ(fetch_news(client, site_of(site), 6), std::unexpected(c.expected)) << c.name;
  }
}

TEST(SiteReads, EmptyListIsAnAnswer) {
  FakeSite site;
  // Whitespace around the array is accepted, and an empty list is a valid answer.
  site.on("/api/realms", Answer::ok(" [ ] \n"));
  EXPECT_EQ(fetch_realms(api_client(), site_of(site)), SiteList<Realm>{});
}

TEST(SiteReads, StallBeforeTheHeadIsATimeOut) {
  FakeSite site;
  Answer stall;
  stall.stall = true;
  site.on("/api/realms", stall);
  EXPECT_EQ(fetch_realms(api_client(milliseconds(300)), site_of(site)),
            std::unexpected<std::string>("the server did not answer in time"));
}

TEST(SiteReads, StallInTheBodyIsAnUnreadableResponse) {
  FakeSite site;
  Answer answer = Answer::ok(news_json(3));
  answer.stall_after = 10;
  site.on("/api/realms", answer);
  EXPECT_EQ(fetch_realms(api_client(milliseconds(300)), site_of(site)), std::unexpected(unreadable));
}

TEST(SiteReads, NothingListeningIsUnreachable) {
  // Nothing listens on this port, so the connection fails and reads as unreachable.
  const auto port = closed_port();
  const SiteConfig site{source::check("http://127.0.0.1:" + std::to_string(port) + "/", true).value(), true};
  EXPECT_EQ(fetch_realms(api_client(), site), std::unexpected<std::string>("could not reach the server"));
}

// get_realm_list reads any given URL, and the list keeps both entries with the same id.
TEST(SiteReads, RealmListReadFromAGivenUrl) {
  FakeSite site;
  site.on("/elsewhere",
          Answer::ok(R"([{"id":1,"name":"A","host":"h","port":1},{"id":1,"name":"B","host":"g","port":2}])"));
  const auto realms = get_realm_list(api_client(), url::parse(site.url("/elsewhere")).value());
  ASSERT_TRUE(realms.has_value());
  EXPECT_EQ(realms->size(), 2u);
}

}  // namespace
}  // namespace tidewell
