/*
 * Tests manifest_from_json, which reads a manifest either as an object or as a four-element array.
 * Each file record may be an object or an array of four to seven elements, with platforms, exec
 * and seed optional. Unknown keys are ignored and a repeated executables key keeps its last value,
 * while a repeated field elsewhere, a null in an optional field, a number out of range or in the
 * wrong form, a BOM or trailing text refuses the whole body. Error messages name the record type
 * and the element count expected.
 */
#include "patch/manifest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

TEST(Manifest, ReadsTheUsualForm) {
  // The repeated windows-x86_64 key keeps its last value, "bin/Game.exe"; extra keys in the record
  // and unknown top-level keys are ignored.
  const auto manifest = manifest_from_json(R"({
    "version": 42,
    "executables": {"windows-x86_64": "bin/first.exe", "linux": "bin/game", "windows-x86_64": "bin/Game.exe"},
    "remove": ["old.dll", "Data\\old.pak"],
    "unknown": {"nested": [1, 2, {"x": null}]},
    "files": [
      {"path": "bin/Game.exe", "sha256": "ABCDEF", "size": 18446744073709551615, "url": "files/game.exe",
       "platforms": ["windows-x86_64"], "exec": true, "seed": false, "extra": 1},
      ["config.ini", "00ff", 3, "https://cdn.example/config.ini"],
      ["data.pak", "11", 0, "d", [], false, true]
    ]
  })");
  ASSERT_TRUE(manifest.has_value()) << manifest.error().message;
  EXPECT_EQ(manifest->version, 42u);
  EXPECT_EQ(manifest->executables,
            (json::LastWinsMap<std::string>{{"linux", "bin/game"}, {"windows-x86_64", "bin/Game.exe"}}));
  EXPECT_EQ(manifest->remove, (std::vector<std::string>{"old.dll", "Data\\old.pak"}));
  ASSERT_EQ(manifest->files.size(), 3u);
  EXPECT_EQ(manifest->files[0],
            (ManifestFile{
                "bin/Game.exe", "ABCDEF", 18446744073709551615u, "files/game.exe", {"windows-x86_64"}, true, false}));
  EXPECT_EQ(manifest->files[1],
            (ManifestFile{"config.ini", "00ff", 3, "https://cdn.example/config.ini", {}, false, false}));
  EXPECT_EQ(manifest->files[2], (ManifestFile{"data.pak", "11", 0, "d", {}, false, true}));
}

// The two-key object and the four-element array both work. Executables and remove default to
// empty, and an empty platforms list is allowed.
TEST(Manifest, AcceptedBodies) {
  const std::vector<std::pair<std::string, Manifest>> cases = {
      {R"({"version": 7, "files": []})", Manifest{7, {}, {}, {}}},
      {" \n[3, {}, [], []]\t", Manifest{3, {}, {}, {}}},
      {R"([3, {"a": "b"}, ["x"], []])", Manifest{3, {{"a", "b"}}, {"x"}, {}}},
      {R"({"files": [{"url": "u", "size": 1, "sha256": "s", "path": "p", "platforms": []}], "version": 0})",
       Manifest{0, {}, {}, {{"p", "s", 1, "u", {}, false, false}}}},
  };
  for (const auto& [body, expected] : cases) {
    const auto manifest = manifest_from_json(body);
    ASSERT_TRUE(manifest.has_value()) << body << ": " << manifest.error().message;
    EXPECT_EQ(*manifest, expected) << body;
  }
}

TEST(Manifest, RefusedBodies) {
  // -0 and 1e3 are refused even though both are whole numbers, 2^64 overflows the version, and a
  // null in any optional field is refused rather than taken as absent.
  const std::vector<std::string> cases = {
      "",
      "null",
      "7",
      R"("manifest")",
      R"({"files": []})",
      R"({"version": 7})",
      R"({"version": -1, "files": []})",
      R"({"version": 1.5, "files": []})",
      R"({"version": 1e3, "files": []})",
      R"({"version": -0, "files": []})",
      R"({"version": 18446744073709551616, "files": []})",
      R"({"version": "7", "files": []})",
      R"({"version": 7, "files": [], "executables": null})",
      R"({"version": 7, "files": [], "remove": null})",
      R"({"version": 7, "files": null})",
      R"({"version": 7, "version": 7, "files": []})",
      R"({"version": 7, "files": [], "remove": ["a", 1]})",
      R"({"version": 7, "files": [], "executables": {"w": 1}})",
      R"({"version": 7, "files": []} {})",
      R"({"version": 7, "files": []},)",
      "\xEF\xBB\xBF{\"version\": 7, \"files\": []}",
      R"([])",
      R"([3, {}, []])",
      R"([3, {}, [], [], 5])",
      R"({"version": 7, "files": [{"path": "p", "sha256": "s", "size": 1}]})",
      R"({"version": 7, "files": [{"path": "p", "path": "q", "sha256": "s", "size": 1, "url": "u"}]})",
      R"({"version": 7, "files": [{"path": "p", "sha256": "s", "size": 1, "url": "u", "exec": null}]})",
      R"({"version": 7, "files": [{"path": "p", "sha256": "s", "size": 1, "url": "u", "seed": 1}]})",
      R"({"version": 7, "files": [{"path": "p", "sha256": "s", "size": 1, "url": "u", "platforms": null}]})",
      R"({"version": 7, "files": [["p", "s", 1]]})",
      R"({"version": 7, "files": [["p", "s", 1, "u", [], false, false, 0]]})",
      R"({"version": 7, "files": [["p", "s", 1, "u"], 5]})",
      R"({"version": 7, "files": [], "ignored": [1, 2})",
  };
  for (const auto& body : cases) EXPECT_FALSE(manifest_from_json(body).has_value()) << body;
}

TEST(Manifest, ErrorsNameTheRecords) {
  // Messages name the record type and the array length it needs: four elements for a manifest and
  // seven for a file record.
  EXPECT_NE(manifest_from_json("[]").error().message.find("struct Manifest with 4 elements"), std::string::npos);
  EXPECT_NE(manifest_from_json("true").error().message.find("struct Manifest"), std::string::npos);
  const auto short_file = manifest_from_json(R"([1, {}, [], [["p"]]])");
  EXPECT_NE(short_file.error().message.find("struct ManifestFile with 7 elements"), std::string::npos);
}

}  // namespace
}  // namespace tidewell
