// Reading JSON text into map trees and values.
//
// Standard JSON goes through a single-pass reader that builds the containers
// as it goes (no intermediate tree). Whatever it refuses is handed to
// json-c's tokener, the reference for the lenient forms (comments, single
// quotes, trailing commas, NaN, ...), and json-c's tree is converted. Both
// give the same result for text they both read.
#include <boost/container/small_vector.hpp>
#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace rt::json {

namespace {

// Cut: refused where the text ended inside its top-level object.
enum class Outcome { Read, Refused, Cut, TooDeep, TooMany };

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// json-c counts the level of a member value too, so it is asked for one level
// more and the conversion holds the reader's own limit.
constexpr int kJsoncDepth = kMaxDepth + 1;

// The 64-bit integer form the writer uses for integers a real cannot hold.
std::optional<std::int64_t> int64_form(std::string_view s) {
  constexpr std::string_view head = "@i64@", tail = "$i64$";
  if (s.size() <= head.size() + tail.size() || s.size() > head.size() + 16 + tail.size()) return std::nullopt;
  if (s.substr(0, head.size()) != head || s.substr(s.size() - tail.size()) != tail) return std::nullopt;
  std::string_view digits = s.substr(head.size(), s.size() - head.size() - tail.size());
  std::uint64_t bits = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return static_cast<std::int64_t>(bits);
}

Value text_value(std::string&& s) {
  if (s.size() > 5 && s[0] == '@') {
    if (auto i = int64_form(s)) return Value::int64(*i);
  }
  return Value(std::move(s));
}

// Past the bytes of a text that need no look of their own, eight at a time:
// it stops at or before the first quote, backslash or zero byte.
const char* skip_plain_text(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto has_zero_byte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (has_zero_byte(word) || has_zero_byte(word ^ (kOnes * '"')) || has_zero_byte(word ^ (kOnes * '\\'))) break;
    p += 8;
  }
  return p;
}

// --- Builders: where the reader puts what it reads ----------------------------
//
// Each calls end_object or end_array when a container closes.

// A container's entries wait on a stack until it closes and is made whole,
// with the room it needs made once; its handle then takes its place among
// its parent's waiting entries. On failure the children made so far, which
// wait there, are freed.
class MapTreeBuilder {
 public:
  // An open container, by its place on the stack.
  using Object = std::size_t;
  using Array = std::size_t;

  explicit MapTreeBuilder(Runtime& runtime) : maps_(runtime.maps()), lists_(runtime.lists()) {}
  ~MapTreeBuilder() { drop_waiting(); }
  MapTreeBuilder(const MapTreeBuilder&) = delete;
  MapTreeBuilder& operator=(const MapTreeBuilder&) = delete;

  Object root_object() { return open(Mark::Map, Mark::None, 0); }
  // The root map, once it has closed.
  Handle root() const { return root_; }
  void discard() {
    drop_waiting();
    if (root_ != kNoHandle) maps_.destroy(root_);
    root_ = kNoHandle;
  }

  Object object_in_object(Object, std::string_view key) {
    members_.push_back({shared_key(key), Value(), Mark::None});
    return open(Mark::Map, Mark::Map, members_.size() - 1);
  }
  Array array_in_object(Object, std::string_view key) {
    members_.push_back({shared_key(key), Value(), Mark::None});
    return open(Mark::List, Mark::Map, members_.size() - 1);
  }
  void value_in_object(Object, std::string_view key, Value value) {
    members_.push_back({shared_key(key), std::move(value), Mark::None});
  }

  Object object_in_array(Array, std::size_t) {
    elements_.push_back({Value(), Mark::None});
    return open(Mark::Map, Mark::List, elements_.size() - 1);
  }
  Array array_in_array(Array, std::size_t) {
    elements_.push_back({Value(), Mark::None});
    return open(Mark::List, Mark::List, elements_.size() - 1);
  }
  void value_in_array(Array, Value value) { elements_.push_back({std::move(value), Mark::None}); }

  // Only ever the innermost open container closes.
  void end_object(Object) { close(); }
  void end_array(Array) { close(); }

