// INI files read as structs (the settings and the language files).
#include "core/utils/ini_struct.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  const std::string path = fuzz::write_scratch("fuzz.ini", fuzz::text_of(data, size));
  const rt::Value table = core::ini_to_struct(scope.runtime.files(), path);
  fuzz::check(table.is_undefined() || table.is_struct());
  return 0;
}
