#include "patch/progress.hpp"

#include <algorithm>

#include "patch/saturating.hpp"

namespace tidewell {

std::string_view phase_text(ProgressPhase phase) {
  return phase == ProgressPhase::Verifying ? "verifying" : "downloading";
}

nlohmann::ordered_json progress_to_json(const PatchProgress& progress) {
  nlohmann::ordered_json json;
  json["file"] = progress.file;
  json["fileDone"] = progress.file_done;
  json["fileTotal"] = progress.file_total;
  json["totalDone"] = progress.total_done;
  json["totalBytes"] = progress.total_bytes;
  json["phase"] = phase_text(progress.phase);
  return json;
}

ProgressReporter::ProgressReporter(EventSink& sink, std::uint64_t total_bytes, Clock clock)
    : sink_(sink), total_bytes_(total_bytes), clock_(std::move(clock)), last_emit_(clock_()) {}

void ProgressReporter::start_file(std::string_view path, std::uint64_t size, ProgressPhase phase) {
  const std::lock_guard guard(lock_);
  file_ = path;
  file_done_ = 0;
  file_total_ = size;
  phase_ = phase;
}

void ProgressReporter::add_download_bytes(std::string_view path, std::uint64_t written, std::uint64_t credited,
                                          ProgressPhase phase) {
  const std::lock_guard guard(lock_);
  credited_ = saturating_add(credited_, credited);
  if (file_ == path) {
    file_done_ = written;
    phase_ = phase;
  }
  if (due()) send(credited_);
}

void ProgressReporter::set_downloading() {
  const std::lock_guard guard(lock_);
  phase_ = ProgressPhase::Downloading;
}

void ProgressReporter::add_verify_bytes(std::string_view path, std::uint64_t size, std::uint64_t n) {
  const std::lock_guard guard(lock_);
  if (file_ != path || phase_ != ProgressPhase::Verifying) {
    file_ = path;
    file_done_ = 0;
    file_total_ = size;
    phase_ = ProgressPhase::Verifying;
  }
  file_done_ = saturating_add(file_done_, n);
  if (due()) send(saturating_add(credited_, file_done_));
}

void ProgressReporter::file_verified(std::string_view path, std::uint64_t size) {
  const std::lock_guard guard(lock_);
  credited_ = saturating_add(credited_, size);
  file_ = path;
  file_done_ = size;
  file_total_ = size;
  phase_ = ProgressPhase::Verifying;
  send(credited_);
}

void ProgressReporter::finish_progress() {
  const std::lock_guard guard(lock_);
  send(credited_);
}

bool ProgressReporter::due() const { return clock_() - last_emit_ >= throttle; }

// Raises "totalDone" toward the candidate, never past `total_bytes_` and
// never below its last value, then sends the figures. The lock is held.
void ProgressReporter::send(std::uint64_t candidate) {
  const std::uint64_t high = std::max(total_bytes_, total_done_);
  const std::uint64_t low = std::max(candidate, total_done_);
  total_done_ = std::min(high, low);
  last_emit_ = clock_();
  const PatchProgress progress{file_, file_done_, file_total_, total_done_, total_bytes_, phase_};
  sink_.emit(patch_progress_event, progress_to_json(progress).dump());
}

}  // namespace tidewell
