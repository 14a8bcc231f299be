#pragma once
// SHA-256 of a file's content, read 64 KiB at a time, as lower-case hex.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "patch/manifest.hpp"
#include "patch/progress.hpp"
#include "platform/io_error.hpp"

namespace tidewell {

inline constexpr std::size_t sha256_read_size = 65536;

// Appends two lower-case hex digits per byte.
void hex_lower(std::span<const unsigned char> bytes, std::string& text);

// `on_read`, when given, is told the number of bytes of every read that
// returned some (never for the read that finds the end).
std::expected<std::string, IoError> sha256_file(const std::filesystem::path& path,
                                                const std::function<void(std::uint64_t)>& on_read = {});

// Re-verification of an installed file: reports the bytes hashed under the
// manifest path and size of `planned`.
std::expected<std::string, IoError> sha256_file_with_progress(const std::filesystem::path& path,
                                                              ProgressReporter& reporter, const ManifestFile& planned);

}  // namespace tidewell
