#include "commands/command_args.hpp"

namespace tidewell {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text += command;
  text += " missing required key ";
  text += key;
  return text;
}

namespace {

// Deeper than any argument can be read (the deepest, a settings field, sits
// at depth 2), so cutting what lies below changes no answer; it keeps
// writing a value back from recursing without bound.
constexpr int max_depth = 16;

bool within_depth(int depth, nlohmann::json::parse_event_t, nlohmann::json&) { return depth <= max_depth; }

}  // namespace

CommandArgs CommandArgs::parse(std::string_view args_json) {
  CommandArgs args;
  auto parsed = nlohmann::json::parse(args_json, within_depth, false);
  if (parsed.is_object()) args.object_ = std::move(parsed);
  return args;
}

std::optional<std::string> CommandArgs::value_text(std::string_view key) const {
  const auto found = object_.find(key);
  if (found == object_.end()) return std::nullopt;
  // The parser let only valid UTF-8 in, so writing it back cannot fail.
  return found->dump();
}

}  // namespace tidewell
