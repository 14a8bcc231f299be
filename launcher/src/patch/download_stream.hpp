#pragma once
// The downloads of one game update: up to N at a time, each on a thread of
// its own, started in job order and handed over in the order they finish.
// Dropping the stream cancels the downloads still running and waits for them
// to stop; files already installed stay installed.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "patch/download_file.hpp"

namespace tidewell {

class DownloadStream {
 public:
  // Starts nothing; `parallelism` is at least 1.
  DownloadStream(std::vector<DownloadJob> jobs, std::size_t parallelism, DownloadContext context);
  ~DownloadStream();
  DownloadStream(const DownloadStream&) = delete;
  DownloadStream& operator=(const DownloadStream&) = delete;

 private:
  friend std::optional<DownloadResult> download_stream_poll(DownloadStream& stream);

  struct Finished {
    std::size_t job = 0;
    std::optional<DownloadResult> result;
    std::exception_ptr failure;  // a job that threw: rethrown by the poll that takes it
  };

  void start(std::size_t job);
  void run(std::size_t job);

  const std::vector<DownloadJob> jobs_;
  const std::size_t parallelism_;
  const DownloadContext context_;
  std::atomic<bool> cancel_{false};

  // Touched only by the thread that polls.
  std::size_t next_ = 0;
  std::unordered_map<std::size_t, std::thread> unfinished_;

  std::mutex mutex_;
  std::condition_variable finished_changed_;
  std::deque<Finished> finished_;  // in finishing order, not yet handed over
};

// The next result in finishing order, waiting while downloads run; none once
// every job has been started and handed over (at once when there are none).
// New downloads start only here, so at most N are ever in flight.
std::optional<DownloadResult> download_stream_poll(DownloadStream& stream);

}  // namespace tidewell
