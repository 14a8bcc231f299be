#include "platform/url.hpp"

#include <curl/curl.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include "platform/text.hpp"

namespace tidewell::url {

// Fills a Url from the parts that the functions below have normalised.
struct UrlBuilder {
  static Url make(std::string text, std::string scheme, std::string host, std::optional<std::uint16_t> port,
                  std::string path, std::optional<std::string> query) {
    Url url;
    url.text_ = std::move(text);
    url.scheme_ = std::move(scheme);
    url.host_ = std::move(host);
    url.port_ = port;
    url.path_ = std::move(path);
    url.query_ = std::move(query);
    return url;
  }
};

namespace {

struct HandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using Handle = std::unique_ptr<CURLU, HandleDeleter>;

// Schemes other than curl's own are kept; spaces are let in so that they can
// be percent-encoded below instead of refused.
constexpr unsigned int set_flags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

std::optional<std::string> get_part(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK) return std::nullopt;
  std::string value(raw);
  curl_free(raw);
  return value;
}

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file" || scheme == "ws" ||
         scheme == "wss";
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// The length of a leading "scheme:" without its colon, or 0 when the text
// does not start with one.
std::size_t scheme_length(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// Drops leading and trailing C0 controls and spaces and every tab and
// newline, as the URL rules do before parsing.
std::string prepare(std::string_view input) {
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

enum class Component { opaque_path, path, query, fragment, any };

bool must_encode(unsigned char c, Component component, bool special) {
  if (c < 0x20 || c >= 0x7F) return true;
  switch (component) {
    case Component::opaque_path:
      return false;
    case Component::any:
      return c == ' ' || c == '"' || c == '<' || c == '>';
    case Component::fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case Component::query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || (special && c == '\'');
    case Component::path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' || c == '{' ||
             c == '}';
  }
  return false;
}

// Percent-encodes what may not stand in the component; existing "%xx"
// sequences are kept as they are.
std::string encode(std::string_view part, Component component, bool special) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(part.size());
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (must_encode(byte, component, special)) {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::uint16_t> parse_port(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
  if (error != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return port;
}

// An internationalised domain name in its ASCII form, as the URL rules map
// it (UTS #46, non-transitional, hyphens not checked); none when the name is
// not a valid domain. Plain ASCII names pass unchanged.
std::optional<std::string> domain_to_ascii(const std::string& host) {
  if (std::ranges::all_of(host, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return host;
  UErrorCode status = U_ZERO_ERROR;
  static const std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status),
      &uidna_close);
  if (!idna) return std::nullopt;
  std::string ascii(host.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  status = U_ZERO_ERROR;
  const int32_t length = uidna_nameToASCII_UTF8(idna.get(), host.data(), static_cast<int32_t>(host.size()),
                                                ascii.data(), static_cast<int32_t>(ascii.size()), &info, &status);
  constexpr uint32_t ignored = UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                               UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::nullopt;
  ascii.resize(static_cast<std::size_t>(length));
  return ascii;
}

// Writes the URL held by the handle the way the URL rules write it.
std::optional<Url> finish(CURLU* handle) {
  const auto scheme = get_part(handle, CURLUPART_SCHEME);
  if (!scheme) return std::nullopt;
  const std::string lower_scheme = text::ascii_lower(*scheme);
  const bool special = is_special(lower_scheme);

  std::string host = get_part(handle, CURLUPART_HOST).value_or("");
  if (special) {
    auto ascii = domain_to_ascii(host);
    if (!ascii) return std::nullopt;
    host = std::move(*ascii);
  }
  host = text::ascii_lower(host);
  if (!host.empty() && curl_url_set(handle, CURLUPART_HOST, host.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto text = get_part(handle, CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (!text) return std::nullopt;

  // curl writes path, query and fragment after the authority as given; they
  // are split off and re-encoded here (setting them back would make curl
  // lower-case existing escapes, and it drops an empty query).
  const std::size_t authority = text->find("://");
  const std::size_t tail_start = authority == std::string::npos ? authority : text->find('/', authority + 3);
  if (tail_start == std::string::npos) return std::nullopt;
  std::string_view tail = std::string_view(*text).substr(tail_start);
  std::optional<std::string_view> fragment;
  if (const std::size_t hash = tail.find('#'); hash != std::string_view::npos) {
    fragment = tail.substr(hash + 1);
    tail = tail.substr(0, hash);
  }
  std::optional<std::string> query;
  if (const std::size_t question = tail.find('?'); question != std::string_view::npos) {
    query = encode(tail.substr(question + 1), Component::query, special);
    tail = tail.substr(0, question);
  }
  std::string path = encode(tail, Component::path, special);

  std::string serialized = text->substr(0, tail_start) + path;
  if (query) serialized += "?" + *query;
  if (fragment) serialized += "#" + encode(*fragment, Component::fragment, special);
  return UrlBuilder::make(std::move(serialized), lower_scheme, std::move(host),
                          parse_port(get_part(handle, CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)), std::move(path),
                          std::move(query));
}
// A URL of a scheme that is not special and whose text has no "//" after
// the colon ("mailto:a@b"): the URL rules give it an opaque path and no host.
// curl's parser wants an authority, so this form is taken apart here.
std::optional<Url> parse_opaque(std::string_view text) {
  const std::size_t length = scheme_length(text);
  if (length == 0) return std::nullopt;
  const std::string scheme = text::ascii_lower(text.substr(0, length));
  std::string_view rest = text.substr(length + 1);
  if (is_special(scheme) || rest.starts_with("//")) return std::nullopt;

  std::optional<std::string> fragment;
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = encode(rest.substr(hash + 1), Component::fragment, false);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string> query;
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    query = encode(rest.substr(question + 1), Component::query, false);
    rest = rest.substr(0, question);
  }
  std::string path = encode(rest, Component::opaque_path, false);

  std::string serialized = scheme + ":" + path;
  if (query) serialized += "?" + *query;
  if (fragment) serialized += "#" + *fragment;
  return UrlBuilder::make(std::move(serialized), scheme, "", std::nullopt, std::move(path), std::move(query));
}

std::optional<Url> parse_prepared(const std::string& text) {
  if (scheme_length(text) == 0) return std::nullopt;  // curl would let a scheme start with a digit
  Handle handle(curl_url());
  if (!handle) return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), set_flags) != CURLUE_OK) return parse_opaque(text);
  return finish(handle.get());
}

}  // namespace

std::string Url::origin() const {
  if (host_.empty()) return "null";
  std::string out = scheme_ + "://" + host_;
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

std::optional<Url> parse(std::string_view absolute_url) { return parse_prepared(prepare(absolute_url)); }

std::optional<Url> resolve(const Url& base, std::string_view reference) {
  const std::string prepared = prepare(reference);
  if (scheme_length(prepared) != 0) return parse_prepared(prepared);

  Handle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.text().c_str(), set_flags) != CURLUE_OK) {
    return std::nullopt;
  }
  if (prepared.starts_with("//")) return parse_prepared(base.scheme() + ":" + prepared);

  CURLUcode result = CURLUE_OK;
  if (prepared.empty() || prepared.front() == '#') {
    // Only the fragment changes; curl would take "#f" for a path.
    const char* fragment = prepared.empty() ? nullptr : prepared.c_str() + 1;
    result = curl_url_set(handle.get(), CURLUPART_FRAGMENT, fragment, 0);
  } else {
    // curl would encode what it dislikes in lower-case escapes; encode first
    // what may stand in none of path, query and fragment.
    const std::string encoded = encode(prepared, Component::any, false);
    result = curl_url_set(handle.get(), CURLUPART_URL, encoded.c_str(), set_flags);
  }
  if (result != CURLUE_OK) return std::nullopt;
  return finish(handle.get());
}

std::string without_credentials(std::string_view url_text) {
  std::size_t start = 0;
  if (const std::size_t length = scheme_length(url_text); length != 0) start = length + 1;
  if (url_text.substr(start, 2) != "//") return std::string(url_text);
  start += 2;
  const std::size_t end = std::min(url_text.find_first_of("/?#\\", start), url_text.size());
  const std::size_t at = url_text.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url_text);
  return std::string(url_text.substr(0, start)) + std::string(url_text.substr(start + at + 1));
}

}  // namespace tidewell::url
