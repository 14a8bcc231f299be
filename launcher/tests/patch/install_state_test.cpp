/*
 * Tests the record of installed files kept in .launcher-state.json. install_state_to_json writes a
 * fixed pretty layout with version, files, client and realm. install_state_from_json accepts
 * objects in any key order or positional arrays, drops an unusable realm on its own, and reads any
 * other malformed text as the empty state. The file helpers read a missing file as empty, create
 * the folder on write, and stage through a sibling name ending in a dot. update_install_state
 * reads, changes and rewrites the file so that concurrent updates all survive. file_stamp and the
 * known-file index are tested last.
 */
#include "patch/install_state.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "game/safe_path.hpp"
#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Covers the extremes: the largest unsigned size, a negative modification time, a backslash and
// non-ASCII letters in a path, and a path holding control bytes, DEL and a NUL. The s suffix keeps
// the NUL inside the string.
InstallState rich_state() {
  return InstallState{
      9,
      {{"Données\\été.pak", "ABCdef", 18446744073709551615u, -1234567890123},
       {"tab\there\"quote\\back\x01\x1f\x7f/nul\0!"s, "00", 0, 0}},
      "bin/Game.exe",
      RealmEndpoint{"eu1.example.net", 7777},
  };
}

TEST(InstallStateFormat, TheEmptyStateIsSixLines) {
  EXPECT_EQ(install_state_to_json({}),
            "{\n"
            "  \"version\": 0,\n"
            "  \"files\": [],\n"
            "  \"client\": null,\n"
            "  \"realm\": null\n"
            "}");
}

TEST(InstallStateFormat, ARichRecord) {
  const std::string expected =
      "{\n"
      "  \"version\": 9,\n"
      "  \"files\": [\n"
      "    {\n"
      "      \"path\": \"Données\\\\été.pak\",\n"
      "      \"sha256\": \"ABCdef\",\n"
      "      \"size\": 18446744073709551615,\n"
      "      \"modified\": -1234567890123\n"
      "    },\n"
      "    {\n"
      "      \"path\": \"tab\\there\\\"quote\\\\back\\u0001\\u001f\x7f/nul\\u0000!\",\n"
      "      \"sha256\": \"00\",\n"
      "      \"size\": 0,\n"
      "      \"modified\": 0\n"
      "    }\n"
      "  ],\n"
      "  \"client\": \"bin/Game.exe\",\n"
      "  \"realm\": {\n"
      "    \"host\": \"eu1.example.net\",\n"
      "    \"port\": 7777\n"
      "  }\n"
      "}";
  const auto state = rich_state();
  EXPECT_EQ(install_state_to_json(state), expected);

  // The same bytes nlohmann-json's own pretty printer gives.
  nlohmann::ordered_json doc;
  doc["version"] = state.version;
  doc["files"] = nlohmann::ordered_json::array();
  for (const auto& f : state.files)
    doc["files"].push_back({{"path", f.path}, {"sha256", f.sha256}, {"size", f.size}, {"modified", f.modified}});
  doc["client"] = *state.client;
  doc["realm"] = realm_endpoint_to_json(*state.realm);
  EXPECT_EQ(doc.dump(2), expected);

  // Reading the text back gives the same state, NUL and all.
  EXPECT_EQ(install_state_from_json(expected), state);
}

