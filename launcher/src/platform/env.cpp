#include "platform/env.hpp"

#include <cstdlib>

#include "platform/text.hpp"

namespace tidewell::env {

Variable read(const char* name) {
  const char* raw = std::getenv(name);
  if (raw == nullptr) return {};
  std::string value(raw);
  if (!text::is_valid_utf8(value)) return {Variable::State::not_unicode, {}};
  return {Variable::State::present, std::move(value)};
}

}  // namespace tidewell::env
