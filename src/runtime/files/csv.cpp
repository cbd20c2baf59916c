#include "runtime/files/csv.h"

#include <algorithm>
#include <utility>

#include "runtime/containers/grids.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

// Reads the text's fields and hands them to the sink: sink.field(text) for
// each field of a line within the width, sink.line() at each line's end.
// The first line fixes the width.
template <typename Sink>
class CsvReader {
 public:
  CsvReader(std::string_view text, Sink& sink) : text_(text.substr(0, text.find('\0'))), sink_(sink) {}

  // The number of lines read.
  std::size_t read() {
    const std::size_t n = text_.size();
    std::size_t i = 0;
    while (i < n) {
      const char c = text_[i];
      if (quoting_) {
        i = quoted_part(i);
        continue;
      }
      switch (c) {
        case ',':
          end_field();
          field_start_ = true;
          ++i;
          break;
        case '\r':
        case '\n':
          end_line();
          i += (c == '\r' && i + 1 < n && text_[i + 1] == '\n') ? 2 : 1;
          break;
        case '"':
          touched_ = true;
          if (field_start_) {
            quoting_ = true;
            clean_ = true;
            field_start_ = false;
          } else {
            stray_quote();
          }
          ++i;
          break;
        default: {
          // A plain run of characters goes in at once.
          std::size_t end = i + 1;
          while (end < n && !special(text_[end])) ++end;
          field_.append(text_, i, end - i);
          field_start_ = false;
          touched_ = true;
          i = end;
          break;
        }
      }
    }
    end_line();
    return lines_;
  }

  std::size_t width() const { return width_; }

 private:
  static bool special(char c) { return c == ',' || c == '\r' || c == '\n' || c == '"'; }

  // Inside quotes from i: text up to the next quote, then what that quote
  // does. Answers where reading goes on. A line break inside quotes belongs
  // to the text only when the quoting runs on to a close as the writer
  // writes it; otherwise the field ends with its line.
  std::size_t quoted_part(std::size_t i) {
    const std::size_t quote = text_.find('"', i);
    const std::size_t stop = std::min(quote, text_.size());
    const std::size_t line_end = text_.substr(i, stop - i).find_first_of("\r\n");
    if (line_end != std::string_view::npos && !(clean_ && runs_on(i + line_end))) {
      field_.append(text_, i, line_end);
      quoting_ = false;
      return i + line_end;
    }
    field_.append(text_, i, stop - i);
    if (quote == std::string_view::npos) return text_.size();
    if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
      field_ += '"';
      return quote + 2;
    }
    if (closes(quote)) {
      quoting_ = false;
    } else {
      clean_ = false;
      stray_quote();
    }
    return quote + 1;
  }

  // A quote inside quoting closes it before a comma, a line break or the end.
  bool closes(std::size_t quote) const {
    if (quote + 1 >= text_.size()) return true;
    const char next = text_[quote + 1];
    return next == ',' || next == '\r' || next == '\n';
  }

  // Whether quoting open at the line break at p runs on past it: from p on,
  // the text reads as the writer writes it (quotes inside quoting doubled,
  // a quote after a comma opens, none inside a plain field) up to a line
  // end outside quotes. So a quote opened by mistake keeps to its own line,
  // even when a quoted field further down (",DefaulT," of a saved table)
  // could be taken for its close.
  //
  // Every line break passed on the way is inside quotes just as p is, so
  // the one answer holds for all of them, and the reader asks again only
  // beyond them: the text is read at most twice.
  bool runs_on(std::size_t p) {
    if (p >= known_from_ && p < known_to_) return known_runs_on_;
    const std::size_t n = text_.size();
    std::size_t i = p;
    bool quoted = true;
    bool runs = false;
    for (;;) {
      if (quoted) {
        const std::size_t quote = text_.find('"', i);
        if (quote == std::string_view::npos) {  // never closed
          i = n;
          break;
        }
        if (quote + 1 < n && text_[quote + 1] == '"') {
          i = quote + 2;
          continue;
        }
        i = quote + 1;
        if (!closes(quote)) break;
        quoted = false;
        continue;
      }
      // After a field: a comma, or the line ends here outside quotes.
      if (i == n || text_[i] != ',') {
        runs = true;
        break;
      }
      ++i;
      if (i < n && text_[i] == '"') {
        quoted = true;
        ++i;
        continue;
      }
      i = std::min(text_.find_first_of(",\"\r\n", i), n);
      if (i < n && text_[i] == '"') {
        ++i;
        break;
      }
    }
    known_from_ = p;
    known_to_ = i;
    known_runs_on_ = runs;
    return runs;
  }

  void stray_quote() {
    if (held_quote_) field_ += '"';
    held_quote_ = !held_quote_;
  }

  void end_field() {
    touched_ = true;
    if (lines_ == 0 || fields_ < width_) {
      sink_.field(std::move(field_));
      ++fields_;
    }
    field_.clear();
  }

  void end_line() {
    quoting_ = false;
    held_quote_ = false;
    field_start_ = true;
    if (!touched_) return;  // an empty line starts no grid line
    end_field();
    touched_ = false;
    if (lines_ == 0) width_ = fields_;
    sink_.line(fields_);
    ++lines_;
    fields_ = 0;
  }

  std::string_view text_;
  Sink& sink_;
  std::string field_;
  std::size_t width_ = 0;
  std::size_t lines_ = 0;
  std::size_t fields_ = 0;  // of the current line, within the width
  bool quoting_ = false;
  bool clean_ = false;  // the open quoting has had no stray quote yet
  bool held_quote_ = false;
  bool field_start_ = true;
  bool touched_ = false;  // the current line has a character
  // The last answer of runs_on and the line breaks it holds for.
  std::size_t known_from_ = 0;
  std::size_t known_to_ = 0;
  bool known_runs_on_ = false;
};

