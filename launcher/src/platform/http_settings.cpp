#include "platform/http_settings.hpp"

namespace tidewell::http {

using std::chrono::seconds;

std::string launcher_user_agent() { return std::string("tidewell-launcher/") + TIDEWELL_VERSION; }

ClientSettings api_client_settings(std::string_view roots_pem) {
  ClientSettings settings;
  settings.user_agent = launcher_user_agent();
  settings.timeouts.connect = seconds(5);
  settings.timeouts.total = seconds(10);
  settings.roots_pem = roots_pem;
  return settings;
}

ClientSettings download_client_settings(std::string_view roots_pem) {
  ClientSettings settings;
  settings.user_agent = launcher_user_agent();
  settings.timeouts.connect = seconds(10);
  settings.timeouts.read = seconds(30);
  settings.roots_pem = roots_pem;
  return settings;
}

}  // namespace tidewell::http
