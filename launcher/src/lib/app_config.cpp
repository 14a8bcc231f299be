/*
 * Builds the application configuration from build-time constants. It first derives origins from
 * the built-in site address and chat invite, then reads the grants with them, and finally fills
 * every field, deriving the content security policy and updater settings from the site origin. The
 * first step that fails returns its message, and no configuration is made.
 */
#include "lib/app_config.hpp"

#include "api/site_config.hpp"
#include "api/site_pages.hpp"
#include "platform/url.hpp"

namespace tidewell {
namespace {

std::expected<std::string, std::string> origin_of(std::string_view setting, std::string_view address) {
  const auto parsed = url::parse(address);
  // An unparsable address, or one with an empty host, is refused. The message names the setting
  // and quotes the address.
  if (!parsed || parsed->host().empty())
    return std::unexpected("the built-in " + std::string(setting) + " `" + std::string(address) + "` has no origin");
  return parsed->origin();
}

}  // namespace

std::expected<AppConfig, std::string> build_app_config() {
  const auto site_origin = origin_of("site address", default_site_address);
  if (!site_origin) return std::unexpected(site_origin.error());
  const auto chat_origin = origin_of("chat invite", chat_invite_address);
  if (!chat_origin) return std::unexpected(chat_origin.error());
  // The grants fill their placeholders with both origins, so they are read only after both
  // succeed.
  auto grants = read_page_grants(main_window_grants_json, *site_origin, *chat_origin);
  if (!grants) return std::unexpected(grants.error());

  AppConfig config;
  config.product_name = product_name;
  config.version = app_version;
  config.description = app_description;
  config.package_name = package_name;
  config.identifier = app_identifier;
  config.windows = {MainWindowConfig{}};
  config.site_origin = *site_origin;
  config.content_security_policy = content_security_policy(*site_origin);
  config.policy_hashes = page_policy_hashes();
  config.grants = std::move(*grants);
  config.updater = updater_settings(*site_origin);
  config.window_icon = window_icon_png;
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.ico", "icons/icon.png"};
  config.frontend_dist = "../src";
  return config;
}

}  // namespace tidewell
