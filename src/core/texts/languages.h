// The language the user interface speaks: chosen at start-up from
// settings.ini (or the system's language), loaded from languages/<code>.ini
// over the built-in English texts, and offered in the settings window's menu.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace core {

struct CoreState;

// settings.ini's key (section "settings") of the language chosen, and the
// code of the built-in English table.
inline constexpr std::string_view kLanguageSetting = "language";
inline constexpr std::string_view kBuiltInLanguage = "en";

// The path of a file in the folder languages of the program folder (which
// ends with '/', as CoreState::real_directory).
std::string language_file_path(std::string_view program_directory, std::string_view name);

// The system's language as a lower-case ISO 639 code ("de" for de_DE.UTF-8),
// from LC_ALL, LC_MESSAGES or LANG in that order; empty when the system does
// not tell ("C", "POSIX", nothing set).
std::string system_language_code();

// Builds the English table, then loads the language that settings.ini names
// (default: the system's) into CoreState::kv_lan: its file when it reads,
// else languages/en.ini, else the built-in table itself. settings.ini gets
// the code loaded, or "en". Called once at start-up.
void src_lan_init(rt::Runtime& runtime, CoreState& core);

// The language menu: a new list (the caller frees it) of display name and
// code pairs, the current code's pair first (its name undefined when no file
// offers it), then English and every languages/xx.ini with a dropdown name.
rt::Value src_lan_dropDown(rt::Runtime& runtime, const CoreState& core, std::string_view current_code);

}  // namespace core
