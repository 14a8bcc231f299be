#include "config_ini/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include "platform/text.hpp"

namespace tidewell::config_ini {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  // Closes now, reporting a failure of the close itself.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The file a write lands in: the target of a link, else the path itself.
std::filesystem::path write_target(const std::filesystem::path& file) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(file, error);
  return error ? file : resolved;
}

std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  auto name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
              std::to_string(counter.fetch_add(1));
  return target.parent_path() / name;
}

}  // namespace

std::filesystem::path config_file_path(const std::filesystem::path& install_root) {
  return install_root / "config.ini";
}

std::expected<std::string, ReadFailure> read_config_file(const std::filesystem::path& file) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const auto error = IoError::last();
    return std::unexpected(ReadFailure{error.kind == IoError::Kind::not_found, error.text()});
  }
  std::string content;
  char buffer[16384];
  while (true) {
    const auto got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(ReadFailure{false, IoError::last().text()});
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (!text::is_valid_utf8(content)) return std::unexpected(ReadFailure{false, "stream did not contain valid UTF-8"});
  return content;
}

std::unique_lock<std::mutex> lock_config_file() {
  static std::mutex config_file_mutex;
  return std::unique_lock(config_file_mutex);
}

std::expected<void, IoError> replace_config_file(const std::filesystem::path& file, std::string_view text) {
  const auto target = write_target(file);
  const auto temporary = temporary_beside(target);

  // The file must be writable as it stands: replacing it must not get round
  // a file the player made read-only.
  std::optional<mode_t> kept_mode;
  if (struct stat existing; ::stat(target.c_str(), &existing) == 0) {
    kept_mode = existing.st_mode & 07777;
    Descriptor check(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (check.get() < 0) return std::unexpected(IoError::last());
  }

  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return std::unexpected(IoError::last());

  auto fail = [&temporary](int code) {
    ::unlink(temporary.c_str());
    return std::unexpected(IoError::from_errno(code));
  };
  if (kept_mode && ::fchmod(fd.get(), *kept_mode) != 0) return fail(errno);
  if (!write_all(fd.get(), text)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.close()) return fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);

  // Make the rename itself durable; the new content is in place either way.
  const auto parent = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder.get() >= 0) {
    ::fsync(folder.get());
  }
  return {};
}

}  // namespace tidewell::config_ini
