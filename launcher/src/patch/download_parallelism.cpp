/*
 * Reads the download count from an environment variable. An absent or malformed value falls back
 * to the default, and any other value is clamped into range.
 */
#include "patch/download_parallelism.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/env.hpp"
#include "platform/text.hpp"

namespace tidewell {

std::size_t download_parallelism_from(std::optional<std::string_view> value) {
  if (!value) return default_download_parallelism;
  std::string_view digits = text::trim(*value);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Checking the digits first turns away text that from_chars would partly accept, so "12ab" gives
  // 16, not 12.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return default_download_parallelism;

  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A number beyond 64 bits fails here and gives 16. Below, "0" gives 1 and "100" gives 32.
  if (error != std::errc{} || end != digits.data() + digits.size()) return default_download_parallelism;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(number, 1, max_download_parallelism));
}

std::size_t download_parallelism() {
  const env::Variable variable = env::read(downloads_variable);
  if (!variable.present()) return download_parallelism_from(std::nullopt);
  return download_parallelism_from(variable.value);
}

}  // namespace tidewell
