/*
 * Turns a realm id into a stored server choice. It fetches the site's current realm list and finds
 * the id there. It then checks the realm's host and port into an endpoint and records that
 * endpoint, first in the install state and then in config.ini. Each step stops at its first
 * failure and returns that step's text.
 */
#include "api/realm_selection.hpp"

#include <algorithm>

#include "api/realm_endpoint.hpp"
#include "api/site_reads.hpp"
#include "api/site_urls.hpp"
#include "config_ini/server_file.hpp"
#include "patch/install_state.hpp"

namespace tidewell {

const Realm* find_realm(const std::vector<Realm>& realms, std::int64_t id) {
  const auto found = std::ranges::find(realms, id, &Realm::id);
  return found == realms.end() ? nullptr : &*found;
}

std::expected<void, std::string> select_realm(const http::Client& client, const SiteConfig& site,
                                              const std::filesystem::path& install_root, std::int64_t id) {
  const auto url = join_site_url(site, "/api/realms");
  if (!url) return std::unexpected(std::string(message(url.error())));

  const auto realms = get_realm_list(client, *url);
  if (!realms) return std::unexpected(realms.error());

  const Realm* realm = find_realm(*realms, id);
  if (!realm) return std::unexpected(std::string("that realm is no longer listed"));

  const auto endpoint = realm_endpoint(realm->host, realm->port);
  if (!endpoint) return std::unexpected(std::string(message(endpoint.error())));

  // The install state is written before config.ini, so if the config write then fails, the install
  // state already holds the new realm.
  if (auto remembered = update_install_state(install_root, *endpoint); !remembered) {
    return std::unexpected("could not remember the realm: " + remembered.error().text());
  }
  return store_server_in_config(install_root, *endpoint);
}

}  // namespace tidewell
