#pragma once
// The body of bootstrap: what the page learns at start. Never fails.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api/realm_endpoint.hpp"
#include "api/site_config.hpp"

namespace tidewell {

struct BootstrapInfo {
  std::string installRoot;              // the install folder as text
  std::string origin;                   // the origin of the site's base address
  std::optional<RealmEndpoint> server;  // the server the game will be sent to

  bool operator==(const BootstrapInfo&) const = default;
};

// {"installRoot", "origin", "server": {"host", "port"} or null}, in that order.
nlohmann::ordered_json bootstrap_info_to_json(const BootstrapInfo& info);

// The server is the realm remembered in the install state; when there is
// none, config.ini's SERVER IP and PORT (not checked); else null.
BootstrapInfo bootstrap(const std::filesystem::path& install_root, const SiteConfig& site);

}  // namespace tidewell