 private:
  struct Open {
    Mark kind;
    std::size_t first;   // its first waiting entry
    Mark parent;         // the kind of its parent; none for the root
    std::size_t place;   // its place among the parent's waiting entries
  };

  std::size_t open(Mark kind, Mark parent, std::size_t place) {
    open_.push_back({kind, kind == Mark::Map ? members_.size() : elements_.size(), parent, place});
    return open_.size() - 1;
  }

  void close() {
    const Open closing = open_.back();
    open_.pop_back();
    Handle made;
    if (closing.kind == Mark::Map) {
      made = maps_.create_from(std::span(members_.data() + closing.first, members_.size() - closing.first));
      members_.resize(closing.first);
    } else {
      made = lists_.create_from(std::span(elements_.data() + closing.first, elements_.size() - closing.first));
      elements_.resize(closing.first);
    }
    if (closing.parent == Mark::Map) {
      members_[closing.place].value = Value(static_cast<double>(made));
      members_[closing.place].mark = closing.kind;
    } else if (closing.parent == Mark::List) {
      elements_[closing.place] = {Value(static_cast<double>(made)), closing.kind};
    } else {
      root_ = made;
    }
  }

  // Frees the children made for containers that never closed.
  void drop_waiting() {
    for (const MapStore::NewEntry& member : members_)
      if (member.mark == Mark::Map) maps_.destroy(member.value.handle());
      else if (member.mark == Mark::List) lists_.destroy(member.value.handle());
    for (const ListElement& element : elements_)
      if (element.mark == Mark::Map) maps_.destroy(element.value.handle());
      else if (element.mark == Mark::List) lists_.destroy(element.value.handle());
    members_.clear();
    elements_.clear();
    open_.clear();
  }

  // A document repeats its keys in every object, and the program stores
  // the same keys again: the store's own copy of each is taken, so every
  // map holding a key shares one text, which lookups compare unread.
  Value shared_key(std::string_view key) { return maps_.shared_key(key); }
  MapStore& maps_;
  ListStore& lists_;
  // Room for a small document's entries in the builder itself: most texts
  // read are short messages, which then cost no heap block here.
  boost::container::small_vector<Open, 16> open_;
  boost::container::small_vector<MapStore::NewEntry, 32> members_;
  boost::container::small_vector<ListElement, 32> elements_;
  Handle root_ = kNoHandle;
};

class ValueBuilder {
 public:
  using Object = Struct*;
  using Array = rt::Array*;

  Object root_object() {
    auto s = std::make_shared<Struct>();
    root_ = Value(s);
    return s.get();
  }
  Array root_array() {
    auto a = std::make_shared<rt::Array>();
    root_ = Value(a);
    return a.get();
  }
  void root_value(Value value) { root_ = std::move(value); }
  Value& root() { return root_; }
  void discard() { root_ = Value(); }

  Object object_in_object(Object parent, std::string_view key) {
    auto child = std::make_shared<Struct>();
    parent->set(key, Value(child));
    return child.get();
  }
  Array array_in_object(Object parent, std::string_view key) {
    auto child = std::make_shared<rt::Array>();
    parent->set(key, Value(child));
    return child.get();
  }
  void value_in_object(Object parent, std::string_view key, Value value) { parent->set(key, std::move(value)); }

  Object object_in_array(Array parent, std::size_t) {
    auto child = std::make_shared<Struct>();
    parent->emplace_back(child);
    return child.get();
  }
  Array array_in_array(Array parent, std::size_t) {
    auto child = std::make_shared<rt::Array>();
    parent->emplace_back(child);
    return child.get();
  }
  void value_in_array(Array parent, Value value) { parent->push_back(std::move(value)); }
  void end_object(Object) {}
  void end_array(Array) {}

 private:
  Value root_;
};

// --- The single-pass reader of standard JSON --------------------------------------------

template <class Builder>
class FastReader {
 public:
  FastReader(std::string_view text, Builder& builder, std::size_t max_values)
      : p_(text.data()), end_(text.data() + text.size()), builder_(builder), values_left_(max_values) {}

