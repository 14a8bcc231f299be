/*
 * Parses a PEM bundle into an OpenSSL certificate store and caches the last one by its text. The
 * store is plugged into each curl handle through the SSL context callback, so curl loads no other
 * roots.
 */
#include "platform/http_roots.hpp"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>

namespace tidewell::http {
namespace {

CURLcode install_roots(CURL*, void* ssl_context, void* roots) {
  // set1 takes its own reference to the store, so each SSL context keeps the store alive on its
  // own.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_context), static_cast<X509_STORE*>(roots));
  return CURLE_OK;
}

std::optional<RootStore> parse_roots(std::string_view pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return std::nullopt;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (infos == nullptr) return std::nullopt;

  RootStore store(X509_STORE_new(), X509_STORE_free);
  int certificates = 0;
  // Entries without a certificate, such as keys or revocation lists, are skipped. A single
  // certificate that the store refuses discards the whole store.
  for (int i = 0; store && i < sk_X509_INFO_num(infos); ++i) {
    X509* certificate = sk_X509_INFO_value(infos, i)->x509;
    if (certificate == nullptr) continue;
    if (X509_STORE_add_cert(store.get(), certificate) != 1) store.reset();
    ++certificates;
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  if (!store || certificates == 0) return std::nullopt;
  return store;
}

}  // namespace

std::optional<RootStore> load_roots(std::string_view pem) {
  // Parsing a full bundle takes tens of milliseconds, so clients built from
  // the same roots share one store.
  static std::mutex mutex;
  static std::string last_pem;
  static std::weak_ptr<X509_STORE> last_store;
  std::lock_guard lock(mutex);
  // Only the last text is cached, and only as a weak reference. The store is therefore parsed
  // again once every client holding it is gone, or when a different text was loaded in between.
  if (pem == last_pem) {
    if (RootStore store = last_store.lock()) return store;
  }
  auto store = parse_roots(pem);
  if (store) {
    last_pem = pem;
    last_store = *store;
  }
  return store;
}

void trust_only(CURL* easy, X509_STORE* roots) {
  // No bundle file and no certificate folder: the store replaces both.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, install_roots);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, roots);
}

}  // namespace tidewell::http
