#pragma once
// The progress figures of one run of apply_update and the sender of
// "patch://progress": at most one throttled event per 33 ms, plus the forced
// ones (a file that passed re-verification, the end of the downloads).

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/events.hpp"

namespace tidewell {

inline constexpr std::string_view patch_progress_event = "patch://progress";

enum class ProgressPhase { Downloading, Verifying };

std::string_view phase_text(ProgressPhase phase);  // "downloading", "verifying"

// The payload of "patch://progress".
struct PatchProgress {
  std::string file;  // manifest path; "" before the first file
  std::uint64_t file_done = 0;
  std::uint64_t file_total = 0;
  std::uint64_t total_done = 0;  // never decreases, never above total_bytes
  std::uint64_t total_bytes = 0;
  ProgressPhase phase = ProgressPhase::Downloading;

  bool operator==(const PatchProgress&) const = default;
};

// {"file", "fileDone", "fileTotal", "totalDone", "totalBytes", "phase"}, in that order.
nlohmann::ordered_json progress_to_json(const PatchProgress& progress);

class ProgressReporter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds throttle{33};

  // `total_bytes`: the sum of the sizes of every planned file.
  ProgressReporter(EventSink& sink, std::uint64_t total_bytes, Clock clock = &std::chrono::steady_clock::now);

  // A download starts (no event).
  void start_file(std::string_view path, std::uint64_t size, ProgressPhase phase);
  // A piece of a download was written: `written` bytes of the file so far,
  // `credited` of this piece counting toward the total (throttled).
  void add_download_bytes(std::string_view path, std::uint64_t written, std::uint64_t credited, ProgressPhase phase);
  // A re-verification failed; the file will be downloaded (no event).
  void set_downloading();
  // `n` more bytes of a file being re-verified were hashed (throttled).
  void add_verify_bytes(std::string_view path, std::uint64_t size, std::uint64_t n);
  // A re-verified file matched its digest (always sends).
  void file_verified(std::string_view path, std::uint64_t size);
  // The downloads have ended (always sends).
  void finish_progress();

 private:
  bool due() const;
  void send(std::uint64_t candidate);

  EventSink& sink_;
  const std::uint64_t total_bytes_;
  const Clock clock_;

  std::mutex lock_;
  std::string file_;
  std::chrono::steady_clock::time_point last_emit_;
  ProgressPhase phase_ = ProgressPhase::Downloading;
  std::uint64_t credited_ = 0;
  std::uint64_t total_done_ = 0;
  std::uint64_t file_done_ = 0;
  std::uint64_t file_total_ = 0;
};

}  // namespace tidewell
