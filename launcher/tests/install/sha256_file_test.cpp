/*
 * Tests sha256_file against OpenSSL's one-shot SHA-256, including its per-read progress callback
 * and its errors. It also tests hex_lower, and sha256_file_with_progress, which reports
 * verification progress under a manifest entry's name and size.
 */
#include "install/sha256_file.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

std::string one_shot(const std::string& content) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
  std::string text;
  hex_lower(digest, text);
  return text;
}

// Deterministic bytes that vary along the file. For i = 7 the byte is (917 + 1) & 0xFF = 150.
std::string pattern(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return content;
}

class Hashing : public ::testing::Test {
 protected:
  test::TempDir dir;

  fs::path put(const std::string& content) {
    const fs::path path = dir.path() / "f.bin";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }
};

TEST_F(Hashing, MatchesTheOneShotDigestAtEveryBufferBoundary) {
  // The sizes sit around the 65536-byte read buffer, and the callback gets each read's byte count.
  // 65537 bytes take two reads, 65536 and 1. 200000 bytes take four, the last of 3392. An empty
  // file takes none.
  for (const std::size_t size : {0ul, 1ul, 65535ul, 65536ul, 65537ul, 131072ul, 200000ul}) {
    const std::string content = pattern(size);
    std::vector<std::uint64_t> reads;
    const auto digest = sha256_file(put(content), [&](std::uint64_t n) { reads.push_back(n); });
    ASSERT_TRUE(digest.has_value()) << size;
    EXPECT_EQ(*digest, one_shot(content)) << size;
    EXPECT_EQ(std::accumulate(reads.begin(), reads.end(), std::uint64_t{0}), size);
    EXPECT_EQ(reads.size(), (size + 65535) / 65536) << size;  // the read that finds the end reports nothing
  }
  EXPECT_EQ(*sha256_file(put("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// Failures keep the system's error code: ENOENT with kind not_found for a missing file, and EISDIR
// for a folder.
TEST_F(Hashing, ErrorsComeBackAsTheyAre) {
  const auto missing = sha256_file(dir.path() / "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, IoError::Kind::not_found);
  EXPECT_EQ(missing.error().code, ENOENT);

  const auto folder = sha256_file(dir.path());
  ASSERT_FALSE(folder.has_value());
  EXPECT_EQ(folder.error().code, EISDIR);
}

TEST(HexLower, KeepsLeadingZeros) {
  // hex_lower appends to what the string already holds, two digits per byte.
  std::string text = "x";
  const unsigned char bytes[] = {0x05, 0xAB, 0x00, 0xF0};
  hex_lower(bytes, text);
  EXPECT_EQ(text, "x05ab00f0");
}

class Events : public EventSink {
 public:
  // Keeps only the payloads, in order, and ignores the event name.
  void emit(std::string_view, std::string payload_json) override { payloads.push_back(std::move(payload_json)); }
  std::vector<std::string> payloads;
};

TEST_F(Hashing, ReverificationReportsUnderTheManifestPathAndSize) {
  Events events;
  std::chrono::steady_clock::time_point now{};
  ProgressReporter reporter(events, 1000000, [&] { return now; });
  const ManifestFile planned{"data\\f.bin", "x", 999, "u", {}, false, false};

  // The clock is moved a second past its start, so the first read is reported. 70000 bytes take
  // reads of 65536 and 4464, both at the same instant. The name and fileTotal come from the
  // manifest entry (999), not from the file's real size.
  now += std::chrono::seconds(1);
  ASSERT_TRUE(sha256_file_with_progress(put(pattern(70000)), reporter, planned).has_value());
  ASSERT_EQ(events.payloads.size(), 1u);  // the second read fell inside the throttle window
  EXPECT_EQ(
      events.payloads[0],
      R"({"file":"data\\f.bin","fileDone":65536,"fileTotal":999,"totalDone":65536,"totalBytes":1000000,"phase":"verifying"})");

  now += std::chrono::seconds(1);
  // An empty file has no reads, so it reports nothing even a second later.
  ASSERT_TRUE(sha256_file_with_progress(put(""), reporter, {"empty", "x", 0, "u", {}, false, false}).has_value());
  EXPECT_EQ(events.payloads.size(), 1u);
}

}  // namespace
}  // namespace tidewell
