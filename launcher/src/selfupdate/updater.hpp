#pragma once
// The self-updater: asks a feed address for a release, downloads a
// package piece by piece, and holds both to the launcher's URL check. It has
// an HTTP client of its own, with its own user agent and no time-outs.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http_client.hpp"
#include "platform/url.hpp"
#include "selfupdate/semantic_version.hpp"
#include "selfupdate/update_release.hpp"

namespace tidewell {

// "tidewell-updater/{version}".
std::string updater_user_agent();

// A release newer than the running launcher, with this platform's package.
struct OfferedRelease {
  UpdateRelease release;
  UpdatePlatformEntry package;
};

// Called once per received piece of a package: its length and the length
// the response announced (none when it gave no Content-Length).
using OnPiece = std::function<void(std::uint64_t piece_size, std::optional<std::uint64_t> announced)>;

class Updater {
 public:
  // Every feed and package address, and every redirect hop, must pass the
  // site's URL check in `dev_mode`.
  static std::expected<Updater, std::string> build(bool dev_mode);

  // One GET of the feed at `endpoint`. 204: nothing; another 2xx: the
  // release, offered when its version is above `running`; anything else
  // fails.
  std::expected<std::optional<OfferedRelease>, std::string> check(const url::Url& endpoint,
                                                                  const SemanticVersion& running) const;

  // The whole package, held in memory. A status outside 2xx fails with
  // "Download request failed with status: `{status} {reason}`".
  std::expected<std::string, std::string> download(const url::Url& package, const OnPiece& on_piece) const;

 private:
  Updater(http::Client client, bool dev_mode) : client_(std::move(client)), dev_mode_(dev_mode) {}

  http::Client client_;
  bool dev_mode_;
};

}  // namespace tidewell