  // A top-level object; text after it is ignored.
  Outcome read_object() {
    skip_space();
    if (p_ == end_ || *p_ != '{') return Outcome::Refused;
    ++p_;
    if (!spend()) return finish(false);
    return finish(object_body(builder_.root_object(), 1));
  }

  // A top-level value of any kind (values only).
  Outcome read_any() {
    skip_space();
    if (p_ == end_) return Outcome::Refused;
    if (!spend()) return finish(false);
    bool ok;
    if (*p_ == '{') {
      ++p_;
      ok = object_body(builder_.root_object(), 1);
    } else if (*p_ == '[') {
      ++p_;
      ok = array_body(builder_.root_array(), 1);
    } else {
      Value v;
      ok = scalar(v);
      if (ok) builder_.root_value(std::move(v));
    }
    return finish(ok);
  }

 private:
  Outcome finish(bool ok) {
    if (ok && trailing_text_accepted()) return Outcome::Read;
    builder_.discard();
    return too_deep_ ? Outcome::TooDeep : too_many_ ? Outcome::TooMany : ran_out_ ? Outcome::Cut : Outcome::Refused;
  }

  // One more value made; false once the text holds more than it may.
  bool spend() {
    if (values_left_ == 0) {
      too_many_ = true;
      return false;
    }
    --values_left_;
    return true;
  }

  // json-c reads on after the top-level value through white space and
  // comments (an open one runs to the end), and refuses a "/" that starts
  // neither; whatever else follows is ignored.
  bool trailing_text_accepted() {
    while (true) {
      skip_space();
      if (p_ == end_ || *p_ != '/') return true;
      if (end_ - p_ < 2) return false;
      const std::string_view rest(p_ + 2, static_cast<std::size_t>(end_ - p_ - 2));
      std::size_t close;
      if (p_[1] == '*') {
        close = rest.find("*/");
        if (close == std::string_view::npos) return true;
        close += 2;
      } else if (p_[1] == '/') {
        close = rest.find('\n');
        if (close == std::string_view::npos) return true;
        close += 1;
      } else {
        return false;
      }
      p_ = rest.data() + close;
    }
  }

  // The text ends here, where more was needed.
  bool ran_out(const char* at) {
    if (at != end_) return false;
    ran_out_ = true;
    return true;
  }
  // A failure at `at`, which may be the end of the text.
  bool fail_at(const char* at) {
    ran_out(at);
    return false;
  }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool open_level(int depth) {
    if (depth <= kMaxDepth) return true;
    too_deep_ = true;
    return false;
  }

  // After "{".
  bool object_body(typename Builder::Object object, int depth) {
    skip_space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      builder_.end_object(object);
      return true;
    }
    while (true) {
      if (ran_out(p_) || *p_ != '"') return false;
      std::string_view key;
      if (!string_token(key, key_buffer_)) return false;
      // json-c keeps keys as C texts, cut at a "\u0000"; so does this reader,
      // or a document would read differently by the path it takes. Only an
      // escape makes one: a raw zero byte is refused.
      if (key.data() == key_buffer_.data()) key = key.substr(0, key.find('\0'));
      skip_space();
      if (ran_out(p_) || *p_ != ':') return false;
      ++p_;
      skip_space();
      if (ran_out(p_) || !spend()) return false;
      if (*p_ == '{') {
        if (!open_level(depth + 1)) return false;
        ++p_;
        if (!object_body(builder_.object_in_object(object, key), depth + 1)) return false;
      } else if (*p_ == '[') {
        if (!open_level(depth + 1)) return false;
        ++p_;
        if (!array_body(builder_.array_in_object(object, key), depth + 1)) return false;
      } else {
        // The key lives in key_buffer_ when it had escapes, and reading a text
        // value never touches that buffer.
        Value v;
        if (!scalar(v)) return false;
        builder_.value_in_object(object, key, std::move(v));
      }
      skip_space();
      if (ran_out(p_)) return false;
      if (*p_ == '}') {
        ++p_;
        builder_.end_object(object);
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skip_space();
    }
  }

