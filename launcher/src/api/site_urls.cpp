/*
 * Builds every site address by resolving a path against the configured base. The result then goes
 * through source::check with the same dev flag, so a joined URL meets the same scheme rule as the
 * base. Paths built from caller text are restricted first: slugs go through sanitize_slug, and
 * patch versions must pass is_release_version before joining.
 */
#include "api/site_urls.hpp"

#include <algorithm>

namespace tidewell {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits on each '.' and requires every piece to be a non-empty run of digits, with exactly three
// pieces. "1.2.3" passes; "1.2" has only two pieces, "1..3" has an empty piece, and "1.2.3." ends
// with an empty piece.
bool is_version_core(std::string_view core) {
  int groups = 0;
  for (;;) {
    const auto dot = core.find('.');
    const auto group = core.substr(0, dot);
    if (group.empty() || !std::ranges::all_of(group, is_ascii_digit)) return false;
    ++groups;
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  return groups == 3;
}

}  // namespace

SiteUrl join_site_url(const SiteConfig& site, std::string_view path) {
  const auto joined = url::resolve(site.base_url, path);
  // A failure to resolve is reported as NotAValidUrl, the same kind as an address that cannot be
  // parsed.
  if (!joined) return std::unexpected(UrlCheckError::NotAValidUrl);
  // The joined text is parsed again by the string overload of check, and the scheme rule is
  // applied with the site's dev flag.
  return source::check(joined->text(), site.dev_mode);
}

SiteUrl patch_notes_api_url(const SiteConfig& site, std::uint32_t limit) {
  return join_site_url(site, "/api/launcher/patch-notes?limit=" + std::to_string(limit));
}

SiteUrl news_api_url(const SiteConfig& site, std::uint32_t limit) {
  return join_site_url(site, "/api/news?limit=" + std::to_string(limit));
}

SiteUrl manifest_api_url(const SiteConfig& site, std::string_view channel) {
  return join_site_url(site, "/api/launcher/manifest?channel=" + std::string(channel));
}

SiteUrl article_url(const SiteConfig& site, std::string_view slug) {
  // Filtering can leave nothing: an empty or fully filtered slug gives "/news/", and "../a?b"
  // becomes "ab".
  return join_site_url(site, "/news/" + sanitize_slug(slug));
}

SiteUrl patch_notes_page_url(const SiteConfig& site, std::string_view version) {
  // Checked before joining, so text such as "1.2.3/../x" never reaches the URL; it fails here as
  // NotAValidUrl.
  if (!is_release_version(version)) return std::unexpected(UrlCheckError::NotAValidUrl);
  return join_site_url(site, "/patch-notes/" + std::string(version));
}

std::string sanitize_slug(std::string_view slug) {
  std::string kept;
  std::ranges::copy_if(slug, std::back_inserter(kept),
                       [](char c) { return is_ascii_alphanumeric(c) || c == '-' || c == '_'; });
  return kept;
}

bool is_release_version(std::string_view version) {
  const auto dash = version.find('-');
  // With no dash, the whole text is the core: "1.4.0" passes.
  if (dash == std::string_view::npos) return is_version_core(version);
  const auto suffix = version.substr(dash + 1);
  // The first dash splits the core from the suffix. "1.4.0-rc.1" passes, "1.4.0-" fails on its
  // empty suffix, and "1.4-0" fails because its core has only two groups.
  return is_version_core(version.substr(0, dash)) && !suffix.empty() &&
         std::ranges::all_of(suffix, [](char c) { return is_ascii_alphanumeric(c) || c == '.' || c == '-'; });
}

}  // namespace tidewell
