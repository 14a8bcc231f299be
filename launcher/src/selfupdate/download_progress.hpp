#pragma once
// The payload of "launcher://progress": bytes of the launcher package
// received so far, and the length its response announced (0 when none).

#include <cstdint>
#include <nlohmann/json.hpp>

namespace tidewell {

inline constexpr const char* launcher_progress_event = "launcher://progress";

struct DownloadProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;

  bool operator==(const DownloadProgress&) const = default;
};

// {"done": ..., "total": ...}, in that order.
nlohmann::ordered_json to_json(const DownloadProgress& progress);

}  // namespace tidewell
