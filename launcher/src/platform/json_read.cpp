/*
 * Turns nlohmann-json SAX callbacks into Event values and hands each one either to the root reader
 * or to the innermost open Container on the Context's stack, so values are written straight into
 * their targets. Readers push a container when they see a start event, and the handler pops it at
 * the matching end; this lets records, skipped values and raw documents nest inside one another.
 * Only the first message given to Context::fail is kept, and any callback returning false stops
 * the parse. Before parsing, a scan of the text marks which numbers were written "-0" so they
 * reach readers as floating point.
 */
#include "platform/json_read.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace tidewell::json::detail {
namespace {

// to_chars gives the shortest round-trip form, or empty text if it fails; a finite value with
// neither point nor exponent gets ".0", so 5.0 reads "5.0" and -0.0 reads "-0.0" in messages
// instead of looking like an integer.
std::string format_float(double value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), ec == std::errc{} ? end : buffer.data());
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string format_integer(bool negative, std::uint64_t magnitude) {
  return (negative ? "-" : "") + std::to_string(magnitude);
}

// Consumes one whole value of any shape and keeps nothing.
class SkipContainer final : public Container {
 public:
  bool key(Context&, std::string&) override { return true; }
  bool value(Context& context, Event& event) override { return context.skip(event); }
  bool end(Context&) override { return true; }
};

// Builds a document for a value kept as it came (a value whose shape is
// checked later by its owner, leniently).
class RawContainer final : public Container {
 public:
  explicit RawContainer(nlohmann::json& target) : target_(target) {}
  bool key(Context&, std::string& key) override {
    key_ = std::move(key);
    return true;
  }
  // In an object the value goes under the last key, so a repeated key overwrites the earlier
  // value; in an array a null slot is appended first and then filled.
  bool value(Context& context, Event& event) override {
    if (target_.is_object()) return read_raw(context, target_[key_], event);
    target_.push_back(nullptr);
    return read_raw(context, target_.back(), event);
  }
  bool end(Context&) override { return true; }

 private:
  nlohmann::json& target_;
  std::string key_;
};

// Positions (in document order, counting every number) of the numbers
// written as "-0". nlohmann reports "-0" as the integer 0, which would let
// it pass where only integers are accepted.
std::vector<std::size_t> negative_zero_positions(std::string_view text) {
  std::vector<std::size_t> positions;
  // Without any "-0" in the text the list stays empty and the handler never converts a number.
  if (text.find("-0") == std::string_view::npos) return positions;
  std::size_t number = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Strings are stepped over, with each backslash skipping the character after it, so a "-0"
    // inside a string such as "a-0" is not taken for a number.
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    // A number token runs over digits, point, exponent and sign characters, and only a token
    // exactly "-0" is recorded, so "-0.5" is not; positions count every number, so in [1, -0] the
    // recorded position is 1.
    if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i++;
      while (i < text.size() && (std::string_view("0123456789.eE+-").find(text[i]) != std::string_view::npos)) ++i;
      if (text.substr(start, i - start) == "-0") positions.push_back(number);
      ++number;
      continue;
    }
    ++i;
  }
  return positions;
}

// Receives the parser's callbacks, tracks how many numbers have been seen to match the scan's
// positions, and records whether the root value was ever handed over.
class Handler {
 public:
  using json = nlohmann::json;

  Handler(bool (*read_root)(Context&, void*, Event&), void* target, std::vector<std::size_t> negative_zeros)
      : read_root_(read_root), target_(target), negative_zeros_(std::move(negative_zeros)) {}

