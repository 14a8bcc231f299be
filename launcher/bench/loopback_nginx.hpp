#pragma once
// nginx serving a folder on 127.0.0.1, started for the benchmarks and
// stopped with them.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace tidewell::bench {

class LoopbackNginx {
 public:
  // Serves `root`; its configuration, logs and temporary files go to `prefix`.
  LoopbackNginx(const std::filesystem::path& root, const std::filesystem::path& prefix);
  ~LoopbackNginx();
  LoopbackNginx(const LoopbackNginx&) = delete;
  LoopbackNginx& operator=(const LoopbackNginx&) = delete;

  // "http://127.0.0.1:{port}/{name}"
  std::string url(const std::string& name) const;

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace tidewell::bench
