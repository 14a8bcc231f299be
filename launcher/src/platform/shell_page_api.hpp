#pragma once
// The page API the shell injects into its page at document start, and the
// scripts by which native code reaches it.

#include <string>
#include <string_view>

namespace tidewell::shell {

// The script-message handler every page call goes through.
inline constexpr char page_channel[] = "tidewell";

// Defines window.launcher (invoke, listen, window operations), the event
// dispatcher and the drag-area behaviour of [data-drag-region].
std::string_view page_api_script();

// A call of the dispatcher that hands `event` with its payload to every
// listener registered at that moment. The payload travels as a string and
// is parsed on the page, so no native text is ever run as script.
std::string dispatch_script(std::string_view event, std::string_view payload_json);

}  // namespace tidewell::shell
