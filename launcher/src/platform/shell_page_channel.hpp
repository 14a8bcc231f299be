#pragma once
// The one script-message handler every page call comes through: it reads
// the message into a PageCall with its reply and hands it on, on the main
// thread. A message that is not a call is refused on the spot.

#include <memory>
#include <string>

#include "platform/shell_page_reply.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace tidewell::shell {

struct PageCall {
  enum class Kind { Command, Window, Open };
  Kind kind = Kind::Command;
  std::string name;       // the command, the window operation, or the URL to open
  std::string args_json;  // commands only
  std::shared_ptr<PageReply> reply;
};

using PageCallHandler = void (*)(PageCall call, void* data);

void connect_page_channel(WebKitUserContentManager* content, PageCallHandler handler, void* data);

// `text` as a JSON string (invalid UTF-8 replaced).
std::string quoted_json(const std::string& text);

}  // namespace tidewell::shell
