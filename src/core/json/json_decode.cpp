#include "core/json/json_decode.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace core {

namespace {

// Where the reader stands within one object. Texts are read whole by
// Reader::string, so the states inside a key, a member text and an element
// text need no names of their own.
enum class Expect {
  OpeningBrace,
  KeyOrEnd,
  Colon,
  MemberValue,
  CommaOrEnd,
  Element,  // inside the array that is the current key's value
};

bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A map under construction, destroyed with its nested containers unless the
// read hands it over.
class MapUnderConstruction {
 public:
  MapUnderConstruction(rt::MapStore& maps) : maps_(maps), handle_(maps.create()) {}
  ~MapUnderConstruction() {
    if (handle_ != rt::kNoHandle) maps_.destroy(handle_);
  }
  MapUnderConstruction(const MapUnderConstruction&) = delete;
  MapUnderConstruction& operator=(const MapUnderConstruction&) = delete;

  rt::Handle handle() const { return handle_; }
  rt::Handle release() { return std::exchange(handle_, rt::kNoHandle); }

 private:
  rt::MapStore& maps_;
  rt::Handle handle_;
};

// A list whose elements are read and then thrown away, with everything
// nested in it.
class DiscardedList {
 public:
  explicit DiscardedList(rt::ListStore& lists) : lists_(lists) {}
  ~DiscardedList() { reset(rt::kNoHandle); }
  DiscardedList(const DiscardedList&) = delete;
  DiscardedList& operator=(const DiscardedList&) = delete;

  void reset(rt::Handle list) {
    if (handle_ != rt::kNoHandle) lists_.destroy(handle_);
    handle_ = list;
  }

 private:
  rt::ListStore& lists_;
  rt::Handle handle_ = rt::kNoHandle;
};

// One pass over the bytes of the text. Every character the reader acts on
// is ASCII, and no byte of a multi-byte UTF-8 character is, so bytes can be
// examined one by one; only an escaped character is taken whole.
class Reader {
 public:
  Reader(rt::Runtime& runtime, std::string_view text, std::size_t at)
      : maps_(runtime.maps()), lists_(runtime.lists()), text_(text), at_(at) {}

  // Byte offset of the cursor.
  std::size_t at() const { return at_; }
  bool array_in_array() const { return array_in_array_; }

  // Reads the object that starts at the cursor; on success the cursor is on
  // its closing brace. kNoHandle, with nothing left behind, when refused.
  rt::Handle object(int depth) {
    if (depth > kJsonMaxDepth) return rt::kNoHandle;
    MapUnderConstruction map(maps_);
    DiscardedList discarded(lists_);
    Expect expect = Expect::OpeningBrace;
    rt::Value key{std::string()};
    rt::Handle list = rt::kNoHandle;
    rt::Value value;
    for (;; ++at_) {
      if (at_ >= text_.size()) return rt::kNoHandle;
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      // Outside texts an escape only skips the character after it.
      if (c == '\\') {
        escape(nullptr);
        continue;
      }
      if (is_blank(c)) continue;
      switch (expect) {
        case Expect::OpeningBrace:
          if (c != '{') return rt::kNoHandle;
          expect = Expect::KeyOrEnd;
          break;

        case Expect::KeyOrEnd:
          if (c == '}') return map.release();
          if (c != '"' || !text_value(key)) return rt::kNoHandle;
          expect = Expect::Colon;
          break;

        case Expect::Colon:
          if (c != ':') return rt::kNoHandle;
          expect = Expect::MemberValue;
          break;

        case Expect::MemberValue:
          if (c == '{') {
            const rt::Handle child = object(depth + 1);
            if (child == rt::kNoHandle) return rt::kNoHandle;
            // A later object under a key that holds a value is dropped; the
            // earlier value stays.
            if (!maps_.add_map(map.handle(), key, child)) maps_.destroy(child);
          } else if (c == '[') {
            if (depth + 1 > kJsonMaxDepth) return rt::kNoHandle;
            if (!maps_.has(map.handle(), key)) {
              list = lists_.create();
              maps_.add_list(map.handle(), key, list);
            } else if (maps_.is_list(map.handle(), key)) {
              // Two arrays under one key become one list.
              list = maps_.find(map.handle(), key).handle();
            } else {
              // The key holds no list of its own: the elements are read into
              // a scratch list and dropped, never into another container.
              list = lists_.create();
              discarded.reset(list);
            }
            expect = Expect::Element;
            break;
          } else if (!scalar(c, '}', value)) {
            return rt::kNoHandle;
          } else {
            maps_.set(map.handle(), key, std::move(value));
          }
          expect = Expect::CommaOrEnd;
          break;

        case Expect::CommaOrEnd:
          if (c == '}') return map.release();
          if (c != ',') return rt::kNoHandle;
          expect = Expect::KeyOrEnd;
          break;

        case Expect::Element:
          if (c == ']') {
            expect = Expect::CommaOrEnd;
          } else if (c == ',') {
            // Leading, doubled and trailing commas make no element.
          } else if (c == '{') {
            const rt::Handle child = object(depth + 2);
            if (child == rt::kNoHandle) return rt::kNoHandle;
            lists_.add(list, rt::Value(static_cast<double>(child)));
            lists_.mark_map(list, static_cast<std::ptrdiff_t>(lists_.size(list)) - 1);
          } else if (c == '[') {
            array_in_array_ = true;
            return rt::kNoHandle;
          } else if (!scalar(c, ']', value)) {
            return rt::kNoHandle;
          } else {
            lists_.add(list, std::move(value));
          }
          break;
      }
    }
  }

