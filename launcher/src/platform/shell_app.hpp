#pragma once
// The window shell: one undecorated window with a web view that shows the
// page from the shell's own scheme, gives it the page API and delivers its
// calls on the main thread.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/events.hpp"
#include "platform/shell_page_reply.hpp"
#include "platform/shell_settings.hpp"

namespace tidewell::shell {

// Receives every page call that is not one of the shell's own window
// operations, on the main thread. False means the command is unknown; the
// shell then rejects the call with "Command {} not found".
using CommandHandler =
    std::function<bool(std::string_view command, std::string_view args_json, std::shared_ptr<PageReply> reply)>;

class ShellApp {
 public:
  // Opens the display and prepares the web view's context; the error is the
  // shell's own text. Nothing is shown yet.
  static std::expected<std::unique_ptr<ShellApp>, std::string> build(ShellSettings settings, CommandHandler handler);

  ~ShellApp();
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // Safe from any thread once built; events raised before the page exists
  // are dropped.
  EventSink& events();

  // Creates the window, loads the page and runs the event loop. Closing the
  // window ends the process with exit code 0; a window that cannot be set up
  // ends it with "Failed to setup app: {}" and exit code 101.
  [[noreturn]] void run();

  struct State;

 private:
  explicit ShellApp(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tidewell::shell
