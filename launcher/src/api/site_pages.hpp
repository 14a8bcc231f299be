#pragma once
// The bodies of open_article, open_patch_notes and open_external: pages of
// the game's web site, and the community chat's invite, in the player's
// browser. Failures are the page's rejection texts.

#include <expected>
#include <string>
#include <string_view>

#include "api/site_config.hpp"
#include "platform/browser.hpp"

namespace tidewell {

// The community chat's fixed invite address, opened as it is.
inline constexpr std::string_view chat_invite_address = TIDEWELL_CHAT_INVITE;

// "/news/{slug}", the slug reduced to ASCII letters, digits, '-' and '_'.
std::expected<void, std::string> open_article(BrowserOpener& opener, const SiteConfig& site, std::string_view slug);

// "/patch-notes/{version}" for a release version; "is not a valid URL" for
// anything else.
std::expected<void, std::string> open_patch_notes(BrowserOpener& opener, const SiteConfig& site,
                                                  std::string_view version);

// "shop", "vote", "forum", "ranking", "site" (the site's root) or "discord"
// (the chat invite); "unknown destination {}" for any other text.
std::expected<void, std::string> open_external(BrowserOpener& opener, const SiteConfig& site, std::string_view target);

}  // namespace tidewell
