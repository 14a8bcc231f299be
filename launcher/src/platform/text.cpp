/*
 * Implements the text helpers on ICU: UTF-8 decoding steps through U8_NEXT and U8_PREV, and full
 * lower-casing goes through a case map for the root locale. trim, is_valid_utf8 and lossy_utf8 all
 * walk code points with the same two decoders, so each of them finds ill-formed bytes the same
 * way. The ASCII functions change only A–Z or a–z and leave every other byte as it was, UTF-8 lead
 * and continuation bytes included.
 */
#include "platform/text.hpp"

#include <unicode/ucasemap.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace tidewell::text {
namespace {

// Decodes one code point at `i`; returns a negative value on an ill-formed
// sequence and advances `i` past the maximal subpart either way.
UChar32 next_code_point(std::string_view s, int32_t& i) {
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  return c;
}

// Decodes the code point that ends just before `end`, or a negative value.
UChar32 previous_code_point(std::string_view s, int32_t& end) {
  UChar32 c;
  U8_PREV(reinterpret_cast<const uint8_t*>(s.data()), 0, end, c);
  return c;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view s) {
  int32_t begin = 0;
  while (begin < static_cast<int32_t>(s.size())) {
    int32_t next = begin;
    const UChar32 c = next_code_point(s, next);
    // An ill-formed sequence stops the scan just as a non-space does, so invalid bytes at either
    // end are kept, not trimmed.
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    begin = next;
  }
  int32_t end = static_cast<int32_t>(s.size());
  // Stopping at begin keeps the two scans from crossing; for "  " begin reaches 2 and the result
  // is an empty view.
  while (end > begin) {
    int32_t previous = end;
    const UChar32 c = previous_code_point(s, previous);
    if (c < 0 || !is_white_space(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

bool is_valid_utf8(std::string_view s) {
  int32_t i = 0;
  while (i < static_cast<int32_t>(s.size())) {
    if (next_code_point(s, i) < 0) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  int32_t i = 0;
  while (i < static_cast<int32_t>(s.size())) {
    const int32_t start = i;
    // Each ill-formed maximal subpart becomes one U+FFFD; for the bytes E2 82 41, the incomplete
    // E2 82 is replaced once and the 'A' is copied, giving U+FFFD then 'A'.
    if (next_code_point(s, i) < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
  }
  return out;
}

std::string to_lower(std::string_view s) {
  // Root locale: the same lower-casing whatever the user's language.
  thread_local const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>(ucasemap_open("", 0, &status), &ucasemap_close);
  }();
  // When the case map could not be opened, only ASCII letters are lowered.
  if (!map) return ascii_lower(s);
  // The first buffer allows half again the input plus 8 bytes, since lower-casing can lengthen
  // text; 10 input bytes start with a 23-byte buffer.
  std::string out(s.size() + s.size() / 2 + 8, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(
        map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(),
        static_cast<int32_t>(s.size()), &status);
    // On overflow ICU returns the length it needs, so the buffer is resized to exactly that and
    // the call is made again.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    // Any other failure falls back to ASCII lowering instead of returning partial output.
    if (U_FAILURE(status)) return ascii_lower(s);
    out.resize(static_cast<size_t>(length));
    return out;
  }
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](char c) { return ascii_lower(c); });
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(),
                         [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace tidewell::text
