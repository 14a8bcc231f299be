/*
 * Hashes a file with OpenSSL's SHA-256, reading it in sha256_read_size chunks, and returns
 * lowercase hex. An optional callback hears each chunk's byte count; the progress variant forwards
 * those counts as verify bytes for one manifest file.
 */
#include "install/sha256_file.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file_io.hpp"

namespace tidewell {
namespace {

struct DigestContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

void hex_lower(std::span<const unsigned char> bytes, std::string& text) {
  static constexpr char digits[] = "0123456789abcdef";
  for (const unsigned char byte : bytes) {
    // The high nibble comes first: byte 0x3c gives "3c".
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
}

std::expected<std::string, IoError> sha256_file(const std::filesystem::path& path,
                                                const std::function<void(std::uint64_t)>& on_read) {
  const auto file = open_file(path, O_RDONLY);
  if (!file) return std::unexpected(file.error());
  ::posix_fadvise(file->get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
  // A failure to allocate or set up the context is reported as out of memory.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected(IoError::from_errno(ENOMEM));

  const auto buffer = std::make_unique<unsigned char[]>(sha256_read_size);
  for (;;) {
    const ssize_t n = ::read(file->get(), buffer.get(), sha256_read_size);
    // An interrupted read is retried; any other read error abandons the hash.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last());
    if (n == 0) break;
    EVP_DigestUpdate(context.get(), buffer.get(), static_cast<std::size_t>(n));
    // The callback runs after each chunk is hashed, so its counts add up to the bytes hashed.
    if (on_read) on_read(static_cast<std::uint64_t>(n));
  }

  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // For SHA-256 the length is 32, which gives 64 hex characters.
  EVP_DigestFinal_ex(context.get(), digest, &length);
  std::string text;
  text.reserve(2 * length);
  hex_lower({digest, length}, text);
  return text;
}

std::expected<std::string, IoError> sha256_file_with_progress(const std::filesystem::path& path,
                                                              ProgressReporter& reporter, const ManifestFile& planned) {
  return sha256_file(path, [&](std::uint64_t n) { reporter.add_verify_bytes(planned.path, planned.size, n); });
}

}  // namespace tidewell
