#pragma once
// Absolute URLs as the launcher uses them: parsed and joined by libcurl's URL
// API, then written the way the web's URL rules write them (scheme and host
// in lower case, the scheme's default port left out, characters that may not
// stand in a path, query or fragment percent-encoded).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::url {

class Url {
 public:
  // The serialized form, credentials included when the text had them.
  const std::string& text() const { return text_; }
  // Lower case, without the ":".
  const std::string& scheme() const { return scheme_; }
  // Lower case; an IPv6 address in brackets ("[::1]"); empty when the URL
  // has none (e.g. "mailto:a@b").
  const std::string& host() const { return host_; }
  // Only an explicit port that is not the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // "scheme://host[:port]", or "null" for a URL without a host.
  std::string origin() const;
  const std::string& path() const { return path_; }
  // Without the "?"; absent when the URL has no query.
  const std::optional<std::string>& query() const { return query_; }

  friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

 private:
  friend struct UrlBuilder;
  std::string text_;
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
  std::string path_;
  std::optional<std::string> query_;
};

// Parses an absolute URL; nullopt when the text does not parse as one.
std::optional<Url> parse(std::string_view absolute_url);

// Resolves a reference against a base by the standard rules: an absolute URL
// stands alone, "//host/p" keeps the scheme, "/p" replaces path, query and
// fragment, "p" replaces the last path segment and drops the query, "?q"
// replaces the query, "#f" the fragment.
std::optional<Url> resolve(const Url& base, std::string_view reference);

// The text with any "user:password@" of its authority removed; other text
// is left exactly as it was.
std::string without_credentials(std::string_view url_text);

}  // namespace tidewell::url
