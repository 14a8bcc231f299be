#pragma once
// Reading the process environment, telling an absent variable, one whose
// value is not valid UTF-8, and a present one apart.

#include <string>

namespace tidewell::env {

struct Variable {
  enum class State { absent, not_unicode, present };
  State state = State::absent;
  std::string value;  // set only when present

  bool present() const { return state == State::present; }
};

Variable read(const char* name);

}  // namespace tidewell::env
