#pragma once
// What the download and apply_update tests share: a sink that keeps every
// progress event, digests of test contents, and small file helpers.

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "install/sha256_file.hpp"
#include "platform/events.hpp"

namespace tidewell::test {

// Keeps the payloads of "patch://progress"; safe from any thread.
class ProgressSink : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    const std::lock_guard lock(mutex_);
    if (event == "patch://progress") events_.push_back(nlohmann::json::parse(payload_json));
  }
  std::vector<nlohmann::json> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> events_;
};

inline std::string sha256_of(std::string_view content) {
  unsigned char digest[32];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  hex_lower(digest, text);
  return text;
}

inline void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tidewell::test
