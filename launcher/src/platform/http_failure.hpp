#pragma once
// A failed HTTP request as the client reports it: one of the client's own
// failure texts, plus what the failure was at heart (a time-out, no
// connection), so that callers can choose their own wording.

#include <curl/curl.h>

#include <string>

namespace tidewell::http {

struct Failure {
  enum class Kind {
    builder,      // the client or the request could not be built
    send,         // no answer: not sent, no connection, or the head did not arrive
    redirect,     // a redirect hop was refused, or there were too many in a row
    body,         // a body read whole could not be read completely
    body_stream,  // a streamed body broke off while its pieces arrived
  };

  Kind kind = Kind::send;
  bool timed_out = false;       // one of the client's time-outs or the system's, anywhere on the way
  bool connect_failed = false;  // no connection: name resolution, refused or broken connect, TLS handshake
  bool cancelled = false;       // the caller's cancel flag ended it
  std::string url;              // the URL being requested, without credentials; empty for builder and body

  // "builder error", "error sending request for url ({url})", "error following
  // redirect for url ({url})", "error decoding response body" or "error reading
  // response body for url ({url})".
  std::string text() const;
};

// What a curl result says about the failure; `connected` tells whether the
// connection (TLS included) had been established; `os_error` is the errno
// curl recorded, if any.
struct Cause {
  bool timed_out = false;
  bool connect_failed = false;
};
Cause cause_of(CURLcode code, long os_error, bool connected);

}  // namespace tidewell::http
