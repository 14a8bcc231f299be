#include "support/test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tidewell::test {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;
using Bio = std::unique_ptr<BIO, BioDeleter>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
  // EVP_EC_gen makes an elliptic curve key on the named curve, returning null on failure.
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation failed");
  return key;
}

// The context names issuer and subject, so "hash" and "keyid:always" can compute key identifiers
// from their public keys.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "bad extension");
  require(X509_add_ext(certificate, extension, -1) == 1, "extension not added");
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `common_name`; self-signed when `issuer` is
// null, else signed by the issuer's key.
Certificate make_certificate(EVP_PKEY* key, const char* common_name, long serial, X509* issuer,
                             EVP_PKEY* issuer_key) {
  Certificate certificate(X509_new());
  require(certificate != nullptr, "no memory");
  X509* c = certificate.get();
  X509_set_version(c, X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Valid from an hour ago until a day from now, so a slightly different clock does not find it
  // not yet valid.
  X509_gmtime_adj(X509_getm_notBefore(c), -60 * 60);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 60 * 60);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tidewell tests"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                             0);
  // With no issuer the certificate is its own signer, so its issuer name equals its subject and
  // its own key signs it.
  X509* signer = issuer != nullptr ? issuer : c;
  X509_set_issuer_name(c, X509_get_subject_name(signer));

  // The subject key identifier goes first, so for a self-signed certificate the authority key
  // identifier can be taken from it.
  add_extension(c, signer, NID_subject_key_identifier, "hash");
  add_extension(c, signer, NID_authority_key_identifier, "keyid:always");
  // The authority may only sign certificates and revocation lists; the server certificate may only
  // sign for server authentication and names the IP address 127.0.0.1.
  if (issuer == nullptr) {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(c, signer, NID_key_usage, "critical,digitalSignature");
    add_extension(c, signer, NID_ext_key_usage, "serverAuth");
    add_extension(c, signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  require(X509_sign(c, issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing failed");
  return certificate;
}

// The data pointer belongs to the BIO, so the string is copied out before the BIO is freed.
std::string drain(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string certificate_pem(X509* certificate) {
  Bio bio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_X509(bio.get(), certificate) == 1, "certificate not written");
  return drain(bio.get());
}

std::string key_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  // No cipher is given, so the key PEM is written unencrypted.
  require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key not written");
  return drain(bio.get());
}

}  // namespace

TlsIdentity make_test_identity() {
  const Key ca_key = make_key();
  const Certificate ca = make_certificate(ca_key.get(), "tidewell test authority", 1, nullptr, nullptr);
  const Key server_key = make_key();
  const Certificate server = make_certificate(server_key.get(), "127.0.0.1", 2, ca.get(), ca_key.get());
  // Only the server's key is exported; the authority's key is freed when this returns.
  return {certificate_pem(ca.get()), certificate_pem(server.get()), key_pem(server_key.get())};
}

}  // namespace tidewell::test