  // After "[".
  bool array_body(typename Builder::Array array, int depth) {
    skip_space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      builder_.end_array(array);
      return true;
    }
    for (std::size_t index = 0;; ++index) {
      if (ran_out(p_) || !spend()) return false;
      if (*p_ == '{') {
        if (!open_level(depth + 1)) return false;
        ++p_;
        if (!object_body(builder_.object_in_array(array, index), depth + 1)) return false;
      } else if (*p_ == '[') {
        if (!open_level(depth + 1)) return false;
        ++p_;
        if (!array_body(builder_.array_in_array(array, index), depth + 1)) return false;
      } else {
        Value v;
        if (!scalar(v)) return false;
        builder_.value_in_array(array, std::move(v));
      }
      skip_space();
      if (ran_out(p_)) return false;
      if (*p_ == ']') {
        ++p_;
        builder_.end_array(array);
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skip_space();
    }
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size()) return fail_at(end_);
    if (std::memcmp(p_, word.data(), word.size()) != 0) return false;
    p_ += word.size();
    return true;
  }

  bool scalar(Value& out) {
    switch (*p_) {
      case '"': {
        std::string_view view;
        if (!string_token(view, value_buffer_)) return false;
        out = text_value(std::string(view));
        return true;
      }
      case 't':
        if (!literal("true")) return false;
        out = Value(1.0);
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = Value(0.0);
        return true;
      case 'n':
        if (!literal("null")) return false;
        out = Value::null();
        return true;
      default:
        return number(out);
    }
  }

  bool number(Value& out) {
    const char* start = p_;
    const char* q = p_;
    auto digit = [&](const char* c) { return c != end_ && *c >= '0' && *c <= '9'; };
    if (q != end_ && *q == '-') ++q;
    if (!digit(q)) return fail_at(q);
    if (*q == '0') {
      ++q;
      // "02" is no JSON; json-c reads the digits as a decimal number, and
      // handing it over keeps one reading at every level.
      if (digit(q)) return false;
    } else {
      while (digit(q)) ++q;
    }
    bool whole = true;
    if (q != end_ && *q == '.') {
      ++q;
      if (!digit(q)) return fail_at(q);
      while (digit(q)) ++q;
      whole = false;
    }
    if (q != end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      if (q != end_ && (*q == '+' || *q == '-')) ++q;
      if (!digit(q)) return fail_at(q);
      while (digit(q)) ++q;
      whole = false;
    }
    double value = 0.0;
    // A whole number of up to 15 digits is exactly a real: read in line,
    // as most numbers in a message are.
    const char* digits = start + (*start == '-' ? 1 : 0);
    if (whole && q - digits <= 15) {
      std::int64_t whole_value = 0;
      for (const char* d = digits; d != q; ++d) whole_value = whole_value * 10 + (*d - '0');
      value = static_cast<double>(*start == '-' ? -whole_value : whole_value);
    } else {
      auto result = std::from_chars(start, q, value);
      if (result.ec == std::errc::result_out_of_range) return false;  // json-c decides
    }
    // json-c reads "-0" as the integer 0.
    if (whole && value == 0.0) value = 0.0;
    p_ = q;
    out = Value(value);
    return true;
  }

  static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u".
  bool hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) return fail_at(end_);
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex_digit(p_[i]);
      if (d < 0) return false;
      out = out * 16 + static_cast<std::uint32_t>(d);
    }
    p_ += 4;
    return true;
  }

  // At the opening quote. The text is a view into the input when it has no
  // escapes, else into `buffer`.
  bool string_token(std::string_view& out, std::string& buffer) {
    const char* start = ++p_;
    const char* q = skip_plain_text(p_, end_);
    // json-c refuses a raw zero byte inside a text; so does this reader.
    while (q != end_ && *q != '"' && *q != '\\' && *q != '\0') ++q;
    if (ran_out(q) || *q == '\0') return false;
    if (*q == '"') {
      out = std::string_view(start, static_cast<std::size_t>(q - start));
      p_ = q + 1;
      return true;
    }
    buffer.assign(start, q);
    p_ = q;
    while (true) {
      if (ran_out(p_)) return false;
      char c = *p_;
      if (c == '"') {
        ++p_;
        out = buffer;
        return true;
      }
      if (c == '\0') return false;
      if (c != '\\') {
        const char* run = p_;
        while (p_ != end_ && *p_ != '"' && *p_ != '\\' && *p_ != '\0') ++p_;
        buffer.append(run, p_);
        continue;
      }
      if (ran_out(++p_)) return false;
      c = *p_++;
      switch (c) {
        case '"':
        case '\\':
        case '/':
          buffer += c;
          break;
        case 'b':
          buffer += '\b';
          break;
        case 'f':
          buffer += '\f';
          break;
        case 'n':
          buffer += '\n';
          break;
        case 'r':
          buffer += '\r';
          break;
        case 't':
          buffer += '\t';
          break;
        case 'u': {
          std::uint32_t unit;
          if (!hex4(unit)) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A high surrogate takes the low one that follows; alone, it is
            // U+FFFD as json-c makes it.
            std::uint32_t low;
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
              const char* back = p_;
              p_ += 2;
              if (!hex4(low)) return false;
              if (low >= 0xDC00 && low <= 0xDFFF) {
                text::append_char(buffer, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                break;
              }
              p_ = back;
            }
            text::append_char(buffer, 0xFFFD);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            text::append_char(buffer, 0xFFFD);
          } else if (unit == 0) {
            buffer += '\0';
          } else {
            text::append_char(buffer, unit);
          }
          break;
        }
        default:
          return false;
      }
    }
  }

  const char* p_;
  const char* end_;
  Builder& builder_;
  std::size_t values_left_;
  bool too_deep_ = false;
  bool too_many_ = false;
  bool ran_out_ = false;
  std::string key_buffer_;
  std::string value_buffer_;
};

