#pragma once
// Events for the page: raised on any thread, carried to the main thread and
// handed to the page's dispatcher there, in the order they were raised.

#include <functional>
#include <string>

#include "platform/events.hpp"

namespace tidewell::shell {

class PageEventSink final : public EventSink {
 public:
  // `run_on_page` runs a script in the page; it is called on the main thread.
  explicit PageEventSink(std::function<void(const std::string& script)> run_on_page)
      : run_on_page_(std::move(run_on_page)) {}

  void emit(std::string_view event, std::string payload_json) override;

 private:
  std::function<void(const std::string&)> run_on_page_;
};

}  // namespace tidewell::shell
