#include "runtime/files/csv.h"

#include <utility>

#include "runtime/containers/grids.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace rt {

namespace {

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}

  std::optional<CsvLines> read() {
    const std::size_t n = text_.size();
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text_[i];
      const char next = i + 1 < n ? text_[i + 1] : '\0';
      if (quoting_) {
        if (c != '"') {
          field_ += c;
        } else if (next == '"') {
          field_ += '"';
          ++i;
        } else if (next == ',' || next == '\r' || next == '\n' || next == '\0') {
          quoting_ = false;
        } else {
          stray_quote();
        }
        continue;
      }
      switch (c) {
        case ',':
          end_field();
          field_start_ = true;
          break;
        case '\r':
        case '\n':
          end_line();
          if (c == '\r' && next == '\n') ++i;
          break;
        case '"':
          touched_ = true;
          if (field_start_) {
            quoting_ = true;
            field_start_ = false;
          } else {
            stray_quote();
          }
          break;
        default:
          field_ += c;
          field_start_ = false;
          touched_ = true;
          break;
      }
    }
    end_line();
    if (result_.lines.empty()) return std::nullopt;
    return std::move(result_);
  }

 private:
  void stray_quote() {
    if (held_quote_) field_ += '"';
    held_quote_ = !held_quote_;
  }

  void end_field() {
    touched_ = true;
    if (result_.lines.empty() || fields_.size() < result_.width) fields_.push_back(std::move(field_));
    field_.clear();
  }

  void end_line() {
    quoting_ = false;
    held_quote_ = false;
    field_start_ = true;
    if (!touched_) return;  // an empty line starts no grid line
    end_field();
    touched_ = false;
    if (result_.lines.empty()) result_.width = fields_.size();
    result_.lines.push_back(std::move(fields_));
    fields_.clear();
  }

  std::string_view text_;
  CsvLines result_;
  std::vector<std::string> fields_;
  std::string field_;
  bool quoting_ = false;
  bool held_quote_ = false;
  bool field_start_ = true;
  bool touched_ = false;  // the current line has a character
};

bool needs_quotes(std::string_view text) {
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::optional<CsvLines> csv_parse(std::string_view text) { return CsvReader(text).read(); }

Handle csv_load_grid(Runtime& runtime, std::string_view path) {
  const std::optional<std::string> bytes = runtime.files().read_file(path);
  if (!bytes) return kNoHandle;
  std::optional<CsvLines> parsed = csv_parse(*bytes);
  if (!parsed) return kNoHandle;
  GridStore& grids = runtime.grids();
  Handle grid = kNoHandle;
  try {
    grid = grids.create(static_cast<std::ptrdiff_t>(parsed->width), static_cast<std::ptrdiff_t>(parsed->lines.size()));
  } catch (const RuntimeError&) {
    return kNoHandle;  // more cells than a grid may hold
  }
  for (std::size_t y = 0; y < parsed->lines.size(); ++y) {
    std::vector<std::string>& fields = parsed->lines[y];
    for (std::size_t x = 0; x < fields.size(); ++x)
      grids.set(grid, static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(y), Value(std::move(fields[x])));
  }
  return grid;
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
