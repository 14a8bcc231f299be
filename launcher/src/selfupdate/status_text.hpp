#pragma once
// HTTP statuses as the self-updater words them.

#include <string>

namespace tidewell {

// "404 Not Found"; a status without a standard reason phrase gets
// "<unknown status code>".
std::string status_with_reason(long status);

}  // namespace tidewell
