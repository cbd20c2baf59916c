// A map or list tree as one line of text, marks and kinds included, so a
// test can state a whole tree at once: maps {key:value,...} in their order,
// lists [...], texts in double quotes, numbers %.17g, true, false, null,
// undef. A marked child shows as its contents; an unmarked handle as a number.
#pragma once

#include <cstdio>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace json_test {

std::string dump_list(rt::Runtime& runtime, rt::Handle list);

inline std::string dump_value(rt::Runtime& runtime, const rt::Value& value, rt::Mark mark);

inline std::string dump_map(rt::Runtime& runtime, rt::Handle map) {
  rt::MapStore& maps = runtime.maps();
  std::string out = "{";
  for (rt::Value key = maps.first(map); !key.is_undefined(); key = maps.next(map, key)) {
    if (out.size() > 1) out += ",";
    out += key.to_text() + ":" + dump_value(runtime, maps.find(map, key), maps.mark(map, key));
  }
  return out + "}";
}

inline std::string dump_list(rt::Runtime& runtime, rt::Handle list) {
  rt::ListStore& lists = runtime.lists();
  std::string out = "[";
  for (std::size_t i = 0; i < lists.size(list); ++i) {
    const auto index = static_cast<std::ptrdiff_t>(i);
    if (i) out += ",";
    out += dump_value(runtime, lists.get(list, index), lists.mark(list, index));
  }
  return out + "]";
}

inline std::string dump_value(rt::Runtime& runtime, const rt::Value& value, rt::Mark mark) {
  if (mark == rt::Mark::Map) return dump_map(runtime, value.handle());
  if (mark == rt::Mark::List) return dump_list(runtime, value.handle());
  switch (value.kind()) {
    case rt::Value::Kind::Undefined: return "undef";
    case rt::Value::Kind::Null: return "null";
    case rt::Value::Kind::Bool: return value.truthy() ? "true" : "false";
    case rt::Value::Kind::String: return "\"" + value.string() + "\"";
    case rt::Value::Kind::Real: {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", value.real());
      return buffer;
    }
    default: return "<" + value.to_text() + ">";
  }
}

}  // namespace json_test
