#include "lib/shell_settings.hpp"

#include <fstream>
#include <iterator>
#include <map>

namespace tidewell {
namespace {

std::string mime_type(const std::filesystem::path& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},  {".woff2", "font/woff2"},
      {".png", "image/png"},  {".jpg", "image/jpeg"},     {".svg", "image/svg+xml"},
  };
  const auto found = types.find(path.extension().string());
  return found == types.end() ? "application/octet-stream" : found->second;
}

}  // namespace

AppConfig build_app_config() { return AppConfig{TIDEWELL_PAGE_SOURCE}; }

shell::ShellSettings shell_settings(const AppConfig& config) {
  shell::ShellSettings settings;
  settings.window = {.title = "Runeharbor Online",
                     .width = 1090,
                     .height = 657,
                     .resizable = false,
                     .decorated = false,
                     .icon = std::nullopt,
                     .start_path = "/index.html"};
  settings.content_security_policy =
      "default-src 'self'; img-src 'self' https://runeharbor.example data:; script-src 'self'; style-src 'self'; "
      "font-src 'self'; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; base-uri 'none'; "
      "frame-src 'none'";
  settings.page_files = [folder = config.page_folder](std::string_view path) -> std::optional<shell::PageFile> {
    if (path.find("..") != std::string_view::npos || path.empty() || path.front() != '/') return std::nullopt;
    const auto file = folder / std::filesystem::path(path.substr(1));
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return shell::PageFile{std::string(std::istreambuf_iterator<char>(in), {}), mime_type(file)};
  };
  return settings;
}

}  // namespace tidewell
