/*
 * Reads the proxy variables once per client and picks one proxy string for each request's scheme.
 */
#include "platform/http_proxy.hpp"

#include "platform/env.hpp"
#include "platform/text.hpp"

namespace tidewell::http {
namespace {

// An unset or empty variable means no value.
std::optional<std::string> read_either_case(const char* lower_name) {
  // The lower-case name is tried first, so it wins. An empty value falls through to the upper-case
  // one.
  for (const std::string& name : {std::string(lower_name), text::ascii_upper(lower_name)}) {
    env::Variable variable = env::read(name.c_str());
    if (variable.present() && !variable.value.empty()) return std::move(variable.value);
  }
  return std::nullopt;
}

}  // namespace

ProxySettings ProxySettings::from_environment() {
  return {read_either_case("http_proxy"), read_either_case("https_proxy"), read_either_case("all_proxy"),
          read_either_case("no_proxy")};
}

std::string ProxySettings::proxy_for(std::string_view scheme) const {
  // With only ALL_PROXY set, both schemes get its value. With only HTTPS_PROXY set, an http
  // request gets an empty string and connects directly.
  const std::optional<std::string>& own = scheme == "https" ? https : http;
  return own.value_or(all.value_or(""));
}

}  // namespace tidewell::http
