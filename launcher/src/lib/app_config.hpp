#pragma once
// The application configuration: the one fixed record, built into the
// program, that tells the window shell who the application is, which window
// to create and which page to show in it under which content security
// policy, what the page may call of the shell, how the self-updater is set
// up and which page files are embedded. Every value is a constant of the
// build; nothing is read from disk or the environment.

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_config_grants.hpp"
#include "lib/app_config_icon.hpp"
#include "lib/app_config_policy.hpp"
#include "lib/app_config_updater.hpp"

namespace tidewell {

inline constexpr std::string_view product_name = "Runeharbor Online";
inline constexpr std::string_view app_version = TIDEWELL_VERSION;
inline constexpr std::string_view app_description = "Patcher and launcher for Runeharbor Online";
inline constexpr std::string_view package_name = "tidewell-launcher";
inline constexpr std::string_view app_identifier = TIDEWELL_APP_IDENTIFIER;

// MAJOR.MINOR.PATCH with no leading zeros, as semantic versions are written.
consteval bool is_release_version(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') continue;
    if (i < text.size() && text[i] != '.') return false;
    const std::size_t length = i - start;
    if (length == 0 || (length > 1 && text[start] == '0')) return false;
    ++parts;
    start = i + 1;
  }
  return parts == 3;
}
static_assert(is_release_version(app_version), "the application version must be a semantic version");

// The one window.
struct MainWindowConfig {
  std::string label = "main";  // the access grants are bound to it
  std::string url = "index.html";
  std::string title = std::string(product_name);
  double width = 1090;  // logical pixels
  double height = 657;
  bool center = true;  // no position given: centred when created
  bool resizable = false;
  bool decorations = false;  // the page draws its own title bar
  bool create = true;        // created when the application starts
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool shadow = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool drag_drop = true;  // file drag-and-drop handled by the shell
  bool secure_scheme = false;
  bool incognito = false;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool javascript_disabled = false;
};

struct AppConfig {
  // Identity.
  std::string product_name;
  std::string version;
  std::string description;
  std::string package_name;
  std::string identifier;

  std::vector<MainWindowConfig> windows;  // exactly one, "main"

  // Security.
  std::string site_origin;  // the built-in site's origin, as the policy and grants name it
  std::string content_security_policy;
  PolicyHashes policy_hashes;

  PageGrants grants;
  UpdaterSettings updater;  // the plug-in settings under "updater"
  bool global_page_api = true;

  std::string_view window_icon;  // PNG file of a 256 x 256 RGBA picture

  // Packaging icons, in order. The page files come from `frontend_dist`
  // (the page's folder, relative to the native program's folder) at build
  // time and are served from EmbeddedAssets.
  std::vector<std::string> bundle_icons;
  std::string frontend_dist;
};

// The configuration of this build. It fails only when a build setting is
// unusable (a built-in site address or chat invite without an origin, a
// grants file the reader refuses); start-up treats that as fatal.
std::expected<AppConfig, std::string> build_app_config();

}  // namespace tidewell
