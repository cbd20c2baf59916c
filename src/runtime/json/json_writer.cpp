// Writing map trees and values as JSON text, in json-c's spaced form.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "runtime/containers/container_tree.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace rt::json {

namespace {

// Integers up to 2^53 are exact in a real; past that the writer keeps every
// bit in the quoted 64-bit form.
constexpr std::int64_t kExactIntegerLimit = std::int64_t{1} << 53;

// The bytes a text writes as an escape: control characters, quote, backslash, slash.
constexpr std::array<bool, 256> kEscaped = [] {
  std::array<bool, 256> escaped{};
  for (std::size_t c = 0; c < 0x20; ++c) escaped[c] = true;
  escaped['"'] = escaped['\\'] = escaped['/'] = true;
  return escaped;
}();

// Appends to the caller's text, so a large tree is written without
// temporaries that would be copied in again.
class Writer {
 public:
  Writer(Runtime* runtime, std::string& out) : runtime_(runtime), out_(out) {}

  // Flattened, as is the walk of a map below: their string appends are the
  // hot path, and whether the compiler inlines them otherwise depends on
  // what else is built with this file. Flattening the list walk as well
  // gains nothing more and makes this file take many times as long to
  // compile; the text alone gains nothing.
  [[gnu::flatten]] void value(const Value& v, int depth) {
    switch (v.kind()) {
      case Value::Kind::Undefined:
      case Value::Kind::Null:
        out_ += "null";
        break;
      case Value::Kind::Real:
        real(v.real());
        break;
      case Value::Kind::Int64:
        integer(v.int64_value());
        break;
      case Value::Kind::Bool:
        out_ += v.truthy() ? "true" : "false";
        break;
      case Value::Kind::String:
        text(v.string());
        break;
      case Value::Kind::Array:
        array(*v.array_ref(), depth + 1);
        break;
      case Value::Kind::Struct:
        structure(*v.struct_ref(), depth + 1);
        break;
    }
  }

  // The writer only reads, so the entries and elements are walked in place.
  [[gnu::flatten]] void map(Handle handle, int depth) {
    enter(depth);
    const OrderedMap& entries = runtime_->maps().entries(handle);
    if (entries.size() == 0) {
      out_ += "{ }";
      return;
    }
    out_ += "{ ";
    bool first = true;
    for (std::int32_t i = entries.head(); i != OrderedMap::kNone; i = entries.next_of(i)) {
      const OrderedMap::Entry& entry = entries.at(i);
      if (!first) out_ += ", ";
      first = false;
      if (entry.key.is_string())
        text(entry.key.string());
      else
        text(entry.key.to_text());
      out_ += ": ";
      member(entry.mark, entry.value, depth);
    }
    out_ += " }";
  }

  void list(Handle handle, int depth) {
    enter(depth);
    const ListData& elements = runtime_->lists().elements(handle);
    if (elements.empty()) {
      out_ += "[ ]";
      return;
    }
    out_ += "[ ";
    bool first = true;
    for (const ListElement& element : elements) {
      if (!first) out_ += ", ";
      first = false;
      member(element.mark, element.value, depth);
    }
    out_ += " ]";
  }

  // Quoted and escaped as json-c does it: the usual escapes, "/" as "\/",
  // other control characters as \u00xx; bytes from 0x7F on go through.
  void text(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (!kEscaped[c]) continue;
      out_.append(s, run, i - run);
      run = i + 1;
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '/':
          out_ += "\\/";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        default:
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xF];
      }
    }
    out_.append(s, run, s.size() - run);
    out_ += '"';
  }

 private:
  void enter(int depth) {
    if (depth > kMaxDepth)
      throw RuntimeError("JSON text nested deeper than " + std::to_string(kMaxDepth) +
                         " levels: does a container hold itself?");
  }

  // A value held in a map or list, written by its mark.
  void member(Mark mark, const Value& v, int depth) {
    if (mark == Mark::None) return value(v, depth);
    Handle child = v.handle();
    if (mark == Mark::Map) {
      if (child != kNoHandle && runtime_->maps().exists(child)) return map(child, depth + 1);
    } else {
      if (child != kNoHandle && runtime_->lists().exists(child)) return list(child, depth + 1);
    }
    out_ += "null";  // the nested container is gone
  }

  void array(const Array& elements, int depth) {
    enter(depth);
    if (elements.empty()) {
      out_ += "[ ]";
      return;
    }
    out_ += "[ ";
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (i) out_ += ", ";
      value(elements[i], depth);
    }
    out_ += " ]";
  }

  void structure(const Struct& s, int depth) {
    enter(depth);
    if (s.size() == 0) {
      out_ += "{ }";
      return;
    }
    out_ += "{ ";
    bool first = true;
    for (const auto& [name, member_value] : s.members()) {
      if (!first) out_ += ", ";
      first = false;
      text(name);
      out_ += ": ";
      value(member_value, depth);
    }
    out_ += " }";
  }

  void real(double v) {
    if (std::isnan(v)) {
      out_ += "\"nan\"";
      return;
    }
    if (std::isinf(v)) {
      out_ += v > 0 ? "\"infinity\"" : "\"-infinity\"";
      return;
    }
    // "%.32g" writes every digit of a whole number below 1e32, so those that
    // fit an integer are written as one (negative zero keeps its sign below).
    if (v == std::trunc(v) && std::fabs(v) < 9e18 && !(v == 0 && std::signbit(v))) {
      char buffer[24];
      auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(v));
      out_.append(buffer, result.ptr);
      out_ += ".0";
      return;
    }
    // "%.32g" in the "C" locale; a whole number gets ".0" as json-c gives it,
    // unless the exponent form is used.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 32);
    std::string_view digits(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out_ += digits;
    if (digits.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }

  void integer(std::int64_t v) {
    if (v >= -kExactIntegerLimit && v <= kExactIntegerLimit) {
      char buffer[24];
      auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
      out_.append(buffer, result.ptr);
      return;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "\"@i64@%llx$i64$\"", static_cast<unsigned long long>(v));
    out_ += buffer;
  }

  Runtime* runtime_;
  std::string& out_;
};

}  // namespace

void encode_map_into(Runtime& runtime, Handle map, std::string& out) {
  if (!runtime.maps().exists(map)) throw RuntimeError("JSON of map " + std::to_string(map) + ": no such map");
  Writer(&runtime, out).map(map, 1);
}

void encode_list_into(Runtime& runtime, Handle list, std::string& out) {
  if (!runtime.lists().exists(list)) throw RuntimeError("JSON of list " + std::to_string(list) + ": no such list");
  Writer(&runtime, out).list(list, 1);
}

void encode_value_into(const Value& value, std::string& out) { Writer(nullptr, out).value(value, 0); }

void encode_text_into(std::string_view text, std::string& out) { Writer(nullptr, out).text(text); }

std::string encode_map(Runtime& runtime, Handle map) {
  std::string out;
  encode_map_into(runtime, map, out);
  return out;
}

std::string encode_list(Runtime& runtime, Handle list) {
  std::string out;
  encode_list_into(runtime, list, out);
  return out;
}

std::string encode_value(const Value& value) {
  std::string out;
  // Room for a request or a record at once, rather than grown five times.
  if (value.is_struct() || value.is_array()) out.reserve(256);
  encode_value_into(value, out);
  return out;
}

}  // namespace rt::json
