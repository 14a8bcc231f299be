#pragma once
// Runs a reference tool with its output thrown away and times it.

#include <string>
#include <vector>

namespace tidewell::bench {

// Wall-clock seconds from start to exit; throws when it cannot start or fails.
double run_command(const std::vector<std::string>& argv);

}  // namespace tidewell::bench
