#include "patch/patch_error.hpp"

#include <string_view>

namespace tidewell {
namespace {

constexpr std::string_view close_game_message =
    "Close the game first: the launcher cannot update qvclient while it is running.";

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

std::string patch_error_text(const PatchError& error) {
  using namespace patch_error;
  return std::visit(Overloaded{
                        [](const UpdateList& e) { return "could not read the update list: " + e.text; },
                        [](const Refused& e) { return "refused " + e.path + ": it " + std::string(message(e.error)); },
                        [](const RefusedSource& e) {
                          return "refused the source for " + e.path + ": it " + std::string(message(e.error));
                        },
                        [](const Download& e) { return "could not download " + e.path + ": " + e.message; },
                        [](const Install& e) { return "could not install " + e.path + ": " + e.message; },
                        [](const InUse&) { return std::string(close_game_message); },
                        [](const Io& e) { return e.error.text(); },
                    },
                    error);
}

CommandError close_game_error() { return {"close_game", std::string(close_game_message), std::nullopt}; }

CommandError apply_error_to_command_error(const PatchError& error) {
  if (std::holds_alternative<patch_error::InUse>(error)) return close_game_error();
  return CommandError::error(patch_error_text(error));
}

}  // namespace tidewell