// --- json-c, for whatever the fast reader refuses --------------------------------------------

struct TreeRelease {
  void operator()(json_object* o) const { json_object_put(o); }
};
using JsonTree = std::unique_ptr<json_object, TreeRelease>;

// json-c saturates a whole number beyond 64 bits (1e20 becomes 2^64 - 1)
// where the fast reader reads the nearest real. A ".0" after every whole
// number of 19 digits or more makes json-c read it as a real too: both
// readings round the exact number to the nearest real, so nothing else
// changes. Texts and comments are passed over as json-c's tokener sees them.
// Nothing when the text has no such number: it is read as it is, not copied.
std::optional<std::string> with_long_wholes_as_reals(std::string_view text) {
  constexpr std::size_t kLongWhole = 19;
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (c == '/' && text.substr(i, 2) == "//") {
      i = std::min(text.size(), text.find('\n', i));
    } else if (c == '/' && text.substr(i, 2) == "/*") {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string_view::npos ? text.size() : close + 2;
    } else if (is_digit(c)) {
      const std::size_t start = i;
      while (i < text.size() && is_digit(text[i])) ++i;
      const bool whole = i == text.size() || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
      if (whole && i - start >= kLongWhole) {
        out.append(text.substr(copied, i - copied)).append(".0");
        copied = i;
      }
      while (i < text.size() && (is_digit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E' ||
                                 text[i] == '+' || text[i] == '-'))
        ++i;
    } else {
      ++i;
    }
  }
  if (copied == 0) return std::nullopt;
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

// json-c's tokener, fed a text in pieces: it reads them as one text.
class JsoncTokener {
 public:
  JsoncTokener() : tokener_(json_tokener_new_ex(kJsoncDepth)) {}
  ~JsoncTokener() {
    if (tokener_) json_tokener_free(tokener_);
  }
  JsoncTokener(const JsoncTokener&) = delete;
  JsoncTokener& operator=(const JsoncTokener&) = delete;

  bool made() const { return tokener_ != nullptr; }
  // More of the text; the tree once a whole value is read.
  void feed(std::string_view piece, JsonTree& tree) {
    tree.reset(json_tokener_parse_ex(tokener_, piece.data(), static_cast<int>(piece.size())));
  }
  json_tokener_error error() const { return json_tokener_get_error(tokener_); }

 private:
  json_tokener* tokener_;
};

