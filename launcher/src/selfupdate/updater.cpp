/*
 * The Updater reads the site's update feed and downloads the package it names, and holds every
 * address to source::check in the dev mode it was built with. build() gives the client a redirect
 * hook that applies the same check to each hop. check() tests the feed address, fetches it, reads
 * the release and offers it only when it is newer, then tests the package address. download()
 * tests the package address again and collects the streamed body in memory, reporting each piece
 * through on_piece.
 */
#include "selfupdate/updater.hpp"

#include <utility>

#include "api/source.hpp"
#include "platform/root_certificates.hpp"
#include "selfupdate/status_text.hpp"

namespace tidewell {
namespace {

// Inclusive 2xx range, so 204 passes here; check() handles 204 before calling this.
bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

std::string updater_user_agent() { return std::string("tidewell-updater/") + TIDEWELL_VERSION; }

std::expected<Updater, std::string> Updater::build(bool dev_mode) {
  http::ClientSettings settings;
  settings.user_agent = updater_user_agent();
  settings.roots_pem = platform::embedded_roots_pem();
  // The hook returns whether the hop passes the check, so a redirect to an address the check
  // refuses is not followed; dev_mode is captured by value, so the hook keeps its own copy inside
  // the client.
  settings.accept_redirect = [dev_mode](const url::Url& hop) { return source::check(hop, dev_mode).has_value(); };
  auto client = http::Client::build(std::move(settings));
  if (!client) return std::unexpected(client.error().text());
  return Updater(std::move(*client), dev_mode);
}

std::expected<std::optional<OfferedRelease>, std::string> Updater::check(const url::Url& endpoint,
                                                                         const SemanticVersion& running) const {
  // The feed address is checked before any request, so no request goes out to an address that
  // fails.
  if (auto checked = source::check(endpoint, dev_mode_); !checked)
    return std::unexpected("the update feed address " + std::string(message(checked.error())));
  const auto response = client_.get(endpoint.text(), {{"Accept", "application/json"}});
  if (!response) return std::unexpected(response.error().text());
  const long status = response->head.status;
  // Tested before is_success because 204 is in the 2xx range and would otherwise be read as a
  // release.
  if (status == 204) return std::nullopt;
  if (!is_success(status)) return std::unexpected("the update feed answered " + status_with_reason(status));

  auto release = read_update_release(response->body);
  if (!release) return std::unexpected(std::move(release.error()));
  // Only a strictly newer version is offered: running 1.2.0 and a feed saying 1.2.0 gives nothing,
  // not an error.
  if (!(release->version > running)) return std::nullopt;

  // The platform package is looked up only after the version test, so a feed without this
  // platform's key fails only when it would be offered.
  auto package = platform_entry(*release);
  if (!package) return std::unexpected(std::move(package.error()));
  // The package address comes from the feed, so it gets the same check as the feed address.
  if (auto checked = source::check(package->url, dev_mode_); !checked)
    return std::unexpected("the package address " + std::string(message(checked.error())));
  return OfferedRelease{std::move(*release), std::move(*package)};
}

std::expected<std::string, std::string> Updater::download(const url::Url& package, const OnPiece& on_piece) const {
  if (auto checked = source::check(package, dev_mode_); !checked)
    return std::unexpected("the package address " + std::string(message(checked.error())));
  std::string bytes;
  std::optional<std::uint64_t> announced;
  // The announced length is kept for on_data, and the return value tells the stream whether the
  // status is 2xx.
  const http::OnHead on_head = [&announced](const http::Head& head) {
    announced = head.content_length;
    return is_success(head.status);
  };
  // The reference captures are valid because stream() returns before bytes and announced leave
  // scope; on_piece sees each piece before it is appended.
  const http::OnData on_data = [&](std::string_view piece) {
    on_piece(piece.size(), announced);
    bytes.append(piece);
    return true;
  };
  const auto result = client_.stream(package.text(), on_head, on_data, {{"Accept", "application/octet-stream"}});
  if (!result) return std::unexpected(result.error().text());
  // The final head is tested again, so a non-2xx answer ends in this fixed wording rather than in
  // a body.
  if (!is_success(result->head.status))
    return std::unexpected("Download request failed with status: `" + status_with_reason(result->head.status) + "`");
  return bytes;
}

}  // namespace tidewell
