#include "lib/shell_settings.hpp"

#include "lib/embedded_assets.hpp"
#include "lib/embedded_assets_mime.hpp"
#include "lib/shell_icon.hpp"

namespace tidewell {

AppConfig build_app_config() { return {}; }

shell::ShellSettings shell_settings(const AppConfig&) {
  shell::ShellSettings settings;
  settings.window = {.title = "Runeharbor Online",
                     .width = 1090,
                     .height = 657,
                     .resizable = false,
                     .decorated = false,
                     .icon_png = window_icon_png(),
                     .start_path = "/index.html"};
  settings.content_security_policy =
      "default-src 'self'; img-src 'self' https://runeharbor.example data:; script-src 'self'; style-src 'self'; "
      "font-src 'self'; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; "
      "frame-src 'none'";
  settings.page_files = [](std::string_view path) -> std::optional<shell::PageFile> {
    auto bytes = EmbeddedAssets::read(path);
    if (!bytes) return std::nullopt;
    return shell::PageFile{std::move(*bytes), std::string(mime_type(path))};
  };
  return settings;
}

}  // namespace tidewell
