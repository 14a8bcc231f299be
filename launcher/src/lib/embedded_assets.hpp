#pragma once
// The page's 22 files, built into the program as Brotli streams and handed
// out decompressed by their absolute paths ("/index.html",
// "/assets/hero.jpg"). The table is generated at build time from the page's
// source folder.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tidewell {

struct PackedAsset {
  std::string_view path;    // "/" followed by the file's path in the page's folder
  std::string_view brotli;  // the file's bytes as one Brotli stream
  std::size_t size = 0;     // the file's size
};

enum class AssetError {
  not_found,  // no entry has that path
  damaged,    // the stream does not decompress to the file's size
};

class EmbeddedAssets {
 public:
  // Every entry, in the order built in.
  static std::span<const PackedAsset> entries();

  // The entry of exactly that path ("/" + file path: no other spelling).
  static const PackedAsset* find(std::string_view path);

  // The file's bytes.
  static std::expected<std::string, AssetError> read(std::string_view path);
  static std::expected<std::string, AssetError> read(const PackedAsset& asset);
};

namespace detail {
extern const std::span<const PackedAsset> packed_assets;  // the generated table
}  // namespace detail

}  // namespace tidewell