  bool null() { return dispatch(Event{Event::Kind::null}); }
  bool boolean(bool value) {
    Event event{Event::Kind::boolean};
    event.boolean = value;
    return dispatch(event);
  }
  bool number_integer(json::number_integer_t value) {
    Event event{Event::Kind::integer};
    event.negative = value < 0;
    // Negating in unsigned arithmetic avoids signed overflow: -9223372036854775808 becomes
    // magnitude 9223372036854775808 with negative set.
    event.magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return number(event);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    Event event{Event::Kind::integer};
    event.magnitude = value;
    return number(event);
  }
  bool number_float(json::number_float_t value, const std::string&) {
    Event event{Event::Kind::floating};
    event.floating = value;
    return number(event);
  }
  bool string(std::string& value) {
    Event event{Event::Kind::string};
    event.string = &value;
    return dispatch(event);
  }
  bool binary(json::binary_t&) { return context_.fail("binary values are not JSON"); }
  bool start_object(std::size_t) { return dispatch(Event{Event::Kind::start_object}); }
  bool start_array(std::size_t) { return dispatch(Event{Event::Kind::start_array}); }
  // The parser sends keys only inside an object, so an open container is on the stack.
  bool key(std::string& key) { return context_.stack().back()->key(context_, key); }
  bool end_object() { return end(); }
  bool end_array() { return end(); }
  // A message already set by a reader takes precedence over the parser's own.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (!context_.error()) context_.error() = error.what();
    return false;
  }

  Context& context() { return context_; }
  bool finished() const { return root_read_; }

 private:
  // Every number, floating or integer, advances the counter so it matches the scan's
  // document-order count; when it reaches the next recorded position, the integer 0 is reported as
  // floating -0.0, which integer readers then refuse.
  bool number(Event& event) {
    const std::size_t position = numbers_++;
    if (next_negative_zero_ < negative_zeros_.size() && negative_zeros_[next_negative_zero_] == position) {
      ++next_negative_zero_;
      event.kind = Event::Kind::floating;
      event.floating = -0.0;
    }
    return dispatch(event);
  }

  // An empty stack means no container is open, so this event is the root value.
  bool dispatch(Event event) {
    auto& stack = context_.stack();
    if (stack.empty()) {
      root_read_ = true;
      return read_root_(context_, target_, event);
    }
    return stack.back()->value(context_, event);
  }

  // The container checks itself first (missing fields, lengths) and is popped even when that check
  // fails.
  bool end() {
    auto& stack = context_.stack();
    const bool ok = stack.back()->end(context_);
    stack.pop_back();
    return ok;
  }

  bool (*read_root_)(Context&, void*, Event&);
  void* target_;
  Context context_;
  std::vector<std::size_t> negative_zeros_;
  std::size_t next_negative_zero_ = 0;
  std::size_t numbers_ = 0;
  bool root_read_ = false;
};

}  // namespace

std::string Event::describe() const {
  switch (kind) {
    case Kind::null: return "null";
    case Kind::boolean: return std::string("boolean `") + (boolean ? "true" : "false") + "`";
    case Kind::integer: return "integer `" + format_integer(negative, magnitude) + "`";
    case Kind::floating: return "floating point `" + format_float(floating) + "`";
    // Dumping the string as JSON puts it in quotes with its escapes, e.g. string "7".
    case Kind::string: return "string " + nlohmann::json(*string).dump();
    case Kind::start_object: return "map";
    case Kind::start_array: return "sequence";
  }
  return "value";
}

// Containers that accept keys override this; any other container fails on a key.
bool Container::key(Context& context, std::string&) { return context.fail("unexpected key"); }

// Returns false so callers can pass it straight back, which stops the parse.
bool Context::fail(std::string message) {
  if (!error_) error_ = std::move(message);
  return false;
}

bool Context::invalid_type(const Event& event, std::string_view expected) {
  return fail("invalid type: " + event.describe() + ", expected " + std::string(expected));
}

bool Context::invalid_value(const Event& event, std::string_view expected) {
  return fail("invalid value: " + event.describe() + ", expected " + std::string(expected));
}

