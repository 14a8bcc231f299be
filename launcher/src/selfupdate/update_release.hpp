#pragma once
// The release the site's update feed describes: its version, notes and the
// package to install, given per platform or once for all.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url.hpp"
#include "selfupdate/semantic_version.hpp"

namespace tidewell {

struct UpdatePlatformEntry {
  url::Url url;           // the package, an absolute URL
  std::string signature;  // Base64 text of the package's minisign signature file
};

struct UpdateRelease {
  SemanticVersion version;  // leading "v" characters of the feed's text removed
  std::optional<std::string> notes;
  // Platform key → package, when the feed has "platforms"; else the one
  // package of the top-level "url" and "signature".
  std::optional<std::map<std::string, UpdatePlatformEntry>> platforms;
  std::optional<UpdatePlatformEntry> package;
};

// The installer kind this launcher was packaged as.
inline constexpr std::string_view packaged_installer_kind = "nsis";

// Reads the feed's JSON. "version" may be spelled "name"; "pub_date", when
// given, must be RFC 3339; a platform entry needs both "url" and
// "signature", and so does the top level when there is no "platforms".
// The error says what is wrong, for whoever debugs a feed.
std::expected<UpdateRelease, std::string> read_update_release(std::string_view body);

// The package for this platform: "platforms" under
// "windows-x86_64-{installer kind}", else under "windows-x86_64"; without
// "platforms", the top-level package. Fails when no key is present.
std::expected<UpdatePlatformEntry, std::string> platform_entry(const UpdateRelease& release);

}  // namespace tidewell
