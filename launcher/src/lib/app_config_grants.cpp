#include "lib/app_config_grants.hpp"

#include <algorithm>

#include "platform/json_read.hpp"
#include "platform/url.hpp"

namespace tidewell {

template <>
struct json::Record<PageGrants> {
  static constexpr std::string_view name = "struct PageGrants";
  static constexpr auto fields = std::tuple{
      json::required("identifier", &PageGrants::identifier),
      json::required("windows", &PageGrants::windows),
      json::required("remote", &PageGrants::remote),
      json::required("permissions", &PageGrants::permissions),
      json::defaulted("opener-urls", &PageGrants::opener_urls),
  };
};

namespace {

constexpr std::string_view any_path = "/*";

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself contains the placeholder
  // is not replaced again and the loop ends.
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// The origin of a "{origin}/*" pattern, written as the URL layer writes it.
std::expected<std::string, std::string> pattern_origin(std::string_view pattern) {
  const auto refused = [&] {
    return std::unexpected("opener URL pattern `" + std::string(pattern) + "` is not an origin followed by /*");
  };
  if (!pattern.ends_with(any_path)) return refused();
  const auto origin_text = pattern.substr(0, pattern.size() - any_path.size());
  const auto parsed = url::parse(std::string(origin_text) + "/");
  if (!parsed || parsed->host().empty() || parsed->origin() != origin_text || parsed->text() != parsed->origin() + "/")
    return refused();
  return parsed->origin();
}

}  // namespace

bool PageGrants::allows(std::string_view window, std::string_view permission) const {
  // Window and permission are checked separately against their own lists, each by exact string.
  return std::ranges::find(windows, window) != windows.end() &&
         std::ranges::find(permissions, permission) != permissions.end();
}

bool PageGrants::opener_may_open(std::string_view url) const {
  const auto parsed = url::parse(url);
  if (!parsed || parsed->host().empty()) return false;
  return std::ranges::any_of(opener_urls, [&](const std::string& pattern) {
    // Patterns are parsed again on every call. With no patterns, no URL may be opened.
    const auto origin = pattern_origin(pattern);
    return origin && *origin == parsed->origin();
  });
}

std::expected<PageGrants, std::string> read_page_grants(std::string_view grants_json, std::string_view site_origin,
                                                        std::string_view chat_invite_origin) {
  auto grants = json::read<PageGrants>(grants_json);
  if (!grants) return std::unexpected("unreadable access grants: " + grants.error().message);
  for (auto& pattern : grants->opener_urls) {
    replace_all(pattern, "{site-origin}", site_origin);
    replace_all(pattern, "{chat-invite-origin}", chat_invite_origin);
    if (auto origin = pattern_origin(pattern); !origin) return std::unexpected(std::move(origin.error()));
  }
  return std::move(*grants);
}

}  // namespace tidewell
