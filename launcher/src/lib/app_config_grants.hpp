#pragma once
// The page's access grants: which of the window shell's own operations the
// page in a window may call. They are declared in launcher/grants/main.json,
// built into the program, and name the built-in site origin and the
// community chat's invite origin by placeholder ("{site-origin}",
// "{chat-invite-origin}"). The launcher's own commands are outside them.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

struct PageGrants {
  std::string identifier;
  std::vector<std::string> windows;      // window labels the grants are bound to
  bool remote = false;                   // false: only the embedded page, no remote origin
  std::vector<std::string> permissions;  // "area:default" sets and single operations ("window:allow-close")
  std::vector<std::string> opener_urls;  // "{origin}/*" patterns, placeholders filled in

  bool operator==(const PageGrants&) const = default;

  // Whether the page in that window may call the operation (exact names).
  bool allows(std::string_view window, std::string_view permission) const;

  // Whether the opener may open the URL for the page: it must parse and
  // have the origin of one of the patterns. Comparing parsed origins keeps
  // look-alikes out ("https://site.example.evil/", "https://site.example@evil/").
  bool opener_may_open(std::string_view url) const;
};

// The grants file with its placeholders replaced by the two origins. Fails
// on a file the strict reader refuses, or on an opener pattern that is not
// an origin followed by "/*".
std::expected<PageGrants, std::string> read_page_grants(std::string_view grants_json, std::string_view site_origin,
                                                        std::string_view chat_invite_origin);

// The text of launcher/grants/main.json, built into the program.
extern const std::string_view main_window_grants_json;

}  // namespace tidewell
