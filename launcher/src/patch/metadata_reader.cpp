#include "patch/metadata_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

namespace tidewell {

MetadataReader::~MetadataReader() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool MetadataReader::read(const std::filesystem::path& path, struct stat& metadata) {
  const std::string& text = path.native();
  const auto slash = text.rfind('/');
  if (slash == std::string::npos || slash + 1 == text.size()) return ::stat(text.c_str(), &metadata) == 0;

  const std::string_view folder(text.data(), slash == 0 ? 1 : slash);
  if (!have_folder_ || folder != folder_) {
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_.assign(folder);
    folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    have_folder_ = true;
  }
  if (folder_fd_ < 0) return ::stat(text.c_str(), &metadata) == 0;
  return ::fstatat(folder_fd_, text.c_str() + slash + 1, &metadata, 0) == 0;
}

}  // namespace tidewell
