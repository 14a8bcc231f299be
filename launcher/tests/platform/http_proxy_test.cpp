/*
 * Tests how the client picks a proxy from the process environment. The fixture clears all eight
 * proxy variables before each test and puts back only those that were set, so each test starts
 * from an empty proxy environment. FakeSite instances play the proxy or the destination and record
 * the requests they get. A host that never resolves proves by success alone that a proxy carried
 * the request. ProxySettings::proxy_for is also checked directly.
 */
#include "platform/http_proxy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/http_client.hpp"
#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"

namespace tidewell::http {
namespace {

using test::Answer;
using test::FakeSite;

// A host name that never resolves: reaching it at all proves the proxy was used.
constexpr const char* unreachable = "http://site.invalid/api/realms";

class HttpProxy : public testing::Test {
 protected:
  // Both spellings of each variable are listed because either one may be set, and the tests rely
  // on none being left over.
  static constexpr const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                          "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
  void SetUp() override {
    for (const char* name : names) {
      // Only variables that were set are saved, so a variable that was absent stays absent after
      // TearDown.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    // Everything is unset first, so a variable set by the test but absent before is removed, then
    // the saved values are written back.
    for (const char* name : names) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }

  // A new client is built on each call, after the test has set its variables; it uses the API
  // settings with the embedded roots.
  static Client client() {
    auto built = Client::build(api_client_settings(platform::embedded_roots_pem()));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(built);
    return *built;
  }

  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(HttpProxy, UpperCaseHttpProxyIsUsed) {
  FakeSite proxy;
  proxy.on("/api/realms", Answer::ok("[]"));
  ::setenv("HTTP_PROXY", proxy.url("").c_str(), 1);
  const auto response = client().get(unreachable);
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->body, "[]");
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Through a proxy the request target is the whole absolute URL, and the Host header names the
  // destination rather than the proxy.
  EXPECT_EQ(requests[0].target, unreachable);
  EXPECT_EQ(requests[0].header("Host"), "site.invalid");
  EXPECT_EQ(requests[0].header("User-Agent"), "tidewell-launcher/0.2.1");
}

// The lower-case http_proxy is preferred over HTTP_PROXY; with both removed, ALL_PROXY catches the
// same request.
TEST_F(HttpProxy, LowerCaseWinsAndAllProxyIsTheFallback) {
  FakeSite lower, upper, all;
  ::setenv("http_proxy", lower.url("").c_str(), 1);
  ::setenv("HTTP_PROXY", upper.url("").c_str(), 1);
  ASSERT_TRUE(client().get(unreachable));
  EXPECT_EQ(lower.request_count(), 1u);
  EXPECT_EQ(upper.request_count(), 0u);

  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::setenv("ALL_PROXY", all.url("").c_str(), 1);
  ASSERT_TRUE(client().get(unreachable));
  EXPECT_EQ(all.request_count(), 1u);
}

TEST_F(HttpProxy, NoProxyHostsAreReachedDirectly) {
  FakeSite proxy, site;
  site.on("/x", Answer::ok("direct"));
  ::setenv("HTTP_PROXY", proxy.url("").c_str(), 1);
  ::setenv("NO_PROXY", "127.0.0.1", 1);
  const auto response = client().get(site.url("/x"));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "direct");
  EXPECT_EQ(proxy.request_count(), 0u);
  ASSERT_EQ(site.request_count(), 1u);
  // A direct request carries only the path as target, unlike the absolute URL a proxy receives.
  EXPECT_EQ(site.requests()[0].target, "/x");
}

TEST_F(HttpProxy, AnUnreachableProxyIsAConnectionFailure) {
  ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
  const auto response = client().get(unreachable);
  ASSERT_FALSE(response);
  EXPECT_TRUE(response.error().connect_failed);
  // The message names the URL that was asked for, not the proxy.
  EXPECT_EQ(response.error().text(), std::string("error sending request for url (") + unreachable + ")");
}

// The constructor's first three fields are the http, https and fallback proxies; proxy_for gives
// an empty string when none applies and uses the fallback only when the scheme's own entry is
// unset.
TEST(ProxySettings, EachSchemeHasItsOwnProxyWithAllAsFallback) {
  const ProxySettings none;
  EXPECT_EQ(none.proxy_for("http"), "");
  const ProxySettings all{std::nullopt, std::nullopt, "http://all:1", std::nullopt};
  EXPECT_EQ(all.proxy_for("http"), "http://all:1");
  EXPECT_EQ(all.proxy_for("https"), "http://all:1");
  const ProxySettings own{"http://plain:1", "http://secure:1", "http://all:1", std::nullopt};
  EXPECT_EQ(own.proxy_for("http"), "http://plain:1");
  EXPECT_EQ(own.proxy_for("https"), "http://secure:1");
}

}  // namespace
}  // namespace tidewell::http
