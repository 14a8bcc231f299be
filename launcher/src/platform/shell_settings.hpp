#pragma once
// What the window shell is told to show: its one window, the page files it
// serves from its own scheme and the policy they are served under.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::shell {

// The scheme and host the page is served from: tidewell://app/<path>.
inline constexpr char page_scheme[] = "tidewell";
inline constexpr char page_origin[] = "tidewell://app";

struct PageFile {
  std::string bytes;  // decompressed
  std::string mime_type;
};

// Looks up an absolute page path ("/index.html"); nothing for an unknown one.
using PageFiles = std::function<std::optional<PageFile>(std::string_view path)>;

struct WindowSettings {
  std::string title;
  int width = 0;
  int height = 0;
  bool centred = true;
  bool resizable = false;
  bool decorated = false;
  std::string_view icon_png;  // the window's icon as a PNG file; none when empty
  std::string start_path;     // absolute page path, e.g. "/index.html"
};

// The shell's own operations the page may call: "minimize", "close",
// "startDragging".
using WindowOperationGrant = std::function<bool(std::string_view operation)>;

// Opens a link of the page in the system browser, if its grants allow; the
// error says why not.
using LinkOpener = std::function<std::expected<void, std::string>(std::string_view url)>;

struct ShellSettings {
  WindowSettings window;
  std::string content_security_policy;
  PageFiles page_files;
  WindowOperationGrant window_operation_allowed;
  LinkOpener open_link;
};

}  // namespace tidewell::shell
