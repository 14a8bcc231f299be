#pragma once
// The page's own scheme: tidewell://app/<path> answers with the page file
// at that path, served under the content security policy.

#include "platform/shell_settings.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace tidewell::shell {

// `settings` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const ShellSettings& settings);

}  // namespace tidewell::shell
