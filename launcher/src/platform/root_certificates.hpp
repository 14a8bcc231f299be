#pragma once
// The web root certificates the launcher's HTTP clients trust: a PEM bundle
// embedded in the program at build time, so that the system's certificate
// store is never consulted.

#include <span>
#include <string_view>

namespace tidewell::platform {

// Defined by the source file that the build generates from the bundle.
std::span<const unsigned char> embedded_root_certificates();

inline std::string_view embedded_roots_pem() {
  const auto bytes = embedded_root_certificates();
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tidewell::platform
