/*
 * Turns the configuration's first window into the shell's settings: geometry, start page, a file
 * server over the embedded assets, and permission checks tied to that window's label.
 */
#include "lib/shell_settings.hpp"

#include <cmath>
#include <memory>

#include "lib/embedded_assets.hpp"
#include "lib/embedded_assets_mime.hpp"
#include "platform/browser.hpp"

namespace tidewell {
namespace {

// lround rounds halves away from zero, so 1090.5 logical pixels become 1091.
int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// The grant each of the shell's window operations needs.
std::string_view window_permission(std::string_view operation) {
  if (operation == "minimize") return "window:allow-minimize";
  if (operation == "close") return "window:allow-close";
  if (operation == "startDragging") return "window:allow-start-dragging";
  // Any other operation gets no permission and is refused.
  return {};
}

}  // namespace

shell::ShellSettings shell_settings(const AppConfig& config) {
  const MainWindowConfig& window = config.windows.front();
  shell::ShellSettings settings;
  // start_path becomes /index.html for the default window, the spelling EmbeddedAssets::find
  // matches.
  settings.window = {.title = window.title,
                     .width = pixels(window.width),
                     .height = pixels(window.height),
                     .centred = window.center,
                     .resizable = window.resizable,
                     .decorated = window.decorations,
                     .icon_png = config.window_icon,
                     .start_path = "/" + window.url};
  settings.content_security_policy = config.content_security_policy;
  settings.page_files = [](std::string_view path) -> std::optional<shell::PageFile> {
    auto bytes = EmbeddedAssets::read(path);
    // A missing file and a damaged file both give no page file.
    if (!bytes) return std::nullopt;
    return shell::PageFile{std::move(*bytes), std::string(mime_type(path))};
  };
  // The grants are held by reference, so the configuration must outlive the settings; the label is
  // copied.
  settings.window_operation_allowed = [&grants = config.grants, label = window.label](std::string_view operation) {
    const auto permission = window_permission(operation);
    return !permission.empty() && grants.allows(label, permission);
  };
  settings.open_link =
      [&grants = config.grants, label = window.label,
       opener = std::make_shared<SystemBrowserOpener>()](std::string_view url) -> std::expected<void, std::string> {
    // Opening needs both the window's opener grant and a URL whose origin matches a pattern.
    if (!grants.allows(label, "opener:allow-open-url") || !grants.opener_may_open(url)) {
      return std::unexpected("not allowed to open " + std::string(url));
    }
    return opener->open(url);
  };
  return settings;
}

}  // namespace tidewell
