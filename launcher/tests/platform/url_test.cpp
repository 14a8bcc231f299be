/*
 * Tests the URL parser, reference resolver and credential stripper with tables. Each row feeds a
 * text to parse, resolve or without_credentials and compares the normalised text and parts with
 * expected values. The parse table shows the normal form the parser must write. It lowercases the
 * scheme and host, drops a default port and writes an empty path as "/". It widens short or hex
 * IPv4 hosts to dotted decimal, percent-encodes spaces and non-ASCII bytes, and removes dot
 * segments. It also trims surrounding whitespace and drops an empty query or fragment. Resolution
 * is measured against one fixed base, so each reference form shows which parts of the base it
 * keeps.
 */
#include "platform/url.hpp"

#include <gtest/gtest.h>

namespace tidewell::url {
namespace {

// One row of the parse table. port and query are optional, so {} means the parsed URL must report
// no port or no query at all, which is not the same as an empty query string.
struct ParseCase {
  const char* input;
  const char* text;
  const char* scheme;
  const char* host;
  std::optional<std::uint16_t> port;
  const char* path;
  std::optional<std::string> query;
};

TEST(Url, WritesTheUrlAsTheRulesDo) {
  // Worked rows: ":443" on https and ":80" on http come back as no port, while 8443 and 8080 stay.
  // "127.1" widens to 127.0.0.1. "?#" leaves neither a query nor a fragment. Escapes already
  // present (%41%7e) are kept as written while the braces are encoded. mailto keeps an empty host
  // and its opaque path, spaces included.
  const ParseCase cases[] = {
      {"https://EXAMPLE.com:443/a", "https://example.com/a", "https", "example.com", {}, "/a", {}},
      {"HTTPS://Example.COM", "https://example.com/", "https", "example.com", {}, "/", {}},
      {"http://localhost:80/x?y=1", "http://localhost/x?y=1", "http", "localhost", {}, "/x", "y=1"},
      {"https://example.com:8443/", "https://example.com:8443/", "https", "example.com", 8443, "/", {}},
      {"http://[::1]:8080/x", "http://[::1]:8080/x", "http", "[::1]", 8080, "/x", {}},
      {"http://127.1/", "http://127.0.0.1/", "http", "127.0.0.1", {}, "/", {}},
      {"http://0x7f.0.0.1/", "http://127.0.0.1/", "http", "127.0.0.1", {}, "/", {}},
      {"ftp://x/", "ftp://x/", "ftp", "x", {}, "/", {}},
      {"https://a.com/a b?c d", "https://a.com/a%20b?c%20d", "https", "a.com", {}, "/a%20b", "c%20d"},
      {"https://a.com/\xC3\xBC?\xC3\xA4", "https://a.com/%C3%BC?%C3%A4", "https", "a.com", {}, "/%C3%BC", "%C3%A4"},
      {"https://a.com/%41%7e/{x}", "https://a.com/%41%7e/%7Bx%7D", "https", "a.com", {}, "/%41%7e/%7Bx%7D", {}},
      {"https://a.com/a/../b/./c", "https://a.com/b/c", "https", "a.com", {}, "/b/c", {}},
      {"  https://a.com/x\t \n", "https://a.com/x", "https", "a.com", {}, "/x", {}},
      {"https://a.com/x?#", "https://a.com/x", "https", "a.com", {}, "/x", {}},
      {"https://u:p@a.com/", "https://u:p@a.com/", "https", "a.com", {}, "/", {}},
      {"mailto:a@b", "mailto:a@b", "mailto", "", {}, "a@b", {}},
      {"MailTo:a b?subject=x", "mailto:a b?subject=x", "mailto", "", {}, "a b", "subject=x"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.input);
    const auto url = parse(c.input);
    // ASSERT ends the whole test at the first row that fails to parse, because url would be
    // dereferenced next. SCOPED_TRACE names the input of that row.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->text(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
  }
}

TEST(Url, RefusesTextsThatAreNotAbsoluteUrls) {
  // Each input lacks something an absolute URL needs: a scheme, a port within 16 bits (99999 is
  // not), a host without spaces, or a scheme that begins with a letter. "http:example.com" is
  // refused although mailto accepts the same shape, so http requires the "//" form.
  for (const char* input : {"", "example.com/x", "/api/news", "//example.com/x", "https://a.com:99999/",
                            "https://exa mple.com/", "1http://a.com/", "http:example.com"}) {
    EXPECT_FALSE(parse(input)) << input;
  }
}

TEST(Url, InternationalisedHostsAreWrittenInAscii) {
  // The UTF-8 literal is split in two so the last \x escape does not swallow the following "c" as
  // a further hex digit.
  const auto url = parse("https://B\xC3\xBC" "cher.example:8443/x");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host(), "xn--bcher-kva.example");
  EXPECT_EQ(url->origin(), "https://xn--bcher-kva.example:8443");
  EXPECT_EQ(url->text(), "https://xn--bcher-kva.example:8443/x");
}

TEST(Url, OriginLeavesTheDefaultPortOut) {
  // The port appears in the origin only when it is not the scheme's default. A URL without a host,
  // such as mailto, gives the literal text "null".
  EXPECT_EQ(parse("https://Example.com:443/a?b")->origin(), "https://example.com");
  EXPECT_EQ(parse("http://127.0.0.1:8080/a")->origin(), "http://127.0.0.1:8080");
  EXPECT_EQ(parse("http://[::1]/")->origin(), "http://[::1]");
  EXPECT_EQ(parse("mailto:a@b")->origin(), "null");
}

struct ResolveCase {
  const char* reference;
  const char* expected;
};

TEST(Url, ResolvesReferencesByTheStandardRules) {
  // The base has a query and a fragment so the rows show what each reference keeps. "?q" replaces
  // only the query and "#f" keeps the query. An empty reference drops only the fragment. A
  // relative path replaces the last segment "b", and "//" or a full URL replaces the host or
  // scheme.
  const auto base = parse("https://h.com/a/b?c=1#d");
  ASSERT_TRUE(base);
  const ResolveCase cases[] = {
      {"/api/news?limit=6", "https://h.com/api/news?limit=6"},
      {"/", "https://h.com/"},
      {"x", "https://h.com/a/x"},
      {"files/a.bin", "https://h.com/a/files/a.bin"},
      {"../up", "https://h.com/up"},
      {"?q", "https://h.com/a/b?q"},
      {"#f", "https://h.com/a/b?c=1#f"},
      {"", "https://h.com/a/b?c=1"},
      {"//Other.com/p", "https://other.com/p"},
      {"https://b.com:443/z", "https://b.com/z"},
      {"http://EVIL.com:80/", "http://evil.com/"},
      {"ftp://f/x", "ftp://f/x"},
      {"mailto:a@b", "mailto:a@b"},
      {"/news/a b\xC3\xA9", "https://h.com/news/a%20b%C3%A9"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.reference);
    const auto resolved = resolve(*base, c.reference);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->text(), c.expected);
  }
}

TEST(Url, ResolvingKeepsThePortOfTheBase) {
  const auto base = parse("http://127.0.0.1:8080/deep/path");
  ASSERT_TRUE(base);
  EXPECT_EQ(resolve(*base, "/api/realms")->text(), "http://127.0.0.1:8080/api/realms");
}

TEST(Url, WithoutCredentialsDropsOnlyTheUserInfo) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // The input is a plain string, so text that is not a URL comes back unchanged. Only the userinfo
  // in the authority is removed, up to its last "@": "a:b@c@" goes entirely, while "@" in a path
  // or query stays.
  for (const Case& c :
       {Case{"https://u:p@a.com/x?y@z", "https://a.com/x?y@z"}, Case{"https://user@a.com:8443/", "https://a.com:8443/"},
        Case{"http://a:b@c@127.0.0.1/", "http://127.0.0.1/"}, Case{"https://a.com/p@q", "https://a.com/p@q"},
        Case{"mailto:a@b", "mailto:a@b"}, Case{"not a url", "not a url"}}) {
    EXPECT_EQ(without_credentials(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace tidewell::url
