// The JSON reader with a bound on the values it makes, as replies from the
// network are read: the first byte picks the bound, the rest is the text. A
// bounded read never makes more values than allowed, leaves nothing behind
// when it refuses, and reads what it takes as an unbounded read does.
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

namespace {

std::size_t values_in(const rt::Value& value) {
  std::size_t count = 1;
  if (value.is_struct())
    for (const auto& member : value.struct_ref()->members()) count += values_in(member.second);
  else if (value.is_array())
    for (const rt::Value& element : *value.array_ref()) count += values_in(element);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t bound = data[0] % 64;
  const std::string_view text = fuzz::text_of(data + 1, size - 1);
  fuzz::Scope scope;
  rt::MapStore& maps = scope.runtime.maps();

  const rt::Handle bounded = rt::json::decode(scope.runtime, text, bound);
  const rt::Handle unbounded = rt::json::decode(scope.runtime, text);
  if (bounded != rt::kNoHandle) {
    fuzz::check(unbounded != rt::kNoHandle);
    fuzz::check(rt::json::encode_map(scope.runtime, bounded) == rt::json::encode_map(scope.runtime, unbounded));
    const std::optional<rt::Value> tree = rt::json::decode_value(rt::json::encode_map(scope.runtime, bounded));
    fuzz::check(tree && values_in(*tree) <= bound);
    maps.destroy(bounded);
  }
  if (unbounded != rt::kNoHandle) maps.destroy(unbounded);
  fuzz::check(maps.count() == 0 && scope.runtime.lists().count() == 0);

  const std::optional<rt::Value> value = rt::json::decode_value(text, bound);
  if (value) {
    fuzz::check(values_in(*value) <= bound);
    const std::optional<rt::Value> whole = rt::json::decode_value(text);
    fuzz::check(whole && rt::json::encode_value(*whole) == rt::json::encode_value(*value));
  }
  return 0;
}