// json-c's tree of a text, or why there is none. A JSON null gives a null
// tree with Outcome::Read.
Outcome jsonc_parse(std::string_view text, JsonTree& tree) {
  if (text.size() >= static_cast<std::size_t>(INT32_MAX)) return Outcome::Refused;
  JsoncTokener tokener;
  if (!tokener.made()) return Outcome::Refused;
  const std::optional<std::string> changed = with_long_wholes_as_reals(text);
  const std::string_view read = changed ? std::string_view(*changed) : text;
  json_tokener_error error = json_tokener_continue;
  if (!read.empty()) {
    tokener.feed(read, tree);
    error = tokener.error();
  }
  // Then the terminating zero, as json_tokener_parse gives it: a number at
  // the very end is complete only once json-c sees what follows it.
  if (error == json_tokener_continue) {
    tokener.feed(std::string_view("", 1), tree);
    error = tokener.error();
  }
  if (error == json_tokener_success) return Outcome::Read;
  tree.reset();
  return error == json_tokener_error_depth ? Outcome::TooDeep : Outcome::Refused;
}

Value jsonc_scalar(json_object* o) {
  switch (json_object_get_type(o)) {
    case json_type_null:
      return Value::null();
    case json_type_boolean:
      return Value(json_object_get_boolean(o) ? 1.0 : 0.0);
    case json_type_double:
    case json_type_int:
      return Value(json_object_get_double(o));
    case json_type_string:
      return text_value(std::string(json_object_get_string(o), static_cast<std::size_t>(json_object_get_string_len(o))));
    default:
      return Value();
  }
}

// Conversion of json-c's tree; false when it is nested too deep.
template <class Builder>
bool jsonc_array(Builder& builder, json_object* source, typename Builder::Array target, int depth);

template <class Builder>
bool jsonc_object(Builder& builder, json_object* source, typename Builder::Object target, int depth) {
  if (depth > kMaxDepth) return false;
  json_object_object_foreach(source, key, child) {
    bool ok = true;
    switch (json_object_get_type(child)) {
      case json_type_object:
        ok = jsonc_object(builder, child, builder.object_in_object(target, key), depth + 1);
        break;
      case json_type_array:
        ok = jsonc_array(builder, child, builder.array_in_object(target, key), depth + 1);
        break;
      default:
        builder.value_in_object(target, key, jsonc_scalar(child));
    }
    if (!ok) return false;
  }
  builder.end_object(target);
  return true;
}

template <class Builder>
bool jsonc_array(Builder& builder, json_object* source, typename Builder::Array target, int depth) {
  if (depth > kMaxDepth) return false;
  std::size_t n = json_object_array_length(source);
  for (std::size_t i = 0; i < n; ++i) {
    json_object* child = json_object_array_get_idx(source, i);
    bool ok = true;
    switch (json_object_get_type(child)) {
      case json_type_object:
        ok = jsonc_object(builder, child, builder.object_in_array(target, i), depth + 1);
        break;
      case json_type_array:
        ok = jsonc_array(builder, child, builder.array_in_array(target, i), depth + 1);
        break;
      default:
        builder.value_in_array(target, jsonc_scalar(child));
    }
    if (!ok) return false;
  }
  builder.end_array(target);
  return true;
}

// --- Top level ---------------------------------------------------------------------------------

std::string_view strip(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text::trim(text);
}

// The most values a text can hold, whatever lenient form it takes: one,
// and one more for each separator or opening outside texts and comments.
// json-c builds a tree of its own before ours, so a bounded text is
// measured before json-c sees it.
std::size_t most_values_in(std::string_view text) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' || c == '[' || c == '{') {
      ++count;
    } else if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '*' || text[i + 1] == '/')) {
      const std::size_t close = text[i + 1] == '*' ? text.find("*/", i + 2) : text.find('\n', i + 2);
      if (close == std::string_view::npos) break;
      i = close;
    }
  }
  return count;
}

bool beyond_json_c_bound(std::string_view text, std::size_t max_values) {
  return max_values != kAnyNumberOfValues && most_values_in(text) > max_values;
}

