#pragma once
// The content type a page file is served with, by its name's extension.

#include <string_view>

namespace tidewell {

// "text/html; charset=utf-8" for ".html", and so on for the page's kinds of
// file (text types name their UTF-8 encoding); "application/octet-stream"
// for any other name.
std::string_view mime_type(std::string_view path);

}  // namespace tidewell
