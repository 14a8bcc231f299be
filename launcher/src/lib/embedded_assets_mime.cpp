/*
 * Picks a content type from the final path segment's extension, falling back to
 * application/octet-stream.
 */
#include "lib/embedded_assets_mime.hpp"

#include <array>
#include <utility>

namespace tidewell {

std::string_view mime_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> types{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
  }};
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
  const auto name = path.substr(path.rfind('/') + 1);
  for (const auto& [extension, type] : types) {
    // The name must be longer than the extension: a file named just ".png" gets octet-stream. The
    // match is case-sensitive.
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace tidewell