bool Context::invalid_length(std::size_t length, std::string_view expected) {
  return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// Scalars need nothing more; an object or array gets a SkipContainer that skips each nested value
// the same way until the handler pops it at the end.
bool Context::skip(Event& event) {
  if (event.kind == Event::Kind::start_object || event.kind == Event::Kind::start_array)
    push(std::make_unique<SkipContainer>());
  return true;
}

bool read_bool(Context& context, bool& target, Event& event) {
  if (event.kind != Event::Kind::boolean) return context.invalid_type(event, "a boolean");
  target = event.boolean;
  return true;
}

bool read_string(Context& context, std::string& target, Event& event) {
  if (event.kind != Event::Kind::string) return context.invalid_type(event, "a string");
  target = std::move(*event.string);
  return true;
}

// The limit for negatives is the magnitude of min: for i32 it is 2147483648, so -2147483648 passes
// and -2147483649 fails with invalid value.
bool read_signed(Context& context, std::int64_t& target, std::int64_t min, std::int64_t max,
                 std::string_view type_name, Event& event) {
  if (event.kind != Event::Kind::integer) return context.invalid_type(event, type_name);
  if (event.negative) {
    const std::uint64_t limit = 0 - static_cast<std::uint64_t>(min);
    if (event.magnitude > limit) return context.invalid_value(event, type_name);
    // Unsigned negation followed by the cast yields the two's-complement value, including min
    // itself.
    target = static_cast<std::int64_t>(0 - event.magnitude);
  } else {
    if (event.magnitude > static_cast<std::uint64_t>(max)) return context.invalid_value(event, type_name);
    target = static_cast<std::int64_t>(event.magnitude);
  }
  return true;
}

bool read_unsigned(Context& context, std::uint64_t& target, std::uint64_t max, std::string_view type_name,
                   Event& event) {
  if (event.kind != Event::Kind::integer) return context.invalid_type(event, type_name);
  // A negative integer with a nonzero magnitude is refused, and so is one above max, such as 256
  // for u8.
  if ((event.negative && event.magnitude != 0) || event.magnitude > max)
    return context.invalid_value(event, type_name);
  target = event.magnitude;
  return true;
}

// Scalars are stored at once; for an object or array the target is reset to an empty one, and a
// RawContainer fills it from the events that follow.
bool read_raw(Context& context, nlohmann::json& target, Event& event) {
  switch (event.kind) {
    case Event::Kind::null: target = nullptr; return true;
    case Event::Kind::boolean: target = event.boolean; return true;
    case Event::Kind::integer:
      if (event.negative) target = static_cast<std::int64_t>(0 - event.magnitude);
      else target = event.magnitude;
      return true;
    case Event::Kind::floating: target = event.floating; return true;
    case Event::Kind::string: target = std::move(*event.string); return true;
    case Event::Kind::start_object: target = nlohmann::json::object(); break;
    case Event::Kind::start_array: target = nlohmann::json::array(); break;
  }
  context.push(std::make_unique<RawContainer>(target));
  return true;
}

std::string record_length_expectation(std::string_view name, std::size_t fields) {
  // Gives e.g. "struct Realm with 7 elements", or "element" when there is a single field.
  return std::string(name) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

ReadResult<void> parse(std::string_view text, bool (*read_root)(Context&, void*, Event&), void* target) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(ReadError{"the text begins with a byte-order mark"});
  Handler handler(read_root, target, negative_zero_positions(text));
  // Strict mode refuses anything after the value, and comments are not ignored, so they fail as
  // non-JSON.
  const bool ok = nlohmann::json::sax_parse(text, &handler, nlohmann::json::input_format_t::json, true, false);
  auto& error = handler.context().error();
  // The context's message is preferred; the generic one covers a stop with no message.
  if (!ok || error) return std::unexpected(ReadError{error.value_or("the text is not JSON")});
  // Covers a parse that ends without any value event reaching the root reader.
  if (!handler.finished()) return std::unexpected(ReadError{"the text holds no JSON value"});
  return {};
}

}  // namespace tidewell::json::detail
