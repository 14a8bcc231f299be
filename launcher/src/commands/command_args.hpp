#pragma once
// The arguments the page sends with a command: one JSON object whose keys
// are converted, one at a time, to the types the command's body takes.
// Keys a command does not ask for are ignored.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json_read.hpp"

namespace tidewell {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// "command {command} missing required key {key}"
std::string missing_key_text(std::string_view command, std::string_view key);

class CommandArgs {
 public:
  // Text that is not a JSON object carries no keys.
  static CommandArgs parse(std::string_view args_json);

  // The key's value read strictly as a T. A missing key, a value of another
  // JSON type or out of T's range is a failure: the rejection text the page
  // receives, naming the key and the command.
  template <class T>
  std::expected<T, std::string> get(std::string_view command, std::string_view key) const {
    const auto value = value_text(key);
    if (!value) return std::unexpected(invalid_args_text(key, command, missing_key_text(command, key)));
    auto read = json::read<T>(*value);
    if (!read) return std::unexpected(invalid_args_text(key, command, read.error().message));
    return std::move(*read);
  }

 private:
  // The key's value written back as JSON text, or none when it is missing.
  std::optional<std::string> value_text(std::string_view key) const;

  nlohmann::json object_ = nlohmann::json::object();
};

}  // namespace tidewell
