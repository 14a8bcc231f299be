#pragma once
// The site's description of one game release: its build number, the game
// executable per platform, the files that make it up and those to delete.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/json_read.hpp"

namespace tidewell {

struct ManifestFile {
  std::string path;    // install-relative, as written ("\" and "/" both separate)
  std::string sha256;  // hexadecimal, as written; compared ignoring ASCII case
  std::uint64_t size = 0;
  std::string url;                     // absolute, or relative to the manifest's own address
  std::vector<std::string> platforms;  // empty: every platform
  bool exec = false;
  bool seed = false;  // a present file is never planned

  bool operator==(const ManifestFile&) const = default;
};

struct Manifest {
  std::uint64_t version = 0;
  json::LastWinsMap<std::string> executables;  // platform key -> executable path
  std::vector<std::string> remove;
  std::vector<ManifestFile> files;

  bool operator==(const Manifest&) const = default;
};

json::ReadResult<Manifest> manifest_from_json(std::string_view body);

}  // namespace tidewell

template <>
struct tidewell::json::Record<tidewell::ManifestFile> {
  static constexpr std::string_view name = "struct ManifestFile";
  static constexpr auto fields = std::tuple{
      required("path", &ManifestFile::path),
      required("sha256", &ManifestFile::sha256),
      required("size", &ManifestFile::size),
      required("url", &ManifestFile::url),
      defaulted("platforms", &ManifestFile::platforms),
      defaulted("exec", &ManifestFile::exec),
      defaulted("seed", &ManifestFile::seed),
  };
};

template <>
struct tidewell::json::Record<tidewell::Manifest> {
  static constexpr std::string_view name = "struct Manifest";
  static constexpr auto fields = std::tuple{
      required("version", &Manifest::version),
      defaulted("executables", &Manifest::executables),
      defaulted("remove", &Manifest::remove),
      required("files", &Manifest::files),
  };
};
