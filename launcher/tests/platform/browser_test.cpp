#include "platform/browser.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_dir.hpp"

namespace tidewell {
namespace {

// Puts a folder first on PATH for the test's duration.
class PathOverride {
 public:
  explicit PathOverride(const std::filesystem::path& folder) {
    if (const char* old = std::getenv("PATH")) saved_ = old;
    ::setenv("PATH", (folder.string() + ":" + saved_).c_str(), 1);
  }
  ~PathOverride() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

std::string wait_for_file(const std::filesystem::path& file) {
  for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

TEST(SystemBrowserOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  test::TempDir folder;
  const auto record = folder.path() / "args";
  const auto script = folder.path() / "xdg-open";
  {
    std::ofstream out(script);
    // Writes its argument count and arguments, then renames into place so the
    // test never reads a half-written record.
    out << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record.string() << ".tmp'\nmv '" << record.string()
        << ".tmp' '" << record.string() << "'\n";
  }
  ::chmod(script.c_str(), 0755);
  PathOverride path(folder.path());

  const std::string url = "https://runeharbor.example/news/a?b=1&c=$(touch x);d `e` 'f'";
  SystemBrowserOpener opener;
  ASSERT_TRUE(opener.open(url).has_value());
  EXPECT_EQ(wait_for_file(record), "1\n" + url + "\n");
}

TEST(SystemBrowserOpener, MissingOpenerIsTheSystemError) {
  test::TempDir empty;
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", empty.path().c_str(), 1);
  SystemBrowserOpener opener;
  const auto result = opener.open("https://runeharbor.example/");
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(result, std::unexpected<std::string>("No such file or directory (os error 2)"));
}

}  // namespace
}  // namespace tidewell
