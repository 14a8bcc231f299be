/*
 * Tests certificate checking against a FakeSite serving with a test identity that is made once per
 * suite and signed by its own CA. The client is built with only the roots PEM it is given. The
 * tests check that the embedded roots reject the test site and that the test CA lets it through.
 * They also check that a redirect from https to plain http is refused both by default and under a
 * custom accept_redirect.
 */
#include <gtest/gtest.h>

#include "platform/http_client.hpp"
#include "platform/root_certificates.hpp"
#include "support/fake_site.hpp"

namespace tidewell::http {
namespace {

using test::Answer;
using test::FakeSite;

class HttpTls : public testing::Test {
 protected:
  // The identity is made once for the whole suite and kept on the heap behind a static pointer, so
  // every test shares the same CA and server certificate.
  static void SetUpTestSuite() { identity_ = new test::TlsIdentity(test::make_test_identity()); }
  static void TearDownTestSuite() { delete identity_; }

  static Client client_trusting(std::string_view roots) {
    auto client = Client::build(download_client_settings(roots));
    EXPECT_TRUE(client);
    return *client;
  }

  static test::TlsIdentity* identity_;
};

test::TlsIdentity* HttpTls::identity_ = nullptr;

TEST_F(HttpTls, ASiteOutsideTheEmbeddedRootsCannotBeReached) {
  FakeSite site(*identity_);
  site.on("/file", Answer::ok("secret"));
  const auto response = client_trusting(platform::embedded_roots_pem()).get(site.url("/file"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, Failure::Kind::send);
  EXPECT_TRUE(response.error().connect_failed);
  EXPECT_FALSE(response.error().timed_out);
  EXPECT_EQ(response.error().text(), "error sending request for url (" + site.url("/file") + ")");
  // Zero recorded requests show the handshake failed before any HTTP request was sent.
  EXPECT_EQ(site.request_count(), 0u);
}

TEST_F(HttpTls, ASiteSignedByTheGivenRootsIsReached) {
  FakeSite site(*identity_);
  site.on("/file", Answer::ok("payload"));
  const auto response = client_trusting(identity_->ca_pem).get(site.url("/file"));
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->body, "payload");
  const auto requests = site.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The request reached the site over TLS as HTTP/1.1.
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
}

TEST_F(HttpTls, AnHttpsSiteCannotRedirectToPlainHttp) {
  FakeSite plain;
  plain.on("/file", Answer::ok("downgraded"));
  FakeSite site(*identity_);
  site.on("/file", Answer::redirect(302, plain.url("/file")));

  // Without a check of its own the client refuses the downgrade; with the
  // launcher's check (http only for loopback hosts in dev mode) the check decides.
  ClientSettings checked = download_client_settings(identity_->ca_pem);
  // This check admits only https hops, so the http redirect target is refused by the check itself.
  checked.accept_redirect = [](const url::Url& hop) { return hop.scheme() == "https"; };
  // The default settings and the checked ones must both end in a redirect failure that names the
  // original https URL.
  for (const ClientSettings& settings : {download_client_settings(identity_->ca_pem), checked}) {
    const auto response = Client::build(settings)->get(site.url("/file"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, Failure::Kind::redirect);
    EXPECT_EQ(response.error().text(), "error following redirect for url (" + site.url("/file") + ")");
  }
  // The plain site is never contacted, so neither refusal happened after following the hop.
  EXPECT_EQ(plain.request_count(), 0u);
}

}  // namespace
}  // namespace tidewell::http