 private:
  // A text, number or literal starting with `c` under the cursor; the cursor
  // ends on its last character. `closer` ends a number like a comma does.
  bool scalar(unsigned char c, char closer, rt::Value& out) {
    if (c == '"') return text_value(out);
    if (c == 't') return literal("rue", rt::Value(true), out);
    if (c == 'f') return literal("alse", rt::Value(false), out);
    if (c == 'n') return literal("ull", rt::Value::null(), out);
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') return number(closer, out);
    return false;
  }

  // The text whose opening quote is under the cursor, up to its closing
  // quote, where the cursor ends. False when the text ends first.
  bool text_value(rt::Value& out) {
    std::string collected;
    std::size_t run = ++at_;
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '"') {
        collected.append(text_.data() + run, at_ - run);
        out = rt::Value(std::move(collected));
        return true;
      }
      if (c == '\\') {
        collected.append(text_.data() + run, at_ - run);
        escape(&collected);
        run = at_ + 1;
      }
    }
    return false;
  }

  // The backslash under the cursor and the character after it, where the
  // cursor ends; that character's meaning is appended to `out` when given.
  // Only \n, \r and \t stand for something else; \b and \f stand for
  // nothing; \u is not decoded.
  void escape(std::string* out) {
    if (++at_ >= text_.size()) return;  // the next step meets the end of text
    const char c = text_[at_];
    const std::size_t size = rt::text::char_size(text_, at_);
    if (out) {
      switch (c) {
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'b':
        case 'f': break;
        default: out->append(text_.data() + at_, size);
      }
    }
    at_ += size - 1;
  }

  // The rest of a literal after its first letter, matched letter by letter
  // (so case matters); the cursor ends on its last letter.
  bool literal(std::string_view rest, rt::Value value, rt::Value& out) {
    for (char expected : rest) {
      if (++at_ >= text_.size() || text_[at_] != expected) return false;
    }
    out = std::move(value);
    return true;
  }

  // A number runs to the next comma, space or `closer`; whatever strtod
  // would not read of it is ignored ("12px" is 12). The cursor ends before
  // the character that ended it. Text that ends first, and a run with no
  // number at its start ("-", "-x"), refuse the text.
  bool number(char closer, rt::Value& out) {
    std::size_t end = at_ + 1;
    while (end < text_.size() && text_[end] != ',' && text_[end] != ' ' && text_[end] != closer) ++end;
    if (end >= text_.size()) return false;
    const rt::text::NumberPrefix number = rt::text::read_number(text_.substr(at_, end - at_));
    if (number.length == 0) return false;
    out = rt::Value(number.value);
    at_ = end - 1;
    return true;
  }

  rt::MapStore& maps_;
  rt::ListStore& lists_;
  std::string_view text_;
  std::size_t at_;
  bool array_in_array_ = false;
};

Result<rt::Handle> read_result(const Reader& reader, rt::Handle map) {
  if (map != rt::kNoHandle) return map;
  return fail(reader.array_in_array() ? std::string(kJsonArrayInArray) : "not a JSON object the reader accepts");
}

}  // namespace

Result<rt::Handle> scr_json_decode(rt::Runtime& runtime, double& cursor, std::string_view text) {
  if (cursor == -1) {
    // Every way out of a top-level read, a thrown one included, leaves the
    // cursor idle.
    struct IdleOnReturn {
      double& cursor;
      ~IdleOnReturn() { cursor = -1; }
    } idle{cursor};
    cursor = 1;
    Reader reader(runtime, text, 0);
    const rt::Handle map = reader.object(1);
    return read_result(reader, map);
  }

  // A read already in progress: continue from its cursor, a character
  // position from 1.
  const std::int64_t position = cursor >= 1 ? static_cast<std::int64_t>(std::fmin(std::floor(cursor), 9e15)) : 1;
  const std::size_t start = rt::text::byte_offset(text, position);
  Reader reader(runtime, text, start);
  const rt::Handle map = reader.object(1);
  if (map != rt::kNoHandle) {
    const std::size_t walked = rt::text::length(text.substr(start, reader.at() - start));
    cursor = static_cast<double>(position + static_cast<std::int64_t>(walked));
  }
  return read_result(reader, map);
}

}  // namespace core
