#include "core/json/json_convert.h"

#include <optional>
#include <string>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace core {

rt::Handle scr_copy_json(rt::Runtime& runtime, rt::Handle source, const rt::Value& kind) {
  const bool list = kind.is_number() && kind.real() == 2;
  return list ? runtime.lists().deep_copy(source) : runtime.maps().deep_copy(source);
}

rt::Value map_to_struct(rt::Runtime& runtime, rt::Handle map) {
  if (!runtime.maps().exists(map)) return rt::Value();
  std::optional<rt::Value> value = rt::json::decode_value(rt::json::encode_map(runtime, map));
  return value ? std::move(*value) : rt::Value();
}

rt::Handle struct_to_map(rt::Runtime& runtime, const rt::Value& value) {
  return rt::json::decode(runtime, rt::json::encode_value(value));
}

}  // namespace core
