/*
 * Turns curl result codes into the client's failure flags, and failure kinds into the client's
 * fixed texts.
 */
#include "platform/http_failure.hpp"

#include <cerrno>

namespace tidewell::http {
namespace {

// Codes that mean the connection to the server (or its proxy) could not be
// established or secured.
bool is_connection_failure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PROXY:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Failure::text() const {
  switch (kind) {
    case Kind::builder:
      return "builder error";
    case Kind::send:
      return "error sending request for url (" + url + ")";
    case Kind::redirect:
      return "error following redirect for url (" + url + ")";
    case Kind::body:
      return "error decoding response body";
    case Kind::body_stream:
      return "error reading response body for url (" + url + ")";
  }
  // Reached only for a kind value outside the enumerators.
  return "builder error";
}

// connect_failed needs both a connection-level code and no finished connection. A CURLE_RECV_ERROR
// after the TLS handshake completed gives false; the same code during the handshake gives true. A
// time-out is recognised either from curl's own code or from the recorded errno.
Cause cause_of(CURLcode code, long os_error, bool connected) {
  Cause cause;
  cause.timed_out = code == CURLE_OPERATION_TIMEDOUT || os_error == ETIMEDOUT;
  cause.connect_failed = !connected && is_connection_failure(code);
  return cause;
}

}  // namespace tidewell::http
