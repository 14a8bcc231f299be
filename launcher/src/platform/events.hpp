#pragma once
// The one path by which native code raises an event for the page. The
// window shell implements it; tests capture what is sent.

#include <string>
#include <string_view>

namespace tidewell {

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Hands `event` with its JSON payload to every listener of the page. Never
  // blocks; an event nobody listens to is dropped.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace tidewell
