// INI files as structs: a table whose members are sections, each a struct of
// key to text or number. The reader takes the dialect the INI writer makes
// and translators write by hand (CR LF or LF lines, key="value", "#"
// comments).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/files/regular_file.h"
#include "runtime/value.h"

namespace rt {
class Files;
class IniStore;
}  // namespace rt

namespace core {

// The file as a table, or undefined when it cannot be loaded or a line is
// malformed (an entry without quotes, a line that is neither empty, a
// comment, an entry nor a section header). In values, \n and \r become line
// feeds; values of digits with six decimals become numbers. Entries before
// the first section header are dropped. A file that is no regular file or
// holds more than max_bytes is not read; refusal (when given) tells why.
rt::Value ini_to_struct(rt::Files& files, std::string_view path, std::int64_t max_bytes = rt::kMaxReadBytes,
                        rt::FileRefusal* refusal = nullptr);

// Writes the table into the file, keeping the file's other sections and
// keys: texts escaped (line breaks as \n), numbers and booleans as numbers,
// names as they are. Values of other kinds are skipped; a section that is
// not a struct ends the writing (the sections before it are kept). False,
// with nothing written, when a name to be written does not fit a line
// (ini_name_fits).
bool struct_to_ini(rt::IniStore& ini, const rt::Value& table, std::string_view path);

// A text as one INI value line: every CR, then every LF, as the two
// characters \n.
std::string ini_escape(std::string_view text);
// A section or key name that cannot break the INI file's lines: without CR,
// LF, "[", "]" and "=".
std::string ini_safe_name(std::string_view name);
// Whether a section or key name stays within its one line of the file:
// no CR, LF or NUL.
bool ini_name_fits(std::string_view name);

}  // namespace core
