/*
 * Connects the page's script messages to one native handler. A message is read only if it is an
 * invoke, window or open call whose fields are strings. It is then wrapped with a PageReply that
 * holds WebKit's reply and passed on with the caller's data pointer. A malformed message gets an
 * error reply at once and never reaches the handler. quoted_json encodes the error texts the shell
 * rejects calls with.
 */
#include "platform/shell_page_channel.hpp"

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "platform/shell_fatal.hpp"
#include "platform/shell_page_api.hpp"

namespace tidewell::shell {
namespace {

// One heap copy per connection, deleted by the closure's destroy function when the signal is
// disconnected.
struct Connection {
  PageCallHandler handler;
  void* data;
};

// Empty when the property is missing or not a string, so a number in place of a text field makes
// the whole message invalid.
std::optional<std::string> string_property(JSCValue* message, const char* name) {
  JSCValue* property = jsc_value_object_get_property(message, name);
  std::optional<std::string> text;
  if (property != nullptr && jsc_value_is_string(property)) {
    char* chars = jsc_value_to_string(property);
    text = chars;
    g_free(chars);
  }
  if (property != nullptr) g_object_unref(property);
  return text;
}

std::optional<PageCall> read_call(JSCValue* message) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  const auto kind = string_property(message, "kind");
  // An absent kind compares unequal to every literal and falls through to nullopt.
  if (kind == "invoke") {
    auto command = string_property(message, "command");
    auto args = string_property(message, "args");
    if (!command || !args) return std::nullopt;
    return PageCall{PageCall::Kind::Command, std::move(*command), std::move(*args), nullptr};
  }
  if (kind == "window") {
    auto operation = string_property(message, "operation");
    if (!operation) return std::nullopt;
    return PageCall{PageCall::Kind::Window, std::move(*operation), {}, nullptr};
  }
  if (kind == "open") {
    auto url = string_property(message, "url");
    if (!url) return std::nullopt;
    return PageCall{PageCall::Kind::Open, std::move(*url), {}, nullptr};
  }
  return std::nullopt;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const auto& connection = *static_cast<const Connection*>(data);
  // No exception may unwind through the event loop: one here is a fatal
  // error on the main thread.
  try {
    auto call = read_call(message);
    if (!call) {
      webkit_script_message_reply_return_error_message(reply, "not a launcher call");
      return TRUE;
    }
    // The reply is only taken after parsing, so refused messages never take references.
    call->reply = std::make_shared<PageReply>(reply, jsc_value_get_context(message));
    connection.handler(std::move(*call), connection.data);
  } catch (const std::exception& error) {
    fatal_exit(error.what());
  } catch (...) {
    fatal_exit("unknown exception on the main thread");
  }
  // TRUE tells WebKit the message is handled and will be answered, now or later through PageReply.
  return TRUE;
}

}  // namespace

void connect_page_channel(WebKitUserContentManager* content, PageCallHandler handler, void* data) {
  // A null world name registers the handler in the default script world, where the page API script
  // runs.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, page_channel, nullptr);
  const std::string signal = std::string("script-message-with-reply-received::") + page_channel;
  // The detail part of the signal name limits this handler to messages on this channel.
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(on_message), new Connection{handler, data},
      [](gpointer connection, GClosure*) { delete static_cast<Connection*>(connection); }, GConnectFlags{});
}

std::string quoted_json(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tidewell::shell
