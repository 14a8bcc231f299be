/*
 * Checks a minisign signature with libsodium. verify decodes both inputs, each the Base64 text of
 * a whole minisign file, and reads the key and signature lines from them. It requires matching key
 * IDs, then verifies the Ed25519 signature over the data, or over its BLAKE2b digest for the
 * pre-hashed kind. Last it verifies the global signature over the signature plus the trusted
 * comment. Each stage has its own error text, so the first failing stage is the one reported.
 */
#include "selfupdate/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tidewell::minisign {
namespace {

constexpr std::size_t key_id_size = 8;
constexpr std::string_view trusted_prefix = "trusted comment: ";

struct PublicKey {
  std::array<unsigned char, key_id_size> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, key_id_size> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  // Base64 decodes to at most three bytes per four characters, and the extra three cover a final
  // group without padding. For example, 10 characters get room for 9 bytes and decode to at most
  // 7.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, so decoding stops at the first non-Base64 character. Requiring the
  // end pointer at the text's end rejects any trailing input, a newline included.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

// The file's lines without their line endings ("\n" or "\r\n").
std::vector<std::string_view> lines(std::string_view text) {
  // A final newline adds no empty line, while blank lines inside are kept: "a\r\n\nb\n" gives a,
  // an empty line and b.
  std::vector<std::string_view> result;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    result.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return result;
}

std::optional<std::string> decoded_file(std::string_view base64_text) {
  const auto bytes = base64(base64_text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::expected<PublicKey, std::string> read_public_key(std::string_view text) {
  const std::string failure = "the update public key could not be decoded";
  const auto file = decoded_file(text);
  if (!file) return std::unexpected(failure);
  const auto file_lines = lines(*file);
  // Line one is the untrusted comment and is ignored; line two carries the key.
  if (file_lines.size() < 2) return std::unexpected(failure);
  const auto bytes = base64(file_lines[1]);
  // The key line must decode to the marker "Ed", an 8-byte key ID and the Ed25519 public key.
  if (!bytes || bytes->size() != 2 + key_id_size + crypto_sign_PUBLICKEYBYTES || (*bytes)[0] != 'E' ||
      (*bytes)[1] != 'd')
    return std::unexpected(failure);
  PublicKey key;
  std::copy_n(bytes->begin() + 2, key_id_size, key.key_id.begin());
  std::copy_n(bytes->begin() + 2 + key_id_size, crypto_sign_PUBLICKEYBYTES, key.key.begin());
  return key;
}

std::expected<Signature, std::string> read_signature(std::string_view text) {
  const std::string failure = "the update signature could not be decoded";
  const auto file = decoded_file(text);
  if (!file) return std::unexpected(failure);
  const auto file_lines = lines(*file);
  // A signature file needs four lines: the untrusted comment, the signature, the trusted comment
  // with its prefix, and the global signature.
  if (file_lines.size() < 4 || !file_lines[2].starts_with(trusted_prefix)) return std::unexpected(failure);

  const auto bytes = base64(file_lines[1]);
  if (!bytes || bytes->size() != 2 + key_id_size + crypto_sign_BYTES || (*bytes)[0] != 'E')
    return std::unexpected(failure);
  Signature signature;
  // The second marker byte picks the kind: D for pre-hashed, d for a signature over the raw data.
  // Any other byte is rejected.
  if ((*bytes)[1] == 'D')
    signature.prehashed = true;
  else if ((*bytes)[1] != 'd')
    return std::unexpected(failure);
  std::copy_n(bytes->begin() + 2, key_id_size, signature.key_id.begin());
  std::copy_n(bytes->begin() + 2 + key_id_size, crypto_sign_BYTES, signature.signature.begin());

  // The comment is kept without its prefix, because that stripped text is what the global
  // signature covers.
  signature.trusted_comment = file_lines[2].substr(trusted_prefix.size());
  const auto global = base64(file_lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return std::unexpected(failure);
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

bool verify_detached(const std::array<unsigned char, crypto_sign_BYTES>& signature, const unsigned char* data,
                     std::size_t size, const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), data, size, key.key.data()) == 0;
}

}  // namespace

std::expected<void, std::string> verify(std::string_view public_key, std::string_view signature_text,
                                        std::string_view data) {
  // sodium_init returns 1 when libsodium is already initialised, so only a negative result is a
  // failure; it runs on every call.
  if (sodium_init() < 0) return std::unexpected("the signature library could not start");
  const auto key = read_public_key(public_key);
  if (!key) return std::unexpected(key.error());
  const auto signature = read_signature(signature_text);
  if (!signature) return std::unexpected(signature.error());

  // Key IDs are compared before any cryptography, so a package signed with another key gets its
  // own message.
  if (signature->key_id != key->key_id) return std::unexpected("the update was signed with another key");

  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool valid = false;
  if (signature->prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    // The pre-hashed kind signs an unkeyed BLAKE2b digest of crypto_generichash_BYTES_MAX bytes.
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    valid = verify_detached(signature->signature, digest.data(), digest.size(), *key);
  } else {
    valid = verify_detached(signature->signature, bytes, data.size(), *key);
  }
  if (!valid) return std::unexpected("the update signature does not match the package");

  // The trusted comment is signed together with the signature itself.
  std::vector<unsigned char> global(signature->signature.begin(), signature->signature.end());
  global.insert(global.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
  // This check runs only once the data has verified, so a tampered package is reported as a
  // mismatch even when its comment is also wrong.
  if (!verify_detached(signature->global_signature, global.data(), global.size(), *key))
    return std::unexpected("the update signature's trusted comment does not verify");
  return {};
}

}  // namespace tidewell::minisign
