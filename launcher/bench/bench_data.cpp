/*
 * Builds the benchmark inputs in one data folder and reuses them across runs: a large file of
 * generated bytes, a tree of small files with a manifest and install state that match it, manifest
 * JSON text, and an in-memory install state. Files on disk are recognised on later runs by their
 * size or by a marker file, while the manifest and state records are rebuilt on every call.
 */
#include "bench_data.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace tidewell::bench {
namespace {

namespace fs = std::filesystem;

// 64 characters, the length of a hex SHA-256 digest, shared by every record.
const std::string fake_digest(64, 'a');

// Left-pads with zeros and never truncates: padded(12, 3) gives "012", and padded(1234, 3) gives
// "1234".
std::string padded(std::size_t value, std::size_t width) {
  std::string text = std::to_string(value);
  return std::string(width - std::min(text.size(), width), '0') + text;
}

// "d012/f012345.bin"
std::string tree_path(std::size_t i) { return "d" + padded(i / 1000, 3) + "/f" + padded(i, 6) + ".bin"; }

// Loops because a write may take fewer bytes than asked; a failed open or write throws.
void write_file(const fs::path& path, const char* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) throw std::runtime_error("cannot write " + path.string());
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

fs::path data_folder() {
  const char* configured = std::getenv("TIDEWELL_BENCH_DATA");
  fs::path folder = configured != nullptr && *configured != '\0' ? fs::path(configured) : fs::path("bench-data");
  fs::create_directories(folder);
  return fs::absolute(folder);
}

fs::path big_file(std::size_t size) {
  const fs::path path = data_folder() / ("big-" + std::to_string(size) + ".bin");
  std::error_code error;
  // The error code keeps a missing file from throwing; a file of exactly this size is reused as
  // is.
  if (fs::file_size(path, error) == size) return path;

  // Written under a second name and renamed only when full, so an interrupted run never leaves a
  // short file under the final name.
  const fs::path partial = path.string() + ".partial";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + partial.string());
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::uint64_t x = 0x9E3779B97F4A7C15u;
  for (std::size_t done = 0; done < size;) {
    for (auto& word : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      word = x;
    }
    const std::size_t n = std::min(size - done, block.size() * sizeof(std::uint64_t));
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) throw std::runtime_error("cannot write");
    done += n;
  }
  ::close(fd);
  fs::rename(partial, path);
  return path;
}

InstallTree install_tree(std::size_t count) {
  InstallTree tree;
  tree.root = data_folder() / ("tree-" + std::to_string(count));
  const fs::path done_marker = data_folder() / ("tree-" + std::to_string(count) + ".done");
  // The marker is written only after every file, so a tree left half-built is removed and made
  // again.
  if (!fs::exists(done_marker)) {
    fs::remove_all(tree.root);
    const std::string content(64, 'x');
    for (std::size_t i = 0; i < count; ++i) {
      if (i % 1000 == 0) fs::create_directories(tree.root / ("d" + padded(i / 1000, 3)));
      // File i holds i % 64 bytes, so sizes run from 0 to 63, the same size its manifest entry
      // gives.
      write_file(tree.root / tree_path(i), content.data(), i % 64);
    }
    write_file(done_marker, "", 0);
  }

  tree.manifest.version = 1;
  tree.manifest.files.reserve(count);
  tree.state.files.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string path = tree_path(i);
    tree.manifest.files.push_back({path, fake_digest, i % 64, "files/" + path, {}, false, false});
    // Each state record is stamped from the file on disk, so plan_patch should find the tree
    // unchanged.
    tree.state.files.push_back(file_stamp(path, fake_digest, tree.root / path));
  }
  return tree;
}

std::string manifest_text(std::size_t count) {
  std::string text = R"({"version":1,"executables":{"windows-x86_64":"bin/game.exe"},"remove":[],"files":[)";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    const std::string path = "data/" + tree_path(i);
    // Sizes are i * 997 and paths carry a "data/" prefix: i = 2 gives "data/d000/f000002.bin" of
    // size 1994.
    text += R"({"path":")" + path + R"(","sha256":")" + fake_digest + R"(","size":)" + std::to_string(i * 997) +
            R"(,"url":"files/)" + path + R"(","platforms":["windows-x86_64"],"exec":false,"seed":false})";
  }
  text += "]}";
  return text;
}

InstallState install_state(std::size_t count) {
  InstallState state{1, {}, "bin/game.exe", RealmEndpoint{"eu1.example.net", 7777}};
  state.files.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    state.files.push_back(
        {"data/" + tree_path(i), fake_digest, i * 997, 1'700'000'000'000'000'000 + static_cast<std::int64_t>(i)});
  return state;
}

}  // namespace tidewell::bench
