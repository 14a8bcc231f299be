#pragma once
// A throwaway minisign key pair made with the real minisign program in a
// test's temporary folder, and signatures made with it. Keys and signatures
// are handed out as the Base64 texts of their files, the form the updater
// settings and the update feed use.

#include <sodium.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tidewell::test {

inline std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

class SigningKey {
 public:
  // `folder` must exist and outlive the key; `name` keeps several keys apart.
  SigningKey(std::filesystem::path folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {
    run("minisign -G -W -p " + quoted(public_file()) + " -s " + quoted(secret_file()));
  }

  std::string public_key() const { return to_base64(read_whole(public_file())); }

  // Prehashed signature by default; the older kind over the data itself
  // with `legacy`.
  std::string sign(std::string_view data, bool legacy = false) const {
    const auto file = folder_ / (name_ + ".data");
    std::ofstream(file, std::ios::binary) << data;
    const auto signature = folder_ / (name_ + ".minisig");
    run("minisign -S" + std::string(legacy ? " -l" : "") + " -s " + quoted(secret_file()) + " -m " + quoted(file) +
        " -x " + quoted(signature) + " -t 'tidewell test package'");
    return to_base64(read_whole(signature));
  }

 private:
  std::filesystem::path public_file() const { return folder_ / (name_ + ".pub"); }
  std::filesystem::path secret_file() const { return folder_ / (name_ + ".key"); }

  static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

  static void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
  }

  std::filesystem::path folder_;
  std::string name_;
};

}  // namespace tidewell::test
