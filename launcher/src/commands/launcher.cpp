/*
 * Builds the process's single Launcher: it loads the site settings, builds an API client and a
 * download client over the embedded root certificates, gives each a redirect check that applies
 * the site source rule in the same dev mode, and picks the default install folder.
 */
#include "commands/launcher.hpp"

#include "api/source.hpp"
#include "game/install_dir.hpp"
#include "platform/root_certificates.hpp"

namespace tidewell {
namespace {

// Every redirect hop passes the same check as the address it came from.
http::ClientSettings checking_redirects(http::ClientSettings settings, bool dev_mode) {
  // A hop is accepted only when source::check returns a value for it, and dev_mode is copied into
  // the closure so it outlives create.
  settings.accept_redirect = [dev_mode](const url::Url& hop) { return source::check(hop, dev_mode).has_value(); };
  return settings;
}

}  // namespace

std::expected<std::unique_ptr<Launcher>, std::string> Launcher::create() {
  auto site_config = load_site_config();
  if (!site_config) return std::unexpected("the configured site URL " + std::string(message(site_config.error())));
  const bool dev_mode = site_config->dev_mode;

  const auto roots = platform::embedded_roots_pem();
  auto api_client = http::Client::build(checking_redirects(http::api_client_settings(roots), dev_mode));
  if (!api_client) return std::unexpected("could not start the network client: " + api_client.error().text());
  auto download_client = http::Client::build(checking_redirects(http::download_client_settings(roots), dev_mode));
  if (!download_client) return std::unexpected("could not start the download client: " + download_client.error().text());

  return std::unique_ptr<Launcher>(new Launcher{
      .site_config = std::move(*site_config),
      .install_root = default_install_dir(),
      .api_client = std::move(*api_client),
      .download_client = std::move(*download_client),
  });
}

}  // namespace tidewell
