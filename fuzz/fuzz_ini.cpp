// INI text as the runtime's INI files read it. What the writer writes must
// read back to the same sections, keys and values.
#include "fuzz_support.h"
#include "runtime/files/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  rt::IniStore& ini = scope.runtime.ini();
  const rt::Handle file = ini.open_from_string(fuzz::text_of(data, size));
  const std::string written = ini.text(file);
  const rt::Handle again = ini.open_from_string(written);
  fuzz::check(ini.text(again) == written);
  ini.close(again);
  ini.close(file);
  return 0;
}
