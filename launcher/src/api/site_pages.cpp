/*
 * Opens site pages or the chat invite in the player's browser. Each entry point builds a checked
 * site URL and turns a URL failure into its message text. It then hands the address to the
 * BrowserOpener and prefixes any opener failure with a fixed phrase.
 */
#include "api/site_pages.hpp"

#include <array>
#include <utility>

#include "api/site_urls.hpp"

namespace tidewell {
namespace {

std::expected<void, std::string> open_in_browser(BrowserOpener& opener, std::string_view url) {
  if (auto opened = opener.open(url); !opened) {
    return std::unexpected("could not open your browser: " + opened.error());
  }
  return {};
}

std::expected<void, std::string> open_site_url(BrowserOpener& opener, const SiteUrl& url) {
  if (!url) return std::unexpected(std::string(message(url.error())));
  return open_in_browser(opener, url->text());
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> site_destinations = {{
    {"shop", "/shop"},
    {"vote", "/vote"},
    {"forum", "/forum"},
    {"ranking", "/ranking"},
    {"site", "/"},
}};

}  // namespace

std::expected<void, std::string> open_article(BrowserOpener& opener, const SiteConfig& site, std::string_view slug) {
  return open_site_url(opener, article_url(site, slug));
}

std::expected<void, std::string> open_patch_notes(BrowserOpener& opener, const SiteConfig& site,
                                                  std::string_view version) {
  return open_site_url(opener, patch_notes_page_url(site, version));
}

std::expected<void, std::string> open_external(BrowserOpener& opener, const SiteConfig& site, std::string_view target) {
  // The chat invite is matched before the table because its address is not a site path, so it is
  // opened without going through join_site_url's check.
  if (target == "discord") return open_in_browser(opener, chat_invite_address);
  // Names are compared exactly and case-sensitively: "Shop" matches nothing and falls through to
  // the unknown-destination failure.
  for (const auto& [name, path] : site_destinations) {
    if (target == name) return open_site_url(opener, join_site_url(site, path));
  }
  return std::unexpected("unknown destination " + std::string(target));
}

}  // namespace tidewell
