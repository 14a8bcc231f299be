#pragma once
// The application handle the shell gives to commands: the system opener,
// the page's events and the end of the process.

#include "commands/app_handle.hpp"
#include "platform/browser.hpp"

namespace tidewell {

class ShellAppHandle final : public AppHandle {
 public:
  explicit ShellAppHandle(EventSink& events) : events_(events) {}

  BrowserOpener& opener() override { return opener_; }
  EventSink& events() override { return events_; }
  [[noreturn]] void exit(int code) override;

 private:
  SystemBrowserOpener opener_;
  EventSink& events_;
};

}  // namespace tidewell
