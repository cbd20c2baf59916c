// The program's own JSON reader, as app clients and OBS speak to us.
#include "core/json/json_decode.h"
#include "fuzz_support.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  const core::Result<rt::Handle> map = core::scr_json_decode(scope.runtime, scope.core.json_count, fuzz::text_of(data, size));
  if (map) scope.runtime.maps().destroy(map.value());
  // A refused text leaves nothing behind, an accepted one frees with its root.
  fuzz::check(scope.runtime.maps().count() == 0 && scope.runtime.lists().count() == 0);
  return 0;
}
