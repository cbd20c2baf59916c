// CSV text: the reader that turns a file's text into a grid of text cells,
// and the writer of one line's fields.
//
// Reading: lines end with CR, LF or CR LF; empty lines are skipped; the
// first line's fields fix the width (longer lines are cut, shorter ones
// leave their remaining cells at the number 0); every cell read is a text.
// A double quote opens quoting only at the start of a field; inside quoting
// commas belong to the text, a doubled quote is one quote, and a quote
// followed by a comma, a line break or the end closes it. Any other double
// quote is held back: the next one on the same line writes one quote, so a
// stray one is dropped. Line breaks inside quoting belong to the text when
// the quoting goes on as the writer writes (no stray quote, closed later,
// and the line it closes on well formed too); otherwise the field ends with
// its line, so a quote left open spoils no other line. The text ends at its
// first zero byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/regular_file.h"
#include "runtime/value.h"

namespace rt {
class Runtime;

struct CsvLines {
  std::size_t width = 0;
  // One entry per non-empty line, each with at most `width` fields.
  std::vector<std::vector<std::string>> lines;
};

// Nothing when the text holds no non-empty line.
std::optional<CsvLines> csv_parse(std::string_view text);

// The file at path (resolved as the runtime's files resolve it) read into a
// new grid, width x lines; kNoHandle when the file cannot be read, is no
// regular file or holds more than max_bytes (refusal, when given, tells
// which), or holds no line.
Handle csv_load_grid(Runtime& runtime, std::string_view path, std::int64_t max_bytes = kMaxReadBytes,
                     FileRefusal* refusal = nullptr);

// Appends one field and its comma. A text holding a comma, a double quote
// or a line break is quoted with its quotes doubled, so it reads back as it
// was written.
void csv_append_field(std::string& out, std::string_view text);
// Ends a line of fields written with csv_append_field: its last comma
// becomes CR LF. A line of one empty field is written as "" so that the
// reader does not skip it as empty.
void csv_end_line(std::string& out, std::size_t line_start);

}  // namespace rt
