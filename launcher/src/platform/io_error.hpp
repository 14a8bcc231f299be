#pragma once
// The record of a failed file or process operation.

#include <cerrno>
#include <string>

namespace tidewell {

struct IoError {
  enum class Kind { not_found, permission_denied, already_exists, is_a_directory, interrupted, other };

  Kind kind = Kind::other;
  int code = 0;  // raw operating-system code (errno)

  // "{description} (os error {code})", e.g. "No such file or directory (os error 2)".
  std::string text() const;

  static IoError from_errno(int code);
  static IoError last() { return from_errno(errno); }
};

}  // namespace tidewell
