/*
 * Checks the page files compiled into the launcher: which paths are held and in what order, that
 * each decodes back to the matching file under the source page folder, that text files are stored
 * Brotli-compressed, that lookups accept only exact paths, that damaged streams are refused, and
 * that every embedded path has a known MIME type. The source folder is reached relative to
 * TIDEWELL_TEST_DATA, so the tests compare the embedded bytes against the files in the tree.
 */
#include "lib/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/embedded_assets_mime.hpp"

namespace tidewell {
namespace {

// Two levels above the test data directory, then src; embedded paths map to files here after their
// leading slash is dropped.
const std::filesystem::path page_dir = std::filesystem::path(TIDEWELL_TEST_DATA) / ".." / ".." / "src";

// Order matters: entries() is compared with this vector as a whole, so the embedding order must
// match it.
const std::vector<std::string> page_paths = {
    "/index.html",
    "/main.js",
    "/app.css",
    "/theme.css",
    "/fonts/cinzel.woff2",
    "/fonts/figtree.woff2",
    "/assets/hero.jpg",
    "/assets/logo.png",
    "/assets/cloud-2.png",
    "/assets/cloud-3.png",
    "/assets/parchment.jpg",
    "/assets/corner.png",
    "/assets/texture-marble.jpg",
    "/assets/leaf-sprig.png",
    "/assets/gem-gold.png",
    "/assets/sep-gold.png",
    "/assets/rod-cap-left.png",
    "/assets/rod-cap-right.png",
    "/assets/rod-beam.png",
    "/assets/emblem.png",
    "/assets/vine-swag.png",
    "/assets/vine-vertical.png",
};

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty string; the caller treats empty as a failure so
  // that a missing source file cannot match an empty asset.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, HoldsTheTwentyTwoPageFiles) {
  std::vector<std::string> paths;
  for (const auto& asset : EmbeddedAssets::entries()) paths.emplace_back(asset.path);
  EXPECT_EQ(paths, page_paths);
}

TEST(EmbeddedAssets, EachFileComesBackByteForByte) {
  for (const auto& path : page_paths) {
    const std::string original = file_bytes(page_dir / path.substr(1));
    ASSERT_FALSE(original.empty()) << path;
    const auto read = EmbeddedAssets::read(path);
    ASSERT_TRUE(read.has_value()) << path;
    EXPECT_TRUE(*read == original) << path;  // not EXPECT_EQ: no megabytes of bytes in a failure
  }
}

TEST(EmbeddedAssets, TextFilesAreHeldCompressed) {
  for (const char* path : {"/index.html", "/main.js", "/app.css", "/theme.css"}) {
    const PackedAsset* asset = EmbeddedAssets::find(path);
    ASSERT_NE(asset, nullptr) << path;
    // The stored stream must be less than half the decoded size recorded for the asset.
    EXPECT_LT(asset->brotli.size() * 2, asset->size) << path;
  }
}

TEST(EmbeddedAssets, OtherPathsFindNothing) {
  for (const char* path :
       {"", "/", "index.html", "/index.html/", "//index.html", "/INDEX.HTML", "/index.htm", "/./index.html", "/fonts",
        "/fonts/", "/fonts/README.md", "/fonts/LICENSE-cinzel.txt", "/assets/hero.jpg?v=1", "/assets/../index.html",
        "/../src/index.html", "/src/main.js", "/assets\\hero.jpg"}) {
    // find does no normalising: trailing or doubled slashes, case changes, dot segments, queries,
    // backslashes and unlisted files in listed folders all miss, and read reports not_found for
    // them.
    EXPECT_EQ(EmbeddedAssets::find(path), nullptr) << path;
    const auto read = EmbeddedAssets::read(path);
    ASSERT_FALSE(read.has_value()) << path;
    EXPECT_EQ(read.error(), AssetError::not_found) << path;
  }
}

TEST(EmbeddedAssets, ADamagedStreamIsRefused) {
  const PackedAsset* index = EmbeddedAssets::find("/index.html");
  ASSERT_NE(index, nullptr);
  // Each case pairs a stream with a declared size: not Brotli, a truncated stream, and a valid
  // stream with a declared size one short and one over; read must report damaged for every one, so
  // the decoded length is checked against the size exactly.
  const PackedAsset cases[] = {
      {"/x", "not brotli at all", 5},
      {"/x", index->brotli.substr(0, index->brotli.size() / 2), index->size},
      {"/x", index->brotli, index->size - 1},
      {"/x", index->brotli, index->size + 1},
  };
  for (const auto& asset : cases) {
    const auto read = EmbeddedAssets::read(asset);
    ASSERT_FALSE(read.has_value()) << asset.brotli.size() << " " << asset.size;
    EXPECT_EQ(read.error(), AssetError::damaged);
  }
}

TEST(EmbeddedAssetsMime, TypeByExtension) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/main.js", "text/javascript; charset=utf-8"},
      {"/app.css", "text/css; charset=utf-8"},
      {"/fonts/cinzel.woff2", "font/woff2"},
      {"/assets/logo.png", "image/png"},
      {"/assets/hero.jpg", "image/jpeg"},
      {"/assets/hero.JPG", "application/octet-stream"},
      {"/fonts/README.md", "application/octet-stream"},
      {"/.png", "application/octet-stream"},
      {"/assets.png/readme", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  // Extensions are matched case-sensitively and only in the last path segment; a bare dot-file
  // name such as /.png counts as having no extension.
  for (const auto& c : cases) EXPECT_EQ(mime_type(c.path), c.type) << c.path;
  // Every embedded path must map to a known type, so adding a file with a new extension needs a
  // matching type.
  for (const auto& asset : EmbeddedAssets::entries())
    EXPECT_NE(mime_type(asset.path), "application/octet-stream") << asset.path;
}

}  // namespace
}  // namespace tidewell