struct LinesSink {
  void field(std::string text) { current.push_back(std::move(text)); }
  void line(std::size_t) { lines.push_back(std::exchange(current, {})); }
  std::vector<std::string> current;
  std::vector<std::vector<std::string>> lines;
};

// As many cells as a grid holds: short lines filling up a wide table must
// not take the memory first.
constexpr std::size_t kMaxCells = std::size_t{1} << 25;

// Cells row after row; a short line is filled up with the number 0 once the
// width is known.
struct CellsSink {
  void field(std::string text) { cells.emplace_back(std::move(text)); }
  void line(std::size_t fields) {
    if (width == 0) {
      width = fields;
      // Room for every line at once: reserved memory costs nothing until
      // it is written, while growing would copy and touch it all again.
      cells.reserve(std::min(kMaxCells, width * line_bound));
    }
    if (cells.size() + (width - fields) > kMaxCells) too_large = true;
    if (too_large) return;
    cells.resize(cells.size() + (width - fields), Value(0));
  }
  std::size_t line_bound = 0;  // at least the number of lines
  std::size_t width = 0;
  std::vector<Value> cells;
  bool too_large = false;
};

constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

bool needs_quotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

}  // namespace

std::optional<CsvLines> csv_parse(std::string_view text) {
  LinesSink sink;
  CsvReader<LinesSink> reader(text, sink);
  if (reader.read() == 0) return std::nullopt;
  return CsvLines{reader.width(), std::move(sink.lines)};
}

Handle csv_load_grid(Runtime& runtime, std::string_view path, std::int64_t max_bytes, FileRefusal* refusal) {
  std::optional<std::string> bytes = runtime.files().read_file(path, nullptr, max_bytes, refusal);
  if (!bytes) return kNoHandle;
  // A spreadsheet's "CSV UTF-8" starts with a byte order mark: it is no part
  // of the first cell.
  if (bytes->starts_with(kCsvByteOrderMark)) bytes->erase(0, kCsvByteOrderMark.size());
  CellsSink sink;
  sink.line_bound = 1 + static_cast<std::size_t>(std::count(bytes->begin(), bytes->end(), '\n') +
                                                  std::count(bytes->begin(), bytes->end(), '\r'));
  CsvReader<CellsSink> reader(*bytes, sink);
  const std::size_t lines = reader.read();
  if (lines == 0 || sink.too_large) return kNoHandle;
  try {
    return runtime.grids().create(static_cast<std::ptrdiff_t>(reader.width()), static_cast<std::ptrdiff_t>(lines),
                                  std::move(sink.cells));
  } catch (const RuntimeError&) {
    return kNoHandle;  // more cells than a grid may hold
  }
}

void csv_append_field(std::string& out, std::string_view text) {
  if (!needs_quotes(text)) {
    out += text;
  } else {
    out += '"';
    for (char c : text) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += ',';
}

void csv_end_line(std::string& out, std::size_t line_start) {
  if (out.size() > line_start && out.back() == ',') out.pop_back();
  if (out.size() == line_start) out += "\"\"";
  out += "\r\n";
}

}  // namespace rt
