#include "core/utils/ini_struct.h"

#include <optional>

#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace core {

namespace {

std::string unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'r' || value[i + 1] == 'n')) {
      out += '\n';
      ++i;
    } else {
      out += value[i];
    }
  }
  return out;
}

bool has_ascii_letter(std::string_view text) {
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

// Values the INI writer gives for numbers (six decimals) read back as numbers:
// no letter, and a "." six characters before the end (or first, when shorter).
std::optional<double> number_value(std::string_view value) {
  if (value.empty() || has_ascii_letter(value)) return std::nullopt;
  const std::size_t length = rt::text::length(value);
  std::size_t at = 0;
  if (length > 6) at = rt::text::byte_offset(value, static_cast<std::int64_t>(length - 6));
  if (value[at] != '.') return std::nullopt;
  // White space, a sign, digits with one point; whatever follows is ignored.
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r' ||
                              value[i] == '\v' || value[i] == '\f'))
    ++i;
  const std::size_t begin = i;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  bool digits = false;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i, digits = true;
  if (i < value.size() && value[i] == '.') {
    ++i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i, digits = true;
  }
  if (!digits) return std::nullopt;  // "." or "...": kept as a text
  return rt::text::to_real(value.substr(begin, i - begin));
}

// Reads one line (without its CR) into the table; false when it is malformed.
bool read_line(std::string_view line, rt::Struct& table, rt::StructRef& section) {
  if (line.front() == '#') return true;
  if (std::size_t equals = line.find('='); equals != std::string_view::npos) {
    std::string key = rt::text::letters(line.substr(0, equals));
    std::size_t first = line.find('"', equals + 1);
    std::size_t last = line.rfind('"');
    if (first == std::string_view::npos) return false;
    std::string_view raw = last > first ? line.substr(first + 1, last - first - 1) : std::string_view();
    std::string value = unescape(raw);
    // A key before any section header has nowhere to go.
    if (!section) return true;
    if (std::optional<double> number = number_value(value)) section->set(key, *number);
    else section->set(key, std::move(value));
    return true;
  }
  std::size_t open = line.find('[');
  std::size_t close = line.rfind(']');
  if (open == std::string_view::npos || close == std::string_view::npos) return false;
  std::string_view name = close > open ? line.substr(open + 1, close - open - 1) : std::string_view();
  rt::Value fresh = rt::Value::structure();
  section = fresh.struct_ref();
  table.set(name, std::move(fresh));
  return true;
}

}  // namespace

rt::Value ini_to_struct(rt::Files& files, std::string_view path, std::int64_t max_bytes, rt::FileRefusal* refusal) {
  std::optional<std::string> bytes = files.read_file(path, nullptr, max_bytes, refusal);
  if (!bytes) return rt::Value();
  std::string_view text(*bytes);
  text = text.substr(0, text.find('\0'));

  rt::Value result = rt::Value::structure();
  rt::Struct& table = *result.struct_ref();
  rt::StructRef section;
  // A line ends at an LF or at a CR. The character after a CR is taken to be
  // the LF of a CR LF pair and skipped unread, whatever it is: a lone CR
  // still costs the next line its first character, as it always has.
  auto skip_line_end = [&](std::size_t end) {
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size()) next += rt::text::char_size(text, next);
    return next;
  };
  std::size_t p = 0;
  while (p < text.size()) {
    if (text[p] == '\r' || text[p] == '\n') {  // an empty line
      p = skip_line_end(p);
      continue;
    }
    std::size_t end = text.find_first_of("\r\n", p);
    std::string_view line = text.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
    if (!read_line(line, table, section)) return rt::Value();
    if (end == std::string_view::npos) break;
    p = skip_line_end(end);
  }
  return result;
}

std::string ini_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\r' || c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string ini_safe_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name)
    if (c != '\r' && c != '\n' && c != '[' && c != ']' && c != '=') out += c;
  return out;
}

bool ini_name_fits(std::string_view name) { return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

namespace {

// Each entry struct_to_ini writes: section name, key and value.
template <typename Visit>
void each_written_entry(const rt::Value& table, Visit visit) {
  for (const auto& [section_name, section] : table.struct_ref()->members()) {
    if (!section.is_struct()) break;
    for (const auto& [key, value] : section.struct_ref()->members())
      if (value.is_string() || value.is_number()) visit(section_name, key, value);
  }
}

}  // namespace

bool struct_to_ini(rt::IniStore& ini, const rt::Value& table, std::string_view path) {
  if (!table.is_struct()) return true;
  bool fits = true;
  each_written_entry(table, [&](const std::string& section, const std::string& key, const rt::Value&) {
    fits = fits && ini_name_fits(section) && ini_name_fits(key);
  });
  if (!fits) return false;
  // A handle of its own: an INI file the caller has open stays untouched.
  const rt::Handle file = ini.open(path);
  each_written_entry(table, [&](const std::string& section, const std::string& key, const rt::Value& value) {
    if (value.is_string()) ini.write_string(file, section, key, ini_escape(value.string()));
    else ini.write_real(file, section, key, value.real());
  });
  ini.close(file);
  return true;
}

}  // namespace core
