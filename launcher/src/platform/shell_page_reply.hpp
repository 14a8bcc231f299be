#pragma once
// The answer to one page call. It may be answered from any thread; the
// answer reaches the page on the main thread, and only the first one counts.
// A call dropped without an answer stays unanswered on the page.

#include <atomic>
#include <string>

typedef struct _JSCContext JSCContext;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

namespace tidewell::shell {

class PageReply {
 public:
  // Takes a reference to both; call on the main thread.
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageReply();
  PageReply(const PageReply&) = delete;
  PageReply& operator=(const PageReply&) = delete;

  void resolve(std::string value_json);
  void reject(std::string error_json);

 private:
  void answer(bool ok, std::string json);

  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace tidewell::shell
