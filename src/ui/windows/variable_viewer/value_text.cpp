#include "ui/windows/variable_viewer/value_text.h"

#include <cmath>

#include "runtime/containers/lists.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace ui::variable_viewer {

namespace {

// The program's equality of numbers.
constexpr double kTolerance = 0.00001;

bool nearly_whole(double v) { return std::fabs(std::floor(v) - v) <= kTolerance; }

}  // namespace

std::string number_text(const rt::Value& number) {
  if (number.is_int64()) return number.to_text();
  const double v = number.real();
  if (nearly_whole(v)) return number.to_text();
  return rt::text::format(v, 0, 6);
}

ScalarRow scalar_row(std::string_view key, const rt::Value& value, bool expanded) {
  ScalarRow row;
  row.text = std::string(key) + " : ";
  if (value.is_real() || value.is_int64()) {
    row.text += number_text(value);
    row.colour = colour::kNumber;
  } else if (value.is_string()) {
    const std::string& text = value.string();
    row.long_string = rt::text::length(text) > kLongString;
    row.text += '"';
    if (row.long_string && !expanded) {
      row.text.append(text, 0, rt::text::byte_offset(text, kLongString + 1));
      row.text += "...";
    } else {
      row.text += text;
      row.text += '"';
    }
    row.colour = colour::kString;
  } else if (value.is_bool()) {
    row.text += value.truthy() ? "true" : "false";
    row.colour = colour::kBoolean;
  } else {
    row.text += value.to_text();
  }
  return row;
}

ArrayRow array_row(const rt::ListStore& lists, rt::Handle list, std::string_view key, bool expanded,
                   std::string_view hidden_note) {
  ArrayRow row;
  const bool exists = lists.exists(list);
  const std::size_t size = exists ? lists.size(list) : 0;
  row.text = std::string(key) + " : Array (" + std::to_string(size) + ") [";
  if (!expanded || !exists) {
    if (!expanded) row.text += hidden_note;
    row.text += expanded ? "\n]" : "]";
    return row;
  }
  row.text += '\n';
  std::size_t line = 1;
  for (const rt::ListElement& element : lists.elements(list)) {
    row.element_lines.push_back(line);
    row.element_is_map.push_back(element.mark == rt::Mark::Map && !element.value.is_string());
    const rt::Value& v = element.value;
    if (v.is_string()) {
      row.text += '"';
      row.text += v.string();
      row.text += "\",\n";
      line += rt::text::count("\n", v.string());
    } else if (element.mark == rt::Mark::Map) {
      row.text += "Object,\n";
    } else if (v.is_real() || v.is_int64()) {
      row.text += number_text(v);
      row.text += ",\n";
    } else {
      row.text += v.to_text();
      row.text += ",\n";
    }
    ++line;
  }
  row.text += ']';
  return row;
}

std::string clean_array_text(std::string text) {
  // An open array ends in ",\n]".
  if (text.size() >= 3 && text[text.size() - 3] == ',') text.erase(text.size() - 3, 1);
  text = rt::text::replace_all(text, "\n", "\n   ");
  return rt::text::replace(text, "\n   ]", "\n]");
}

std::size_t line_count(std::string_view text) { return rt::text::count("\n", text) + 1; }

std::string copy_value_text(const rt::Value& value) {
  if (value.is_string()) return value.string();
  // A real in the text form: digits when whole, else two decimals.
  return value.to_text();
}

std::string copy_json_text(rt::Runtime& runtime, rt::Handle map) {
  if (!runtime.maps().exists(map)) return {};
  std::string json;
  try {
    json = rt::json::encode_map(runtime, map);
  } catch (const rt::RuntimeError&) {
    return {};
  }
  // Breaks go only where the text's own structure has them: inside a
  // quoted text nothing is touched.
  std::string out;
  out.reserve(json.size() + json.size() / 8);
  bool quoted = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    out += c;
    if (quoted) {
      if (c == '\\' && i + 1 < json.size()) out += json[++i];
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
      continue;
    }
    const std::string_view rest(json.data() + i, json.size() - i);
    if (rest.starts_with(", \"")) {
      out += ' ';
      out += '\n';
      ++i;
    } else if (rest.starts_with(": { \"")) {
      out += " { \n";
      i += 3;
    }
  }
  return out;
}

}  // namespace ui::variable_viewer
