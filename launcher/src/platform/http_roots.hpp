#pragma once
// The trusted roots of an HTTP client: parsed once into a certificate store
// that every TLS connection of the client uses instead of loading roots of
// its own (curl would otherwise parse the whole bundle for each connection,
// and could fall back to the system's store).

#include <curl/curl.h>
#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string_view>

namespace tidewell::http {

using RootStore = std::shared_ptr<X509_STORE>;

// nullopt when the text holds no certificate or one that does not parse.
// Loading the same text again while its store is in use gives that store.
std::optional<RootStore> load_roots(std::string_view pem);

// Makes the transfer trust exactly the roots in the store, which must
// outlive the handle.
void trust_only(CURL* easy, X509_STORE* roots);

}  // namespace tidewell::http
