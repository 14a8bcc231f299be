/*
 * Runs an update's jobs on threads of their own. download_stream_poll starts jobs up to the limit,
 * then waits on the condition variable until a job pushes its Finished record. It then joins that
 * thread and returns the result or rethrows the job's exception. The destructor sets the shared
 * cancel flag and joins every thread that was not handed over.
 */
#include "patch/download_stream.hpp"

#include <algorithm>
#include <utility>

namespace tidewell {

DownloadStream::DownloadStream(std::vector<DownloadJob> jobs, std::size_t parallelism, DownloadContext context)
    : jobs_(std::move(jobs)), parallelism_(std::max<std::size_t>(parallelism, 1)), context_(std::move(context)) {}

DownloadStream::~DownloadStream() {
  cancel_.store(true);
  for (auto& [job, thread] : unfinished_) thread.join();
}

void DownloadStream::start(std::size_t job) {
  unfinished_.emplace(job, std::thread([this, job] { run(job); }));
}

void DownloadStream::run(std::size_t job) {
  Finished finished{.job = job};
  try {
    finished.result = download_file(jobs_[job], context_, cancel_);
  } catch (...) {
    // The exception is caught because an uncaught one on a worker thread would terminate the
    // program; the poll rethrows it on the polling thread.
    finished.failure = std::current_exception();
  }
  const std::lock_guard lock(mutex_);
  finished_.push_back(std::move(finished));
  finished_changed_.notify_one();
}

std::optional<DownloadResult> download_stream_poll(DownloadStream& stream) {
  while (stream.unfinished_.size() < stream.parallelism_ && stream.next_ < stream.jobs_.size())
    stream.start(stream.next_++);
  if (stream.unfinished_.empty()) return std::nullopt;

  DownloadStream::Finished finished;
  {
    std::unique_lock lock(stream.mutex_);
    stream.finished_changed_.wait(lock, [&] { return !stream.finished_.empty(); });
    finished = std::move(stream.finished_.front());
    stream.finished_.pop_front();
  }
  const auto thread = stream.unfinished_.find(finished.job);
  // This thread has already queued its record, so the join only waits for it to return.
  thread->second.join();
  stream.unfinished_.erase(thread);

  if (finished.failure) std::rethrow_exception(finished.failure);
  return std::move(finished.result);
}

}  // namespace tidewell
