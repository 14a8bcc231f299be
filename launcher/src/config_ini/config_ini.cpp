#include "config_ini/config_ini.hpp"

#include <algorithm>
#include <vector>

#include "platform/text.hpp"

namespace tidewell::config_ini {
namespace {

struct KeyValue {
  std::string_view key;
  std::string_view value;
};

// The section name of a header line ("[name]", trimmed), or none. A header
// followed by anything after its closing bracket is no header.
std::optional<std::string> header_section(std::string_view trimmed) {
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return std::nullopt;
  return text::ascii_upper(text::trim(trimmed.substr(1, trimmed.size() - 2)));
}

// One trimmed line to a key and a value, or nothing for blank lines,
// comments, lines without "=" and lines with an empty key. The value runs to
// the end of the line.
std::optional<KeyValue> parse_ini_pair(std::string_view trimmed) {
  if (trimmed.empty()) return std::nullopt;
  if (trimmed.starts_with("//") || trimmed.starts_with('#') || trimmed.starts_with(';')) return std::nullopt;
  const auto equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const auto key = text::trim(trimmed.substr(0, equals));
  if (key.empty()) return std::nullopt;
  return KeyValue{key, text::trim(trimmed.substr(equals + 1))};
}

// The run of white space a line begins with.
std::string_view leading_whitespace(std::string_view line) {
  const auto trimmed = text::trim(line);
  if (trimmed.empty()) return line;
  return line.substr(0, static_cast<std::size_t>(trimmed.data() - line.data()));
}

bool is_blank(std::string_view line) { return text::trim(line).empty(); }

bool breaks_lines(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Cuts the text at every "\n" and drops every "\r" at the end of a piece.
// A text that ends with "\n" gives a last, empty piece.
std::vector<std::string_view> split_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const auto newline = text.find('\n', start);
    auto piece = text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    while (piece.ends_with('\r')) piece.remove_suffix(1);
    pieces.push_back(piece);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return pieces;
}

struct PendingKey {
  const SectionKey* pair;
  const std::string* value;
  std::size_t index;
};

class Rewrite {
 public:
  explicit Rewrite(const IniUpdates& updates) : updates_(updates) {}

  void add_piece(std::string_view piece) {
    const auto trimmed = text::trim(piece);
    if (auto name = header_section(trimmed)) {
      collect_missing_keys();
      section_ = std::move(*name);
      output_.emplace_back(piece);
      return;
    }
    if (const auto pair = parse_ini_pair(trimmed)) {
      SectionKey lookup{section_, text::ascii_upper(pair->key)};
      if (const auto update = updates_.find(lookup); update != updates_.end()) {
        std::string line(leading_whitespace(piece));
        line.append(pair->key).append("=").append(update->second);
        output_.push_back(std::move(line));
        if (!was_written(update->first)) written_.push_back(&update->first);
        return;
      }
    }
    output_.emplace_back(piece);
  }

  std::vector<std::string> finish() && {
    collect_missing_keys();
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PendingKey& a, const PendingKey& b) { return a.index > b.index; });
    for (const auto& entry : pending_) {
      auto position = std::min(entry.index, output_.size());
      while (position > 0 && is_blank(output_[position - 1])) --position;
      output_.insert(output_.begin() + static_cast<std::ptrdiff_t>(position), entry.pair->key + "=" + *entry.value);
    }
    return std::move(output_);
  }

 private:
  // Queues the updates of the section that ends here which no line of it
  // (or of an earlier section of the same name) wrote.
  void collect_missing_keys() {
    if (section_.empty()) return;
    for (auto it = updates_.lower_bound(SectionKey{section_, {}});
         it != updates_.end() && it->first.section == section_; ++it) {
      if (was_written(it->first) || is_pending(it->first)) continue;
      pending_.push_back({&it->first, &it->second, output_.size()});
    }
  }

  bool was_written(const SectionKey& pair) const {
    return std::find(written_.begin(), written_.end(), &pair) != written_.end();
  }

  bool is_pending(const SectionKey& pair) const {
    return std::any_of(pending_.begin(), pending_.end(), [&](const PendingKey& p) { return p.pair == &pair; });
  }

  const IniUpdates& updates_;
  std::string section_;
  std::vector<std::string> output_;
  std::vector<const SectionKey*> written_;
  std::vector<PendingKey> pending_;
};

}  // namespace

SectionKey ini_section_key(std::string_view section, std::string_view key) {
  return {text::ascii_upper(section), text::ascii_upper(key)};
}

std::string message(const IniRefusal& refusal) {
  return "refused to write [" + refusal.pair.section + "] " + refusal.pair.key +
         ": the value contains a line break or NUL";
}

std::optional<std::string> ini_get(std::string_view text, const SectionKey& pair) {
  std::string section;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto newline = text.find('\n', start);
    const auto line = text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    start = newline == std::string_view::npos ? text.size() : newline + 1;

    const auto trimmed = text::trim(line);
    if (auto name = header_section(trimmed)) {
      section = std::move(*name);
      continue;
    }
    const auto found = parse_ini_pair(trimmed);
    if (found && section == pair.section && text::ascii_upper(found->key) == pair.key) {
      return std::string(found->value);
    }
  }
  return std::nullopt;
}

std::expected<std::string, IniRefusal> ini_update(std::string_view text, const IniUpdates& updates) {
  for (const auto& [pair, value] : updates) {
    if (breaks_lines(value)) return std::unexpected(IniRefusal{pair});
  }
  const std::string_view line_ending = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

  Rewrite rewrite(updates);
  for (const auto piece : split_pieces(text)) rewrite.add_piece(piece);
  const auto lines = std::move(rewrite).finish();

  std::string result;
  result.reserve(text.size() + 64);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) result.append(line_ending);
    result.append(lines[i]);
  }
  return result;
}

}  // namespace tidewell::config_ini
