/*
 * Turns a downloaded update package into an installer to run. installer_from_package first unwraps
 * a zip archive: it finds the end record, walks the central directory and takes the first entry
 * named .exe or .msi, either stored as is or inflated with zlib. Those bytes, or the whole package
 * when it is no zip, are then classified by their leading bytes. Every failure comes back as an
 * error text, and nothing is kept between calls.
 */
#include "selfupdate/installer_package.hpp"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace tidewell {
namespace {

constexpr std::string_view msi_signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view zip_signature = "PK\x03\x04";

// The kind comes from the content, never from an entry's name. A zip entry called setup.exe whose
// bytes start with the MSI signature yields msi, and bytes that match no form give nullopt.
std::optional<InstallerKind> kind_of(std::string_view bytes) {
  // The ELF literal is split in two because a hex escape keeps taking hex digits: written as one
  // literal, the escape would swallow the E and the F.
  if (bytes.starts_with("MZ") || bytes.starts_with("#!") ||
      bytes.starts_with("\x7f"
                        "ELF"))
    return InstallerKind::program;
  if (bytes.starts_with(msi_signature)) return InstallerKind::msi;
  return std::nullopt;
}

// Little-endian fields of the zip format; nullopt past the end.
std::optional<std::uint32_t> field(std::string_view bytes, std::size_t at, std::size_t size) {
  // The bound is tested by subtraction, so at + size cannot overflow. An offset equal to the size
  // passes only for a zero-length field.
  if (at > bytes.size() || bytes.size() - at < size) return std::nullopt;
  std::uint32_t value = 0;
  // Bytes are read from last to first, so the lowest address becomes least significant: bytes 01
  // 02 give 0x0201.
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Negative window bits select raw deflate with no zlib header. A single Z_FINISH call must both
// end the stream and fill the buffer of the announced size exactly, so a stream that yields too
// little or too much fails.
std::expected<std::string, std::string> inflate_raw(std::string_view compressed, std::size_t expected_size) {
  std::string out(expected_size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::unexpected("the update archive could not be unpacked");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const bool whole = result == Z_STREAM_END && stream.total_out == expected_size;
  // inflateEnd runs before the check, so the zlib state is also freed on the failing path.
  inflateEnd(&stream);
  if (!whole) return std::unexpected("the update archive could not be unpacked");
  return out;
}

// The first entry named "*.exe" or "*.msi", by the central directory.
std::expected<std::string, std::string> installer_in_zip(std::string_view zip) {
  const std::string broken = "the update archive could not be read";
  constexpr std::size_t end_record_size = 22;
  if (zip.size() < end_record_size) return std::unexpected(broken);
  // The end record sits at the end, before a comment of up to 65535 bytes.
  std::optional<std::size_t> end_at;
  // The end record can start no lower than here. For a 70000-byte file that is 70000 - 22 - 65535
  // = 4443; for a small file it is 0.
  const std::size_t lowest = zip.size() > end_record_size + 0xFFFF ? zip.size() - end_record_size - 0xFFFF : 0;
  // The condition decrements before the body runs, so the start is one past the last possible
  // position. For 100 bytes the first position tried is 78, and the search runs backwards, so the
  // record nearest the end wins.
  for (std::size_t at = zip.size() - end_record_size + 1; at-- > lowest;) {
    if (field(zip, at, 4) == 0x06054b50u) {
      end_at = at;
      break;
    }
  }
  if (!end_at) return std::unexpected(broken);
  // In the end record, offset 10 holds the total entry count and offset 16 holds where the central
  // directory starts.
  const auto entries = field(zip, *end_at + 10, 2);
  const auto directory = field(zip, *end_at + 16, 4);
  if (!entries || !directory) return std::unexpected(broken);

  std::size_t at = *directory;
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const auto method = field(zip, at + 10, 2);
    const auto compressed = field(zip, at + 20, 4);
    const auto size = field(zip, at + 24, 4);
    const auto name_length = field(zip, at + 28, 2);
    const auto extra_length = field(zip, at + 30, 2);
    const auto comment_length = field(zip, at + 32, 2);
    const auto local = field(zip, at + 42, 4);
    // The local-offset field at 42 was read in full, so at + 46 lies within the file and this
    // subtraction cannot wrap.
    if (field(zip, at, 4) != 0x02014b50u || !method || !compressed || !size || !name_length || !extra_length ||
        !comment_length || !local || zip.size() - (at + 46) < *name_length)
      return std::unexpected(broken);
    const std::string_view name = zip.substr(at + 46, *name_length);
    // The cursor moves on before the name is tested, so skipped entries still advance by their
    // full length.
    at += 46 + *name_length + *extra_length + *comment_length;
    if (!name.ends_with(".exe") && !name.ends_with(".msi")) continue;

    const auto local_name = field(zip, *local + 26, 2);
    const auto local_extra = field(zip, *local + 28, 2);
    if (field(zip, *local, 4) != 0x04034b50u || !local_name || !local_extra) return std::unexpected(broken);
    // The local header has its own name and extra lengths, which can differ from the directory's,
    // so the data start is computed from them.
    const std::size_t data = *local + 30 + *local_name + *local_extra;
    if (data > zip.size() || zip.size() - data < *compressed) return std::unexpected(broken);
    const std::string_view stored = zip.substr(data, *compressed);
    // Method 0 is stored data, whose two sizes must agree, and method 8 is deflate. Any other
    // method on a matching entry ends the search with an error; later entries are not tried.
    if (*method == 0) {
      if (*compressed != *size) return std::unexpected(broken);
      return std::string(stored);
    }
    if (*method == 8) return inflate_raw(stored, *size);
    return std::unexpected("the update archive uses an unknown compression");
  }
  return std::unexpected("the update archive holds no installer");
}

}  // namespace

// Unwrapping happens only once: an archive nested in the archive fails kind_of and is rejected.
std::expected<Installer, std::string> installer_from_package(std::string package) {
  if (std::string_view(package).starts_with(zip_signature)) {
    auto inner = installer_in_zip(package);
    if (!inner) return std::unexpected(std::move(inner.error()));
    package = std::move(*inner);
  }
  const auto kind = kind_of(package);
  if (!kind) return std::unexpected("the update package is not an installer");
  return Installer{*kind, std::move(package)};
}

}  // namespace tidewell
