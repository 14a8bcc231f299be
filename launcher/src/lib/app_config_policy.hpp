#pragma once
// The page's content security policy: everything from the page's own
// origin, pictures also from the built-in site origin and data: URLs, the
// window shell's page-to-native channel, and no objects, base URL changes
// or frames. Nothing admits inline script, inline style or evaluation.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The nine directives in their fixed order, "; " between them, with
// `site_origin` ("https://host") the one outside origin of img-src.
std::string content_security_policy(std::string_view site_origin);

// Hashes of inline scripts and styles the policy admits, by page path: the
// page has none, so "/index.html" lists none.
using PolicyHashes = std::map<std::string, std::vector<std::string>>;
PolicyHashes page_policy_hashes();

}  // namespace tidewell
