// Wildcard comparison: chat text from outside against a trigger's pattern,
// with both flags; the result map must hold one capture per star.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "engine/triggers/wildcard.h"
#include "fuzz_support.h"
#include "runtime/containers/maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  FuzzedDataProvider input(data, size);
  const bool case_sensitive = input.ConsumeBool();
  const bool allow_empty = input.ConsumeBool();
  const std::string pattern = input.ConsumeRandomLengthString(512);
  const std::string text = input.ConsumeRemainingBytesAsString();
  rt::MapStore& maps = scope.runtime.maps();
  const rt::Handle result = engine::scr_message_compare(scope.runtime, text, pattern, case_sensitive, allow_empty);
  if (maps.find(result, "success").truthy()) {
    const double count = maps.find(result, "wildcardcount").real();
    if (maps.size(result) != static_cast<std::size_t>(count) + 3) std::abort();
    if (maps.find(result, "message").string() != text) std::abort();
  } else if (maps.size(result) != 1) {
    std::abort();
  }
  maps.destroy(result);
  return 0;
}
