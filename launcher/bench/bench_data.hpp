#pragma once
// The data the benchmarks run on, made once and kept in the data folder
// ($TIDEWELL_BENCH_DATA, else ./bench-data) for later runs.

#include <cstddef>
#include <filesystem>
#include <string>

#include "patch/install_state.hpp"
#include "patch/manifest.hpp"

namespace tidewell::bench {

std::filesystem::path data_folder();

// A file of `size` bytes of varied content.
std::filesystem::path big_file(std::size_t size);

// An install folder of `count` small files, 1,000 to a folder, with the
// manifest that lists them and the install state that records them as they
// are on disk.
struct InstallTree {
  std::filesystem::path root;
  Manifest manifest;
  InstallState state;
};
InstallTree install_tree(std::size_t count);

// The site's manifest for `count` files, as the site would send it.
std::string manifest_text(std::size_t count);

// An install state of `count` records.
InstallState install_state(std::size_t count);

}  // namespace tidewell::bench
