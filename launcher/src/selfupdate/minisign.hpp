#pragma once
// Verification of minisign signatures (Ed25519; the pre-hashed kind over a
// BLAKE2b-512 digest of the data, and the older kind over the data itself).

#include <expected>
#include <string>
#include <string_view>

namespace tidewell::minisign {

// `public_key` and `signature` are Base64 texts of a minisign public-key
// file and of a minisign signature file. Verifies the signature over `data`
// and the signature of its trusted comment; the error says which part could
// not be decoded or did not verify.
std::expected<void, std::string> verify(std::string_view public_key, std::string_view signature, std::string_view data);

}  // namespace tidewell::minisign
