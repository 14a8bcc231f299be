/*
 * Fills in the launcher's two client configurations, which differ only in their time-outs; both
 * keep the default redirect limit and policy.
 */
#include "platform/http_settings.hpp"

namespace tidewell::http {
namespace {

using std::chrono::seconds;

ClientSettings launcher_settings(std::string_view roots_pem, Timeouts timeouts) {
  ClientSettings settings;
  settings.user_agent = launcher_user_agent();
  settings.timeouts = timeouts;
  settings.roots_pem = roots_pem;
  return settings;
}

}  // namespace

std::string launcher_user_agent() { return std::string("tidewell-launcher/") + TIDEWELL_VERSION; }

ClientSettings api_client_settings(std::string_view roots_pem) {
  return launcher_settings(roots_pem, {.connect = seconds(5), .total = seconds(10), .read = {}});
}

ClientSettings download_client_settings(std::string_view roots_pem) {
  // With no total, a long download may run on as long as each piece arrives within 30 s.
  return launcher_settings(roots_pem, {.connect = seconds(10), .total = {}, .read = seconds(30)});
}

}  // namespace tidewell::http
