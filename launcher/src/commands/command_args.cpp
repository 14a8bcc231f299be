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

CommandArgs CommandArgs::parse(std::string_view args_json) {
  CommandArgs args;
  auto parsed = nlohmann::json::parse(args_json, nullptr, false);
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
