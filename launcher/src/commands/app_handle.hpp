#pragma once
// What command bodies need from the window shell besides the Launcher: the
// browser opener, the event path to the page, and the process's end.

#include "platform/browser.hpp"
#include "platform/events.hpp"

namespace tidewell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;

  virtual BrowserOpener& opener() = 0;
  // Safe from any thread; never blocks.
  virtual EventSink& events() = 0;
  // Ends the process with `code` at once, leaving running tasks and a
  // started game alone (a launcher update calls it once its installer runs).
  [[noreturn]] virtual void exit(int code) = 0;
};

}  // namespace tidewell
