#include "platform/io_error.hpp"

#include <cstring>

namespace tidewell {

IoError IoError::from_errno(int code) {
  Kind kind = Kind::other;
  switch (code) {
    case ENOENT: kind = Kind::not_found; break;
    case EACCES:
    case EPERM: kind = Kind::permission_denied; break;
    case EEXIST: kind = Kind::already_exists; break;
    case EISDIR: kind = Kind::is_a_directory; break;
    case EINTR: kind = Kind::interrupted; break;
    default: break;
  }
  return {kind, code};
}

std::string IoError::text() const {
  char buffer[256];
  // GNU strerror_r returns the message, which may or may not use the buffer.
  const char* description = strerror_r(code, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(code) + ")";
}

}  // namespace tidewell
