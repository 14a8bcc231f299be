/*
 * Builds the dispatcher call on the emitting thread and runs it in the page through the main
 * queue.
 */
#include "platform/shell_event_sink.hpp"

#include "platform/shell_main_queue.hpp"
#include "platform/shell_page_api.hpp"

namespace tidewell::shell {

void PageEventSink::emit(std::string_view event, std::string payload_json) {
  post_to_main([this, script = dispatch_script(event, payload_json)] { run_on_page_(script); });
}

}  // namespace tidewell::shell
