#pragma once
// The failure of a game update, its texts, and the rejections apply_update
// builds from it. `path` is always the manifest path exactly as written.

#include <string>
#include <variant>

#include "api/source.hpp"
#include "commands/command_error.hpp"
#include "game/safe_path.hpp"
#include "platform/io_error.hpp"

namespace tidewell {

namespace patch_error {

// The manifest's file list cannot be used as a whole.
struct UpdateList {
  std::string text;
  bool operator==(const UpdateList&) const = default;
};

// A manifest path the install-path gate refused.
struct Refused {
  std::string path;
  PathCheckError error;
  bool operator==(const Refused&) const = default;
};

// A download address that does not parse or fails the source check.
struct RefusedSource {
  std::string path;
  UrlCheckError error;
  bool operator==(const RefusedSource&) const = default;
};

struct Download {
  std::string path;
  std::string message;
  bool operator==(const Download&) const = default;
};

struct Install {
  std::string path;
  std::string message;
  bool operator==(const Install&) const = default;
};

// The game holds the file to replace.
struct InUse {
  std::string path;
  std::string message;
  bool operator==(const InUse&) const = default;
};

struct Io {
  IoError error;
  bool operator==(const Io& other) const { return error.kind == other.error.kind && error.code == other.error.code; }
};

}  // namespace patch_error

using PatchError = std::variant<patch_error::UpdateList, patch_error::Refused, patch_error::RefusedSource,
                                patch_error::Download, patch_error::Install, patch_error::InUse, patch_error::Io>;

// "could not read the update list: {}", "refused {}: it {}", "refused the
// source for {}: it {}", "could not download {}: {}", "could not install {}:
// {}", or the operating system's own text for `Io`. `InUse` always becomes
// the close_game rejection and reads as its message.
std::string patch_error_text(const PatchError& error);

// code "close_game" with the fixed message, for a running game or a file it holds.
CommandError close_game_error();

// `InUse` gives close_game_error(); every other kind code "error" with its text.
CommandError apply_error_to_command_error(const PatchError& error);

}  // namespace tidewell
