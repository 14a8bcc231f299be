/*
 * Serves the generated table of embedded page files. Lookup is by exact path, and reading
 * decompresses an entry's Brotli stream into a buffer of its recorded size.
 */
#include "lib/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>

namespace tidewell {

std::span<const PackedAsset> EmbeddedAssets::entries() { return detail::packed_assets; }

const PackedAsset* EmbeddedAssets::find(std::string_view path) {
  const auto all = entries();
  // Linear search; with duplicate paths the first entry in table order wins.
  const auto found = std::ranges::find(all, path, &PackedAsset::path);
  return found == all.end() ? nullptr : &*found;
}

std::expected<std::string, AssetError> EmbeddedAssets::read(std::string_view path) {
  const PackedAsset* asset = find(path);
  if (asset == nullptr) return std::unexpected(AssetError::not_found);
  return read(*asset);
}

std::expected<std::string, AssetError> EmbeddedAssets::read(const PackedAsset& asset) {
  std::string bytes(asset.size, '\0');
  std::size_t size = bytes.size();
  const auto result =
      BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const std::uint8_t*>(asset.brotli.data()), &size,
                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  // A stream longer than the buffer makes the call fail; a shorter one leaves `size` smaller.
  // Either way the result is damaged.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) return std::unexpected(AssetError::damaged);
  return bytes;
}

}  // namespace tidewell
