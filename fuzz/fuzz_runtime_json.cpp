// The runtime's JSON reader, both paths: the single-pass reader of standard
// JSON and json-c for the lenient forms. A text the fast reader takes must
// read the same when a leading comment sends it to json-c.
#include <cctype>

#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  fuzz::Scope scope;
  const rt::Handle map = rt::json::decode(scope.runtime, text);
  if (map != rt::kNoHandle) {
    const std::string written = rt::json::encode_map(scope.runtime, map);
    scope.runtime.maps().destroy(map);
    // What the writer wrote reads back to the same text.
    const rt::Handle again = rt::json::decode(scope.runtime, written);
    fuzz::check(again != rt::kNoHandle && rt::json::encode_map(scope.runtime, again) == written);
    scope.runtime.maps().destroy(again);
  }
  fuzz::check(scope.runtime.maps().count() == 0 && scope.runtime.lists().count() == 0);

  // A beginning refused as no object is never the beginning of an object.
  const rt::Handle object = rt::json::decode_object(scope.runtime, text);
  if (object != rt::kNoHandle) {
    for (std::size_t cut = 0; cut <= text.size(); cut += 1 + cut / 8)
      fuzz::check(!rt::json::object_refused_by_start(text.substr(0, cut)));
    scope.runtime.maps().destroy(object);
  }
  // A text refused without json-c (cut inside its object) is one json-c
  // refuses too.
  const bool plain_start = !text.empty() && !std::isspace(static_cast<unsigned char>(text.front())) &&
                           !text.starts_with("\xEF\xBB\xBF");
  if (plain_start) {
    const rt::Handle lenient = rt::json::decode_object(scope.runtime, "/**/" + std::string(text));
    fuzz::check((object == rt::kNoHandle) == (lenient == rt::kNoHandle));
    if (lenient != rt::kNoHandle) scope.runtime.maps().destroy(lenient);
  }

  const std::optional<rt::Value> value = rt::json::decode_value(text);
  // The comment goes where the reader's own trimming would leave the text.
  const bool trimmed_start = !text.empty() && !std::isspace(static_cast<unsigned char>(text.front()));
  if (value && trimmed_start && !text.starts_with("\xEF\xBB\xBF")) {
    const std::optional<rt::Value> lenient = rt::json::decode_value("/**/" + std::string(text));
    fuzz::check(lenient.has_value() && rt::json::encode_value(*lenient) == rt::json::encode_value(*value));
  }
  return 0;
}
