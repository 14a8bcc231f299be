#pragma once
// Why the game was not started, and how play reports it to the page.

#include <cstdint>
#include <string>
#include <variant>

#include "commands/command_error.hpp"
#include "platform/io_error.hpp"

namespace tidewell {

struct LaunchError {
  struct NotInstalled {
    std::string executable;  // exactly as play passed it
  };
  struct AlreadyRunning {};
  struct Spawn {
    IoError error;
  };
  struct DiedImmediately {
    std::int32_t code = 0;
    std::string log_tail;
  };

  std::variant<NotInstalled, AlreadyRunning, Spawn, DiedImmediately> kind;
};

// "{} is not in the install directory yet", "the game is already running",
// "could not start the game: {}", "the game started and closed straight
// away (exit {})".
std::string launch_error_text(const LaunchError& error);

// Codes "not_installed", "already_running", "error", "died_immediately";
// only the last carries a detail, the log tail, and only when it is not empty.
CommandError launch_error_to_command_error(const LaunchError& error);

}  // namespace tidewell
