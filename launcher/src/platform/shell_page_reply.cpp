#include "platform/shell_page_reply.hpp"

#include <webkit2/webkit2.h>

#include <utility>

#include "platform/shell_main_queue.hpp"

namespace tidewell::shell {
namespace {

// On the main thread: hands {"ok":true,"value":…} or {"ok":false,"error":…}
// to the page's promise as text, which the page parses. Text keeps the
// answer's key order; a structured value would not.
void send(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const std::string& json) {
  const std::string envelope = std::string(ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)") + json + "}";
  JSCValue* value = jsc_value_new_string(context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void release(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
}

}  // namespace

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

PageReply::~PageReply() {
  if (answered_.load()) return;  // the answer releases them
  post_to_main([reply = reply_, context = context_] { release(reply, context); });
}

void PageReply::resolve(std::string value_json) { answer(true, std::move(value_json)); }

void PageReply::reject(std::string error_json) { answer(false, std::move(error_json)); }

void PageReply::answer(bool ok, std::string json) {
  if (answered_.exchange(true)) return;
  post_to_main([reply = reply_, context = context_, ok, json = std::move(json)] {
    send(reply, context, ok, json);
    release(reply, context);
  });
}

}  // namespace tidewell::shell