// A text whose top level is an object, into a new map tree.
Outcome read_object_text(Runtime& runtime, std::string_view text, Handle& map, std::size_t max_values) {
  MapTreeBuilder builder(runtime);
  Outcome outcome = FastReader<MapTreeBuilder>(text, builder, max_values).read_object();
  if (outcome == Outcome::Read) {
    map = builder.root();
    return outcome;
  }
  if (outcome == Outcome::TooDeep || outcome == Outcome::TooMany) return outcome;
  if (beyond_json_c_bound(text, max_values)) return Outcome::TooMany;
  // Standard JSON to its end with the object still open: json-c, which
  // reads standard JSON alike, runs out inside it too (and would hold a
  // tree of a large cut text first).
  if (outcome == Outcome::Cut) return Outcome::Refused;
  JsonTree tree;
  outcome = jsonc_parse(text, tree);
  if (outcome != Outcome::Read) return outcome;
  if (json_object_get_type(tree.get()) != json_type_object) return Outcome::Refused;
  if (!jsonc_object(builder, tree.get(), builder.root_object(), 1)) {
    builder.discard();
    return Outcome::TooDeep;
  }
  map = builder.root();
  return Outcome::Read;
}

}  // namespace

Handle decode(Runtime& runtime, std::string_view text, std::size_t max_values) {
  text = strip(text);
  Handle map = kNoHandle;
  Outcome outcome = Outcome::Refused;
  // Only a text that opens with "{" (or with a comment, json-c's leniency) can
  // be an object; anything else goes straight to the wrapped forms.
  if (!text.empty() && (text.front() == '{' || text.front() == '/')) {
    outcome = read_object_text(runtime, text, map, max_values);
    if (outcome != Outcome::Refused) return map;
  }
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    std::string wrapped;
    wrapped.reserve(text.size() + 14);
    wrapped.append("{\"default\": ").append(text).append("}");
    outcome = read_object_text(runtime, wrapped, map, max_values);
    if (outcome != Outcome::Refused) return map;
  }
  std::string wrapped;
  wrapped.reserve(text.size() + 16);
  wrapped.append("{\"default\": \"").append(text).append("\"}");
  read_object_text(runtime, wrapped, map, max_values);
  return map;
}

Handle decode_object(Runtime& runtime, std::string_view text, std::size_t max_values) {
  text = strip(text);
  Handle map = kNoHandle;
  if (!text.empty() && (text.front() == '{' || text.front() == '/')) read_object_text(runtime, text, map, max_values);
  return map;
}

bool object_refused_by_start(std::string_view start) {
  // Cut inside a byte-order mark, it tells nothing yet.
  if (start.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(start)) return false;
  start = strip(start);
  if (start.empty() || start.size() >= static_cast<std::size_t>(INT32_MAX)) return false;
  if (start.front() != '{' && start.front() != '/') return true;
  // json-c reads every text the single-pass reader reads: once it fails
  // within the beginning, both fail on the whole text.
  JsoncTokener tokener;
  if (!tokener.made()) return false;
  const std::optional<std::string> changed = with_long_wholes_as_reals(start);
  JsonTree tree;
  tokener.feed(changed ? std::string_view(*changed) : start, tree);
  const json_tokener_error error = tokener.error();
  return error != json_tokener_continue && error != json_tokener_success;
}

std::optional<Value> decode_value(std::string_view text, std::size_t max_values) {
  text = strip(text);
  ValueBuilder builder;
  Outcome outcome = FastReader<ValueBuilder>(text, builder, max_values).read_any();
  if (outcome == Outcome::Read) return std::move(builder.root());
  if (outcome == Outcome::TooDeep || outcome == Outcome::TooMany) return std::nullopt;
  if (beyond_json_c_bound(text, max_values)) return std::nullopt;
  JsonTree tree;
  if (jsonc_parse(text, tree) != Outcome::Read) return std::nullopt;
  bool ok = true;
  switch (json_object_get_type(tree.get())) {
    case json_type_object:
      ok = jsonc_object(builder, tree.get(), builder.root_object(), 1);
      break;
    case json_type_array:
      ok = jsonc_array(builder, tree.get(), builder.root_array(), 1);
      break;
    default:
      builder.root_value(jsonc_scalar(tree.get()));
  }
  if (!ok) return std::nullopt;
  return std::move(builder.root());
}

}  // namespace rt::json
