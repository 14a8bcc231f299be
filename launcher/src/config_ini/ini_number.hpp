#pragma once
// Unsigned numbers as config.ini writes them by hand: trimmed, an optional
// single "+", then one or more ASCII digits (leading zeros allowed) that fit
// the type.

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/text.hpp"

namespace tidewell::config_ini {

template <class Unsigned>
std::optional<Unsigned> read_unsigned(std::string_view value) {
  auto digits = text::trim(value);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  Unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

}  // namespace tidewell::config_ini