TEST(InstallStateFormat, AcceptsOtherLayoutsAndTheArrayForm) {
  const InstallState two_files{3, {{"a", "AA", 1, 2}, {"a", "bb", 3, -4}}, std::nullopt, std::nullopt};
  // File records may mix object and array forms. The state itself may be an array of two or four
  // elements, unknown keys are ignored, a realm may be a [host, port] pair, its host is trimmed,
  // and a repeated key inside the realm keeps the last value.
  const std::vector<std::pair<std::string, InstallState>> cases = {
      {R"({"files":[{"path":"a","sha256":"AA","size":1,"modified":2},["a","bb",3,-4]],"version":3})", two_files},
      {R"([3, [["a","AA",1,2],{"modified":-4,"size":3,"sha256":"bb","path":"a"}]])", two_files},
      {R"( [3, [["a","AA",1,2],["a","bb",3,-4]], null, null] )", two_files},
      {R"({"version":1,"files":[],"client":"x.exe","realm":["h.example",80],"later":{"k":[1]}})",
       {1, {}, "x.exe", RealmEndpoint{"h.example", 80}}},
      {R"({"version":1,"files":[],"realm":{"port":65535,"host":"  h  ","extra":true}})",
       {1, {}, std::nullopt, RealmEndpoint{"h", 65535}}},
      {R"({"version":1,"files":[],"realm":{"host":"a","port":1,"host":"b"}})",
       {1, {}, std::nullopt, RealmEndpoint{"b", 1}}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(install_state_from_json(text), expected) << text;
}

TEST(InstallStateFormat, AnUnusableRealmIsDroppedAlone) {
  // Empty hosts, ports outside 1 to 65535, non-integer or string ports, missing or mistyped
  // fields, wrong shapes, a host starting with '-' and a host with '_' all drop only the realm.
  // Version, files and client are kept.
  const std::vector<std::string> realms = {
      R"({"host":"","port":80})",
      R"({"host":"h","port":0})",
      R"({"host":"h","port":70000})",
      R"({"host":"h","port":-1})",
      R"({"host":"h","port":80.0})",
      R"({"host":"h","port":"80"})",
      R"({"host":1,"port":80})",
      R"({"port":80})",
      R"({"host":"h"})",
      R"("h:80")",
      R"(80)",
      R"(true)",
      R"(["h"])",
      R"(["h",80,1])",
      R"([80,"h"])",
      R"({"host":"-h","port":80})",
      R"({"host":"h_x","port":80})",
      R"(null)",
  };
  for (const auto& realm : realms) {
    const std::string text = R"({"version":5,"files":[["p","s",1,2]],"client":"c","realm":)" + realm + "}";
    EXPECT_EQ(install_state_from_json(text), (InstallState{5, {{"p", "s", 1, 2}}, "c", std::nullopt})) << realm;
  }
}

TEST(InstallStateFormat, MalformedFilesReadAsEmpty) {
  // A BOM, trailing text, a mistyped or negative version, a missing field, a repeated client, a
  // modification time of 2^63, a file array of the wrong length, broken JSON or invalid UTF-8 all
  // read as the empty state.
  const std::vector<std::string> cases = {
      "",
      "   ",
      "\xEF\xBB\xBF{\"version\":1,\"files\":[]}",
      R"({"version":1,"files":[]} x)",
      R"({"version":1,"files":[]}})",
      R"({"version":"1","files":[]})",
      R"({"version":-1,"files":[]})",
      R"({"version":1.0,"files":[]})",
      R"({"files":[]})",
      R"({"version":1})",
      R"({"version":1,"files":[],"client":7})",
      R"({"version":1,"files":[],"client":"a","client":"b"})",
      R"({"version":1,"files":[{"path":"a","sha256":"b","size":1}]})",
      R"({"version":1,"files":[{"path":"a","sha256":"b","size":1,"modified":9223372036854775808}]})",
      R"({"version":1,"files":[["a","b",1]]})",
      R"({"version":1,"files":[["a","b",1,2,3]]})",
      R"({"version":1,"files":[],"realm":{"host":"h","port":80})",
      R"({"version":1,"files":[],"realm":{"host":"h" "port":80}})",
      R"([1])",
      R"([1,[],null,null,5])",
      R"(null)",
      R"("state")",
      "{\"version\":1,\"files\":[],\"client\":\"\xff\"}",
      "{\"version\":1,\"files\":[],\"client\":\"ok\"}\xC3",
  };
  for (const auto& text : cases) EXPECT_EQ(install_state_from_json(text), InstallState{}) << text;
}

class InstallStateFile : public ::testing::Test {
 protected:
  test::TempDir dir;
  // root is a game subfolder that does not exist yet, so the first write has to create it.
  fs::path root = dir.path() / "game";
  fs::path file = root / ".launcher-state.json";
};

TEST_F(InstallStateFile, MissingReadsAsEmptyAndAWriteCreatesTheFolder) {
  EXPECT_EQ(read_install_state(root), InstallState{});
  ASSERT_TRUE(write_install_state(root, rich_state()).has_value());
  EXPECT_EQ(read_text(file), install_state_to_json(rich_state()));
  EXPECT_EQ(read_install_state(root), rich_state());
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}

TEST_F(InstallStateFile, TheStagingFileIsOutOfReachOfManifestPaths) {
  // Writing first means the staging name has been used. A manifest path ending in that trailing
  // dot must still not resolve inside the install.
  ASSERT_TRUE(write_install_state(root, {}).has_value());
  EXPECT_FALSE(resolve_install_path(root, ".launcher-state.json.").has_value());
}

TEST_F(InstallStateFile, ChoosingARealmKeepsTheRestAndDropsUnknownKeys) {
  fs::create_directories(root);
  write_text(file, R"({"version":4,"files":[["a","AB",1,2]],"client":"g.exe","realm":null,"extra":1})");
  // Setting the realm keeps version, files and client but rewrites the file in the standard
  // layout, so the unknown "extra" key is gone.
  ASSERT_TRUE(update_install_state(root, RealmEndpoint{"r.example", 1}).has_value());
  EXPECT_EQ(read_text(file), install_state_to_json({4, {{"a", "AB", 1, 2}}, "g.exe", RealmEndpoint{"r.example", 1}}));

  // An unreadable file counts as the empty state, so the update yields version 0 and no files,
  // with only the realm set.
  write_text(file, "{broken");
  ASSERT_TRUE(update_install_state(root, RealmEndpoint{"r.example", 2}).has_value());
  EXPECT_EQ(read_install_state(root), (InstallState{0, {}, std::nullopt, RealmEndpoint{"r.example", 2}}));
}

TEST_F(InstallStateFile, AFolderInThePlaceOfTheFileFailsTheWriteAndLeavesIt) {
  fs::create_directories(file);
  const auto written = write_install_state(root, {});
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(fs::is_directory(file));
  // A failed write leaves no staging file behind.
  EXPECT_FALSE(fs::exists(root / ".launcher-state.json."));
}

TEST_F(InstallStateFile, ConcurrentUpdatesAllSurvive) {
  // Eight threads each add 25 entries. A final count of 200 shows that no update overwrote
  // another, and each read between updates finds a whole, non-empty file.
  constexpr int writers = 8;
  constexpr int rounds = 25;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([this, w] {
      for (int r = 0; r < rounds; ++r) {
        const auto done = update_install_state(root, [&](InstallState& state) {
          state.files.push_back({std::to_string(w) + "/" + std::to_string(r), "00", 0, 0});
        });
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(read_install_state(root).files.empty(), false);  // never torn or empty
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(read_install_state(root).files.size(), static_cast<std::size_t>(writers * rounds));
}

TEST_F(InstallStateFile, FileStampRecordsSizeTimeAndLowerCaseDigest) {
  fs::create_directories(root);
  write_text(root / "a.bin", "12345");
  // UTIME_OMIT leaves the access time alone while the modification time is set with nanosecond
  // precision.
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "a.bin").c_str(), times, 0), 0);
  // The stamp keeps the given path as written, lower-cases the digest and takes the size and
  // modification time from the file.
  EXPECT_EQ(file_stamp("A\\a.bin", "ABCdef", root / "a.bin"),
            (KnownFile{"A\\a.bin", "abcdef", 5, 1700000000123456789}));

  const timespec before_1970[2] = {{0, UTIME_OMIT}, {-5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "a.bin").c_str(), before_1970, 0), 0);
  // A modification time before 1970 is stamped as 0.
  EXPECT_EQ(file_stamp("a", "", root / "a.bin").modified, 0);

  // A missing file gives size 0 and time 0 rather than an error.
  EXPECT_EQ(file_stamp("gone", "FF", root / "gone"), (KnownFile{"gone", "ff", 0, 0}));
}

TEST(KnownFiles, RecordReplacesInPlaceOrAppends) {
  std::vector<KnownFile> files = {{"a", "1", 1, 1}, {"b", "2", 2, 2}, {"a", "3", 3, 3}};
  // The index maps each path to its first position, so "a" points at 0 and the later duplicate at
  // 2 is not reachable through it.
  auto index = index_known_files(files);
  EXPECT_EQ(index.at("a"), 0u);

  // "a" replaces entry 0 in place. "A" is a different path, so it is appended first and then
  // replaced at its new position, while the duplicate "a" at 2 stays untouched.
  record_known_file(files, index, {"a", "9", 9, 9});
  record_known_file(files, index, {"A", "8", 8, 8});
  record_known_file(files, index, {"A", "7", 7, 7});
  EXPECT_EQ(files, (std::vector<KnownFile>{{"a", "9", 9, 9}, {"b", "2", 2, 2}, {"a", "3", 3, 3}, {"A", "7", 7, 7}}));
}

}  // namespace
}  // namespace tidewell
