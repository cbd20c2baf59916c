/*
 * Compares two tables of sections in two passes, the built-in one against en.ini and then the
 * reverse, since each pass finds what the other cannot see. The first yields new and changed
 * texts, the second leftovers to delete. Both write through one handle on newLines.ini, closed
 * after the second pass.
 */
#include "core/texts/language_changes.h"

#include <string>

#include "core/core_state.h"
#include "core/texts/languages.h"
#include "core/texts/texts.h"
#include "core/utils/dev_log.h"
#include "core/utils/ini_struct.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"

namespace core {

void src_lang_changes(rt::Runtime& runtime, CoreState& core) {
  // Start-up normally builds this table; both passes dereference it, so it must exist before them.
  if (core.kv_lan_default.is_undefined()) core.kv_lan_default = src_lan_default();

  const std::string english_path = language_file_path(core.real_directory, "en.ini");
  rt::Value english = rt::Value::structure();
  if (runtime.files().file_exists(english_path)) {
    english = ini_to_struct(runtime.files(), english_path);
    if (!english.is_struct()) {
      // Leaving here, before newLines.ini is opened, keeps an earlier result untouched.
      core.dev_log.log("languages/en.ini does not read; nothing compared.");
      return;
    }
  }

  rt::IniStore& ini = runtime.ini();
  const rt::Handle out = ini.open(language_file_path(core.real_directory, "newLines.ini"));
  auto write = [&](std::string_view section, std::string_view key, const std::string& value) {
    ini.write_string(out, ini_safe_name(section), ini_safe_name(key), value);
  };

  const rt::Struct& built_in = *core.kv_lan_default.struct_ref();
  const rt::Struct& file = *english.struct_ref();
  for (const auto& [section, keys] : built_in.members()) {
    // A section the file lacks gives undefined for each of its keys below, so the whole section is
    // written as new lines.
    const rt::Value file_section = file.get(section);
    for (const auto& [key, text] : keys.struct_ref()->members()) {
      const rt::Value file_text =
          file_section.is_struct() ? file_section.struct_ref()->get(key) : rt::Value();
      if (file_text.is_undefined()) write(section, key, ini_escape(text.string()) + "(NEW LINE)");
      else if (!(file_text == text)) write(section, key, ini_escape(text.string()) + "(MODIFIED LINE)");
    }
  }
  for (const auto& [section, keys] : file.members()) {
    const rt::Value built_in_section = built_in.get(section);
    if (!built_in_section.is_struct()) {
      // One entry stands for the whole section, so its keys are not listed one by one.
      write(section, "delete", "DELETE COMPLETE SECTION");
      continue;
    }
    if (!keys.is_struct()) continue;
    for (const auto& [key, text] : keys.struct_ref()->members())
      if (!built_in_section.struct_ref()->has(key)) write(section, key, "KEY TO DELETE");
  }
  ini.close(out);
}

}  // namespace core
