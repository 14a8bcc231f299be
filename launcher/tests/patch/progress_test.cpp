#include "patch/progress.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using namespace std::chrono_literals;

class CapturingSink : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    EXPECT_EQ(event, "patch://progress");
    payloads.push_back(std::move(payload_json));
  }
  std::vector<std::string> payloads;
};

std::string payload(std::string file, std::uint64_t file_done, std::uint64_t file_total, std::uint64_t total_done,
                    std::uint64_t total_bytes, std::string phase) {
  return R"({"file":")" + file + R"(","fileDone":)" + std::to_string(file_done) + R"(,"fileTotal":)" +
         std::to_string(file_total) + R"(,"totalDone":)" + std::to_string(total_done) + R"(,"totalBytes":)" +
         std::to_string(total_bytes) + R"(,"phase":")" + phase + R"("})";
}

class Reporter : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now{};
  CapturingSink sink;

  ProgressReporter make(std::uint64_t total_bytes) {
    return ProgressReporter(sink, total_bytes, [this] { return now; });
  }
};

TEST_F(Reporter, FinishAloneSendsTheStartingFigures) {
  auto reporter = make(123);
  reporter.finish_progress();
  EXPECT_EQ(sink.payloads, (std::vector<std::string>{payload("", 0, 0, 0, 123, "downloading")}));
}

TEST_F(Reporter, ThrottlesToOneEventPer33Milliseconds) {
  auto reporter = make(1000);
  reporter.start_file("a.bin", 100, ProgressPhase::Downloading);
  reporter.add_download_bytes("a.bin", 10, 10, ProgressPhase::Downloading);  // at creation
  now += 32'999'999ns;
  reporter.add_download_bytes("a.bin", 20, 10, ProgressPhase::Downloading);
  EXPECT_TRUE(sink.payloads.empty());
  now += 1ns;  // exactly 33 ms
  reporter.add_download_bytes("a.bin", 30, 10, ProgressPhase::Downloading);
  now += 20ms;
  reporter.add_download_bytes("a.bin", 40, 10, ProgressPhase::Downloading);
  now += 13ms;
  reporter.add_download_bytes("a.bin", 50, 10, ProgressPhase::Downloading);
  now += 2s;
  reporter.add_download_bytes("a.bin", 60, 10, ProgressPhase::Downloading);
  EXPECT_EQ(sink.payloads, (std::vector<std::string>{
                               payload("a.bin", 30, 100, 30, 1000, "downloading"),
                               payload("a.bin", 50, 100, 50, 1000, "downloading"),
                               payload("a.bin", 60, 100, 60, 1000, "downloading"),
                           }));
}

TEST_F(Reporter, ForcedSendsIgnoreAndRestartTheWindow) {
  auto reporter = make(100);
  now += 30ms;
  reporter.file_verified("v.bin", 10);  // within 33 ms of creation
  now += 10ms;
  reporter.add_download_bytes("x", 5, 5, ProgressPhase::Downloading);  // 40 ms after creation, 10 after the send
  now += 23ms;
  reporter.add_download_bytes("x", 5, 5, ProgressPhase::Downloading);
  reporter.finish_progress();
  EXPECT_EQ(sink.payloads, (std::vector<std::string>{
                               payload("v.bin", 10, 10, 10, 100, "verifying"),
                               payload("v.bin", 10, 10, 20, 100, "verifying"),
                               payload("v.bin", 10, 10, 20, 100, "verifying"),
                           }));
}

TEST_F(Reporter, TotalDoneNeverPassesTotalBytesNorFalls) {
  auto reporter = make(100);
  reporter.add_download_bytes("a", 150, 150, ProgressPhase::Downloading);
  reporter.finish_progress();
  EXPECT_EQ(sink.payloads.back(), payload("", 0, 0, 100, 100, "downloading"));

  // Hashing shows in the total while it runs, and a failed verification
  // does not make the total fall back.
  sink.payloads.clear();
  auto verifying = make(100);
  verifying.add_download_bytes("d", 40, 40, ProgressPhase::Downloading);
  now += 33ms;
  verifying.add_verify_bytes("u.bin", 10, 10);
  verifying.set_downloading();
  now += 33ms;
  verifying.add_download_bytes("d", 40, 0, ProgressPhase::Downloading);
  EXPECT_EQ(sink.payloads, (std::vector<std::string>{
                               payload("u.bin", 10, 10, 50, 100, "verifying"),
                               payload("u.bin", 10, 10, 50, 100, "downloading"),
                           }));

  // Sums that would wrap saturate instead.
  sink.payloads.clear();
  auto huge = make(UINT64_MAX);
  huge.add_download_bytes("h", 0, UINT64_MAX - 1, ProgressPhase::Downloading);
  huge.add_download_bytes("h", 0, 5, ProgressPhase::Downloading);
  huge.finish_progress();
  EXPECT_EQ(sink.payloads.back(), payload("", 0, 0, UINT64_MAX, UINT64_MAX, "downloading"));
}

TEST_F(Reporter, FiguresFollowTheCurrentFile) {
  auto reporter = make(1000);
  reporter.start_file("a", 100, ProgressPhase::Downloading);
  reporter.start_file("b", 200, ProgressPhase::Downloading);
  now += 33ms;
  reporter.add_download_bytes("a", 70, 70, ProgressPhase::Downloading);  // credited only
  EXPECT_EQ(sink.payloads.back(), payload("b", 0, 200, 70, 1000, "downloading"));

  // Re-hashing after set_downloading starts the file again from 0.
  reporter.add_verify_bytes("c", 50, 20);
  reporter.set_downloading();
  reporter.add_verify_bytes("c", 50, 5);
  now += 33ms;
  reporter.add_verify_bytes("c", 50, 5);
  EXPECT_EQ(sink.payloads.back(), payload("c", 10, 50, 80, 1000, "verifying"));
}

TEST(ProgressJson, KeysInOrder) {
  const PatchProgress progress{"dir\\é.pak", 1, 2, 3, 4, ProgressPhase::Verifying};
  EXPECT_EQ(progress_to_json(progress).dump(),
            R"({"file":"dir\\é.pak","fileDone":1,"fileTotal":2,"totalDone":3,"totalBytes":4,"phase":"verifying"})");
}

}  // namespace
}  // namespace tidewell
