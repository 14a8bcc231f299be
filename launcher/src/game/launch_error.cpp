/*
 * Turns each launch failure into the page's text and into a CommandError. Each function dispatches
 * on the variant's alternative with one std::visit: the alternative picks the page's code, and
 * both functions share the same text.
 */
#include "game/launch_error.hpp"

#include <optional>

namespace tidewell {
namespace {

// Merges the lambdas' call operators into one overload set, so std::visit picks the handler by the
// alternative's type.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

}  // namespace

std::string launch_error_text(const LaunchError& error) {
  return std::visit(
      Overloaded{
          [](const LaunchError::NotInstalled& e) { return e.executable + " is not in the install directory yet"; },
          [](const LaunchError::AlreadyRunning&) { return std::string("the game is already running"); },
          [](const LaunchError::Spawn& e) { return "could not start the game: " + e.error.text(); },
          [](const LaunchError::DiedImmediately& e) {
            return "the game started and closed straight away (exit " + std::to_string(e.code) + ")";
          },
      },
      error.kind);
}

CommandError launch_error_to_command_error(const LaunchError& error) {
  // Built once before the visit, so every branch reports exactly the text that launch_error_text
  // gives.
  std::string message = launch_error_text(error);
  return std::visit(Overloaded{
                        [&](const LaunchError::NotInstalled&) {
                          return CommandError{"not_installed", message, std::nullopt};
                        },
                        [&](const LaunchError::AlreadyRunning&) {
                          return CommandError{"already_running", message, std::nullopt};
                        },
                        [&](const LaunchError::Spawn&) { return CommandError::error(message); },
                        [&](const LaunchError::DiedImmediately& e) {
                          // An empty log tail becomes no detail at all rather than an empty
                          // string.
                          auto detail = e.log_tail.empty() ? std::nullopt : std::optional<std::string>(e.log_tail);
                          return CommandError{"died_immediately", message, std::move(detail)};
                        },
                    },
                    error.kind);
}

}  // namespace tidewell
