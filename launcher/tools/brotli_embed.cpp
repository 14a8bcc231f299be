// Build-time tool: compresses files with Brotli and writes them as a C++
// source holding the table of embedded page files.
//
//   brotli_embed OUTPUT ROOT FILE...
//
// Each FILE is a path relative to ROOT; it is served under "/" + FILE.

#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool read_file(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool compress(const std::string& bytes, std::string& stream) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) return false;
  stream.resize(size);
  const int done = BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                         reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                         reinterpret_cast<std::uint8_t*>(stream.data()));
  if (done != BROTLI_TRUE) return false;
  stream.resize(size);
  return true;
}

// A string literal: printable ASCII as itself, every other byte (and "?",
// which could start a trigraph) as a three-digit octal escape, which no
// following digit can extend.
void write_literal(std::ostream& out, const std::string& bytes) {
  constexpr std::size_t line_width = 100;
  std::size_t column = 0;
  out << "    \"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << c;
      column += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out << escape;
      column += 4;
    }
    if (column >= line_width) {
      out << "\"\n    \"";
      column = 0;
    }
  }
  out << "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: brotli_embed OUTPUT ROOT FILE...\n";
    return 2;
  }
  const std::string output = argv[1];
  const std::string root = argv[2];
  const std::vector<std::string> files(argv + 3, argv + argc);

  std::ostringstream source;
  source << "// Generated at build time from the page's files by brotli_embed. Do not edit.\n\n"
         << "#include \"lib/embedded_assets.hpp\"\n\n"
         << "namespace tidewell::detail {\nnamespace {\n\n";
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string bytes;
    std::string stream;
    if (!read_file(root + "/" + files[i], bytes)) {
      std::cerr << "brotli_embed: cannot read " << root << "/" << files[i] << "\n";
      return 1;
    }
    if (!compress(bytes, stream)) {
      std::cerr << "brotli_embed: cannot compress " << files[i] << "\n";
      return 1;
    }
    sizes.push_back(bytes.size());
    source << "// " << files[i] << ": " << bytes.size() << " bytes, " << stream.size() << " compressed\n"
           << "constexpr char file_" << i << "[] =\n";
    write_literal(source, stream);
    source << ";\n\n";
  }
  source << "constexpr PackedAsset table[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    source << "    {\"/" << files[i] << "\", {file_" << i << ", sizeof file_" << i << " - 1}, " << sizes[i] << "},\n";
  }
  source << "};\n\n}  // namespace\n\n"
         << "const std::span<const PackedAsset> packed_assets{table};\n\n"
         << "}  // namespace tidewell::detail\n";

  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << source.str();
  out.close();
  if (!out) {
    std::cerr << "brotli_embed: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
