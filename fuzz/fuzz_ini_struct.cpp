// INI files read as structs (the settings and the language files), and
// names from anywhere written by struct_to_ini: a name is written as it is
// or refused, and never adds a line of its own.
#include <filesystem>

#include "core/utils/ini_struct.h"
#include "fuzz_support.h"
#include "runtime/files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  const std::string_view text = fuzz::text_of(data, size);
  const std::string path = fuzz::write_scratch("fuzz.ini", text);
  const rt::Value table = core::ini_to_struct(scope.runtime.files(), path);
  fuzz::check(table.is_undefined() || table.is_struct());

  const std::string section_name(text.substr(0, text.size() / 2));
  const std::string key(text.substr(text.size() / 2));
  rt::Value section = rt::Value::structure();
  section.struct_ref()->set(key, rt::Value("v"));
  rt::Value written = rt::Value::structure();
  written.struct_ref()->set(section_name, section);
  const std::string out = fuzz::scratch_folder() + "names.ini";
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  const bool fits = core::ini_name_fits(section_name) && core::ini_name_fits(key);
  fuzz::check(core::struct_to_ini(scope.runtime.ini(), written, out) == fits);
  const std::optional<std::string> bytes = scope.runtime.files().read_file(out);
  if (!fits) {
    fuzz::check(!bytes);
    return 0;
  }
  fuzz::check(bytes && *bytes == "[" + section_name + "]\r\n" + key + "=\"v\"\r\n");
  return 0;
}
