/*
 * Gathers what the page needs at start: the install folder as text, the site's origin, and a
 * server endpoint. The server comes from the install state when it remembers a realm, otherwise
 * from config.ini's server section. When the config file cannot be read or has no server, the
 * server stays null.
 */
#include "commands/bootstrap.hpp"

#include "config_ini/config_file.hpp"
#include "config_ini/server_section.hpp"
#include "patch/install_state.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

std::optional<RealmEndpoint> config_ini_server(const std::filesystem::path& install_root) {
  const auto text = config_ini::read_config_file(config_ini::config_file_path(install_root));
  if (!text) return std::nullopt;
  return ini_server(*text);
}

}  // namespace

nlohmann::ordered_json bootstrap_info_to_json(const BootstrapInfo& info) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["installRoot"] = info.installRoot;
  object["origin"] = info.origin;
  // The server key is always written, as null when no server is known, unlike
  // command_error_to_json, which leaves detail out.
  object["server"] = info.server ? realm_endpoint_to_json(*info.server) : nlohmann::ordered_json(nullptr);
  return object;
}

BootstrapInfo bootstrap(const std::filesystem::path& install_root, const SiteConfig& site) {
  BootstrapInfo info{text::lossy_utf8(install_root.native()), site.base_url.origin(), std::nullopt};
  // The remembered realm wins over config.ini, which select_realm also writes; the file is read
  // only when the install state has no realm.
  if (auto remembered = read_install_state(install_root).realm) {
    info.server = std::move(remembered);
  } else {
    info.server = config_ini_server(install_root);
  }
  return info;
}

}  // namespace tidewell
