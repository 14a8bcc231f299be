// The two forms of `.launcher-state.json`: the exact pretty-printed text the
// launcher writes, and the lenient reading of any JSON layout.

#include <tuple>

#include "patch/install_state.hpp"
#include "platform/json_read.hpp"
#include "platform/text.hpp"

namespace tidewell {
namespace {

// The record as stored: the realm is captured as-is and checked afterwards,
// so an unusable realm never makes the rest of the file unreadable.
struct StoredState {
  std::uint64_t version = 0;
  std::vector<KnownFile> files;
  std::optional<std::string> client;
  std::optional<nlohmann::json> realm;
};

}  // namespace
}  // namespace tidewell

template <>
struct tidewell::json::Record<tidewell::KnownFile> {
  static constexpr std::string_view name = "struct KnownFile";
  static constexpr auto fields = std::tuple{
      required("path", &KnownFile::path),
      required("sha256", &KnownFile::sha256),
      required("size", &KnownFile::size),
      required("modified", &KnownFile::modified),
  };
};

template <>
struct tidewell::json::Record<tidewell::StoredState> {
  static constexpr std::string_view name = "struct InstallState";
  static constexpr auto fields = std::tuple{
      required("version", &StoredState::version),
      required("files", &StoredState::files),
      optional("client", &StoredState::client),
      optional("realm", &StoredState::realm),
  };
};

namespace tidewell {
namespace {

// --- writing

void append_string(std::string& out, std::string_view value) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string repaired = text::is_valid_utf8(value) ? std::string() : text::lossy_utf8(value);
  if (!repaired.empty()) value = repaired;
  out += '"';
  for (const char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_member(std::string& out, std::string_view indent, std::string_view key) {
  out += indent;
  out += '"';
  out += key;
  out += "\": ";
}

void append_known_file(std::string& out, const KnownFile& file) {
  out += "    {\n";
  append_member(out, "      ", "path");
  append_string(out, file.path);
  out += ",\n";
  append_member(out, "      ", "sha256");
  append_string(out, file.sha256);
  out += ",\n";
  append_member(out, "      ", "size");
  out += std::to_string(file.size);
  out += ",\n";
  append_member(out, "      ", "modified");
  out += std::to_string(file.modified);
  out += "\n    }";
}

// --- reading

std::optional<std::uint16_t> port_from(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto port = value.get<std::uint64_t>();
    if (port <= 65535) return static_cast<std::uint16_t>(port);
  } else if (value.is_number_integer()) {
    const auto port = value.get<std::int64_t>();
    if (port >= 0 && port <= 65535) return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

std::optional<RealmEndpoint> saved_realm(const nlohmann::json& value) {
  const nlohmann::json* host = nullptr;
  const nlohmann::json* port = nullptr;
  if (value.is_object()) {
    const auto h = value.find("host");
    const auto p = value.find("port");
    if (h == value.end() || p == value.end()) return std::nullopt;
    host = &*h;
    port = &*p;
  } else if (value.is_array() && value.size() == 2) {
    host = &value[0];
    port = &value[1];
  } else {
    return std::nullopt;
  }
  const auto port_number = port_from(*port);
  if (!host->is_string() || !port_number) return std::nullopt;
  auto endpoint = realm_endpoint(host->get_ref<const std::string&>(), *port_number);
  if (!endpoint) return std::nullopt;
  return std::move(*endpoint);
}

}  // namespace

std::string install_state_to_json(const InstallState& state) {
  std::string out;
  std::size_t estimate = 128;
  for (const auto& file : state.files) estimate += 120 + file.path.size() + file.sha256.size();
  out.reserve(estimate);

  out += "{\n";
  append_member(out, "  ", "version");
  out += std::to_string(state.version);
  out += ",\n";
  append_member(out, "  ", "files");
  if (state.files.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < state.files.size(); ++i) {
      if (i > 0) out += ",\n";
      append_known_file(out, state.files[i]);
    }
    out += "\n  ]";
  }
  out += ",\n";
  append_member(out, "  ", "client");
  if (state.client)
    append_string(out, *state.client);
  else
    out += "null";
  out += ",\n";
  append_member(out, "  ", "realm");
  if (state.realm) {
    out += "{\n";
    append_member(out, "    ", "host");
    append_string(out, state.realm->host);
    out += ",\n";
    append_member(out, "    ", "port");
    out += std::to_string(state.realm->port);
    out += "\n  }";
  } else {
    out += "null";
  }
  out += "\n}";
  return out;
}

InstallState install_state_from_json(std::string_view text) {
  if (!text::is_valid_utf8(text)) return {};
  auto stored = json::read<StoredState>(text);
  if (!stored) return {};
  InstallState state;
  state.version = stored->version;
  state.files = std::move(stored->files);
  state.client = std::move(stored->client);
  if (stored->realm) state.realm = saved_realm(*stored->realm);
  return state;
}

}  // namespace tidewell
