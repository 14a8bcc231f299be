#pragma once
// Certificates for TLS tests, made fresh at run time so that no private key
// is ever stored: a test certificate authority and a server certificate for
// 127.0.0.1 signed by it.

#include <string>

namespace tidewell::test {

struct TlsIdentity {
  std::string ca_pem;           // the authority's certificate: the roots a client must trust
  std::string certificate_pem;  // the server's certificate (subject alternative name IP 127.0.0.1)
  std::string key_pem;          // the server's private key
};

// Makes a new authority and server certificate (P-256 keys, valid for a day).
TlsIdentity make_test_identity();

}  // namespace tidewell::test
