#pragma once
// Reads the metadata of many paths in a row, following links, through an
// open handle on the folder of the previous path: files of one folder are
// then looked up by name alone instead of walking their whole path again.

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace tidewell {

class MetadataReader {
 public:
  MetadataReader() = default;
  ~MetadataReader();
  MetadataReader(const MetadataReader&) = delete;
  MetadataReader& operator=(const MetadataReader&) = delete;

  // Like stat(2): false when the metadata cannot be read.
  bool read(const std::filesystem::path& path, struct stat& metadata);

 private:
  std::string folder_;
  int folder_fd_ = -1;
  bool have_folder_ = false;
};

}  // namespace tidewell
