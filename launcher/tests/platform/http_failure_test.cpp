/*
 * Checks three pieces of the HTTP layer with table-driven loops. It checks the message each
 * Failure kind produces, and how a curl result code, the OS error and whether a connection was
 * made are sorted into time-out and connection-failure flags. It also checks the fixed settings of
 * the launcher's API and download clients.
 */
#include "platform/http_failure.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/http_settings.hpp"

namespace tidewell::http {
namespace {

// The url is set for every row, but only the send, redirect and body_stream texts append it in
// parentheses; builder and body texts never mention it.
TEST(HttpFailure, TextsAreTheClientsOwn) {
  struct Case {
    Failure::Kind kind;
    const char* text;
  };
  for (const Case& c : {Case{Failure::Kind::builder, "builder error"},
                        Case{Failure::Kind::send, "error sending request for url (https://a.com/x)"},
                        Case{Failure::Kind::redirect, "error following redirect for url (https://a.com/x)"},
                        Case{Failure::Kind::body, "error decoding response body"},
                        Case{Failure::Kind::body_stream, "error reading response body for url (https://a.com/x)"}}) {
    Failure failure;
    failure.kind = c.kind;
    failure.url = "https://a.com/x";
    EXPECT_EQ(failure.text(), c.text);
  }
}

// The same curl code can land on either side: CURLE_OPERATION_TIMEDOUT is a connection failure
// only while connected is false, and CURLE_COULDNT_CONNECT is a time-out only when the OS error is
// ETIMEDOUT.
TEST(HttpFailure, CurlResultsAreSortedIntoTimeOutsAndConnectionFailures) {
  struct Case {
    CURLcode code;
    long os_error;
    bool connected;
    bool timed_out;
    bool connect_failed;
  };
  for (const Case& c : {
           Case{CURLE_OPERATION_TIMEDOUT, 0, false, true, true},  // connect time-out: both
           Case{CURLE_OPERATION_TIMEDOUT, 0, true, true, false},
           Case{CURLE_COULDNT_CONNECT, ETIMEDOUT, false, true, true},  // the system gave up
           Case{CURLE_COULDNT_CONNECT, ECONNREFUSED, false, false, true},
           Case{CURLE_COULDNT_RESOLVE_HOST, 0, false, false, true},
           Case{CURLE_COULDNT_RESOLVE_PROXY, 0, false, false, true},
           Case{CURLE_PEER_FAILED_VERIFICATION, 0, false, false, true},
           Case{CURLE_SSL_CONNECT_ERROR, 0, false, false, true},
           Case{CURLE_RECV_ERROR, 0, true, false, false},
           Case{CURLE_GOT_NOTHING, 0, true, false, false},
           Case{CURLE_PARTIAL_FILE, 0, true, false, false},
       }) {
    // The second argument is the OS-level error that curl reports alongside the code, and the
    // third says whether a connection was already made when the transfer failed.
    const Cause cause = cause_of(c.code, c.os_error, c.connected);
    // The curl message for the code labels which row failed, since the loop has no other trace.
    EXPECT_EQ(cause.timed_out, c.timed_out) << curl_easy_strerror(c.code);
    EXPECT_EQ(cause.connect_failed, c.connect_failed) << curl_easy_strerror(c.code);
  }
}

// The API client caps each request at 10 s overall and has a zero read time-out. The download
// client has a zero overall time-out and instead limits each gap to 30 s. Both follow at most 10
// redirects.
TEST(HttpSettings, TheLaunchersTwoClients) {
  using std::chrono::seconds;
  const ClientSettings api = api_client_settings("roots");
  EXPECT_EQ(api.user_agent, "tidewell-launcher/0.2.1");
  EXPECT_EQ(api.timeouts.connect, seconds(5));
  EXPECT_EQ(api.timeouts.total, seconds(10));
  EXPECT_EQ(api.timeouts.read.count(), 0);
  EXPECT_EQ(api.max_redirects, 10);
  EXPECT_EQ(api.roots_pem, "roots");

  const ClientSettings download = download_client_settings("roots");
  EXPECT_EQ(download.user_agent, "tidewell-launcher/0.2.1");
  EXPECT_EQ(download.timeouts.connect, seconds(10));
  EXPECT_EQ(download.timeouts.total.count(), 0);
  EXPECT_EQ(download.timeouts.read, seconds(30));
  EXPECT_EQ(download.max_redirects, 10);
}

}  // namespace
}  // namespace tidewell::http
