/*
 * Tests how a downloaded update package becomes an installer. installer_from_package gets raw
 * bytes, either an installer itself or a zip archive built here in memory, and must report the
 * kind and the installer bytes or return a fixed error text. The zip helper writes local headers,
 * stored or raw-deflated data, a central directory and the end record, so the reader is tested on
 * archives without an external packer. The last test checks the argument lists installer_command
 * builds for a passive install of each kind.
 */
#include "selfupdate/installer_package.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "selfupdate/installer_start.hpp"

namespace tidewell {
namespace {

// Short byte strings whose leading bytes the reader is expected to take for a program and for an
// MSI package. The explicit length keeps the NUL byte inside the exe string, where a plain literal
// would stop.
const std::string exe = std::string("MZ\x90\0\x03", 5) + "installer";
const std::string msi = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "package";

// Appends value little-endian in `bytes` bytes, so put(out, 0x0102, 2) appends 0x02 then 0x01.
// Bytes above that width are dropped.
void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string deflated(const std::string& data) {
  z_stream stream{};
  // Negative window bits make zlib write raw deflate data with no zlib header or checksum, which
  // is the form zip method 8 stores.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case output size, so the single Z_FINISH call below can consume
  // all input. The string is then cut to total_out.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = false;
};

// A zip archive as packers write it: local headers, central directory, end
// record. The CRC is left at 0: the reader does not check it (the package
// signature covers the archive).
std::string zip(const std::vector<ZipEntry>& entries) {
  std::string out, directory;
  for (const auto& entry : entries) {
    const std::string stored = entry.deflate ? deflated(entry.data) : entry.data;
    // The local header's position, taken before that header is written, so the central entry can
    // point back at it.
    const auto offset = static_cast<std::uint32_t>(out.size());
    // One lambda writes both headers. The central form adds a version-made-by field at the front
    // and, after the extra length, the comment, disk, attribute and offset fields. It writes the
    // compressed size before the uncompressed one.
    const auto header = [&](std::string& to, bool central) {
      put(to, central ? 0x02014b50u : 0x04034b50u, 4);
      if (central) put(to, 20, 2);
      put(to, 20, 2);                     // version needed
      put(to, 0, 2);                      // flags
      put(to, entry.deflate ? 8 : 0, 2);  // method
      put(to, 0, 4);                      // time, date
      put(to, 0, 4);                      // crc
      put(to, static_cast<std::uint32_t>(stored.size()), 4);
      put(to, static_cast<std::uint32_t>(entry.data.size()), 4);
      put(to, static_cast<std::uint32_t>(entry.name.size()), 2);
      put(to, 0, 2);  // extra
      if (central) {
        put(to, 0, 2);  // comment
        put(to, 0, 4);  // disk, internal attributes
        put(to, 0, 4);  // external attributes
        put(to, offset, 4);
      }
      to += entry.name;
    };
    header(out, false);
    out += stored;
    header(directory, true);
  }
  const auto directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;
  // End record: signature, two zero disk numbers, entry count on this disk and in total, directory
  // size, directory offset, and an empty comment length.
  put(out, 0x06054b50u, 4);
  put(out, 0, 4);
  put(out, static_cast<std::uint32_t>(entries.size()), 2);
  put(out, static_cast<std::uint32_t>(entries.size()), 2);
  put(out, static_cast<std::uint32_t>(directory.size()), 4);
  put(out, directory_at, 4);
  put(out, 0, 2);
  return out;
}

struct Case {
  std::string name;
  std::string package;
  // Holds either the installer the reader must return or its exact error text.
  std::expected<Installer, std::string> expected;
};

TEST(InstallerPackage, RecognisesTheKindByContent) {
  const std::string script = "#!/bin/sh\necho installing\n";
  const std::string big_exe = exe + std::string(100000, 'a');
  // A top-level package is judged by its bytes, so the shell script counts as a program. Inside a
  // zip, entry names select the candidates. "bin/setup.exe" in a folder is found, the first
  // installer entry wins over the later .msi, and "setup.exe.txt" is not taken despite holding exe
  // bytes. big_exe is large enough that deflating it actually shrinks it. An installer-named entry
  // with other bytes gives the plain package error, and 40 bytes of an archive cannot be read.
  const std::vector<Case> cases = {
      {"program", exe, Installer{InstallerKind::program, exe}},
      {"msi", msi, Installer{InstallerKind::msi, msi}},
      {"script", script, Installer{InstallerKind::program, script}},
      {"unknown", "hello", std::unexpected("the update package is not an installer")},
      {"empty", "", std::unexpected("the update package is not an installer")},
      {"zip, first installer entry deflated",
       zip({{"readme.txt", "read me"}, {"bin/setup.exe", big_exe, true}, {"other.msi", msi}}),
       Installer{InstallerKind::program, big_exe}},
      {"zip, stored msi", zip({{"setup.msi", msi}}), Installer{InstallerKind::msi, msi}},
      {"zip without installer", zip({{"readme.txt", "read me"}, {"setup.exe.txt", exe}}),
       std::unexpected("the update archive holds no installer")},
      {"zip entry that is no installer", zip({{"setup.exe", "hello"}}),
       std::unexpected("the update package is not an installer")},
      {"truncated zip", zip({{"setup.exe", exe}}).substr(0, 40),
       std::unexpected("the update archive could not be read")},
  };
  for (const auto& c : cases) {
    const auto installer = installer_from_package(c.package);
    // On a kind mismatch the error or value below would not exist, so this check ends the test
    // first.
    ASSERT_EQ(installer.has_value(), c.expected.has_value()) << c.name;
    if (!installer) {
      EXPECT_EQ(installer.error(), c.expected.error()) << c.name;
      continue;
    }
    EXPECT_EQ(installer->kind, c.expected->kind) << c.name;
    EXPECT_EQ(installer->bytes, c.expected->bytes) << c.name;
  }
}

TEST(InstallerPackage, PassiveModeArguments) {
  // A program gets "/P" after its path, and an MSI is run through msiexec with "/i", the path and
  // "/passive".
  EXPECT_EQ(installer_command(InstallerKind::program, "/tmp/u/setup.exe", InstallMode::Passive),
            (std::vector<std::string>{"/tmp/u/setup.exe", "/P"}));
  EXPECT_EQ(installer_command(InstallerKind::msi, "/tmp/u/setup.msi", InstallMode::Passive),
            (std::vector<std::string>{"msiexec", "/i", "/tmp/u/setup.msi", "/passive"}));
}

}  // namespace
}  // namespace tidewell
