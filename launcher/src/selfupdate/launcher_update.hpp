#pragma once
// A newer launcher build found in the update feed, kept between the check
// and the player's request to install it.

#include <optional>
#include <string>

namespace tidewell {

struct LauncherUpdate {
  std::string version;             // the offered version
  std::string current;             // the running version
  std::optional<std::string> notes;
  std::string package_url;
  std::string signature;           // minisign signature, Base64 text
};

}  // namespace tidewell
