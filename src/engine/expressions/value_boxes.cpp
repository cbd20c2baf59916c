#include "engine/expressions/value_boxes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/expressions/box_reader.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/variable_paths.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

// Cuts a path into its segments, left to right, one at a time: at each ".",
// except a "." inside an index ("list[a.b].x") or one escaped with "\"
// ("a\.b" is the one segment a.b, the backslash dropped).
class PathSegments {
 public:
  explicit PathSegments(std::string_view path) : text_(path), has_bracket_(path.find('[') != npos) {}

  // The next segment; false once the last one was given.
  bool next(std::string_view& segment) {
    if (done_) return false;
    for (;;) {
      const std::size_t dot = text_.find('.', search_);
      if (dot == npos) return last(segment);
      std::size_t cut = dot;
      if (has_bracket_) {
        const std::size_t open = text_.find('[', search_);
        if (open != npos && open < dot) {
          const std::size_t close = closing_bracket(open);
          // The cut comes right after the "]", which is expected to be a ".".
          if (close != npos) {
            cut = close + 1;
            if (cut >= text_.size()) return last(segment);
          }
        }
      }
      if (cut > 0 && text_[cut - 1] == '\\') {
        remove_at(cut - 1);
        search_ = cut + 1;
        continue;
      }
      segment = text_.substr(start_, cut - start_);
      start_ = search_ = cut + 1;
      return true;
    }
  }

 private:
  static constexpr std::size_t npos = std::string_view::npos;

  bool last(std::string_view& segment) {
    segment = text_.substr(std::min(start_, text_.size()));
    done_ = true;
    return true;
  }
  std::size_t closing_bracket(std::size_t open) const {
    int depth = 1;
    for (std::size_t i = open + 1; i < text_.size(); ++i) {
      if (text_[i] == '[') ++depth;
      else if (text_[i] == ']' && --depth == 0) return i;
    }
    return npos;
  }
  // Paths rarely hold an escape: the text is copied only when one does.
  void remove_at(std::size_t position) {
    if (owned_.empty()) owned_.assign(text_);
    owned_.erase(position, 1);
    text_ = owned_;
  }

  std::string_view text_;
  std::string owned_;
  bool has_bracket_;
  bool done_ = false;
  std::size_t start_ = 0;
  std::size_t search_ = 0;
};

// Where the text's last character begins (a UTF-8 character may take
// several bytes), but not before index 1.
std::size_t last_character(std::string_view text) {
  std::size_t at = text.size() - 1;
  while (at > 1 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return std::max<std::size_t>(at, 1);
}

bool ends_with_bracket(std::string_view segment) { return !segment.empty() && segment.back() == ']'; }

}  // namespace

namespace detail {

rt::Value BoxReader::value_box(std::string_view box) {
  if (box.empty()) return {};
  const Level level(*this);
  if (level.too_deep()) {
    scope_.alerts.scr_alert(kStringEvaluationIsWrong);
    return 0.0;
  }
  const char first = box.front();
  switch (first) {
    case '"':
    case '\'':
      // The last character closes whatever it is: "abc gives ab.
      return rt::Value(box.substr(1, last_character(box) - 1));
    case '$':
      return leading_number("0x" + std::string(box.substr(1))).value_or(0.0);
    case ' ':
      scope_.alerts.scr_alert(core::src_lan_message(scope_.core, "CommandsAlerts", "varNamesSpaces", std::string(box)));
      return {};
    case '(':
      return expression(box);
    case 't':
      if (box == "true") return true;
      break;
    case 'f':
      if (box == "false") return false;
      break;
    default:
      if ((first >= '0' && first <= '9') || first == '-' || first == '.') {
        // A text that only begins like a number ("-", ".", "-x") reads 0.
        return leading_number(box).value_or(0.0);
      }
      break;
  }
  return variable_path(box);
}

rt::Value BoxReader::variable_path(std::string_view path) {
  rt::MapStore& maps = scope_.runtime.maps();
  const rt::Handle variables = scope_.local_variable;
  if (!maps.exists(variables)) return {};

  PathSegments segments(path);
  std::string_view segment;
  segments.next(segment);
  Step step;
  if (ends_with_bracket(segment)) {
    step = element(variables, segment, true);
  } else {
    step = member(variables, segment);
    // A name the run does not have may be the id of a persistent button.
    if (step.value.is_undefined() && maps.exists(scope_.persistent_local) && !maps.has(variables, segment))
      step = member(scope_.persistent_local, segment);
  }
  while (!step.stop && !step.value.is_undefined() && segments.next(segment)) {
    if (step.map == rt::kNoHandle) return {};
    step = ends_with_bracket(segment) ? element(step.map, segment, false) : member(step.map, segment);
  }
  return step.value;
}

BoxReader::Step BoxReader::member(rt::Handle container, std::string_view key) {
  const std::optional<rt::MapStore::Item> found = scope_.runtime.maps().find_item(container, key);
  if (!found) return {};
  return {found->value, member_map(scope_, container, key, found->value, found->mark)};
}

BoxReader::Step BoxReader::element(rt::Handle container, std::string_view segment, bool first) {
  const std::size_t open = segment.find('[');
  if (open == std::string_view::npos) {
    scope_.alerts.scr_alert(core::src_lan_message(scope_.core, "CommandsAlerts", "missingBracket", std::string(segment)));
    return {first ? rt::Value() : rt::Value(0.0), rt::kNoHandle, true};
  }
  // Only one index per segment: in grid[1][2] the index is "1][2".
  std::string index_expression = "(";
  index_expression.append(segment.substr(open + 1, segment.size() - 1 - (open + 1)));
  index_expression.push_back(')');
  const rt::Value index = value_box(index_expression);

  rt::MapStore& maps = scope_.runtime.maps();
  const std::string_view name = segment.substr(0, open);
  // Elements are read only through members that own their list.
  if (!maps.is_list(container, name)) return {};
  const std::optional<double> position = index_number(index);
  const rt::Handle list = maps.find(container, name).handle();
  // Below -1 the list has nothing either (-0.5 reads element 0).
  if (!position || !(*position < static_cast<double>(scope_.runtime.lists().size(list))) || *position <= -1.0)
    return {};
  const auto at = static_cast<std::size_t>(*position);
  return {scope_.runtime.lists().get(list, static_cast<std::ptrdiff_t>(at)), element_map(scope_, list, at)};
}

}  // namespace detail

rt::Value scr_parse_parameters(const EvalScope& scope, const rt::Value& box) {
  return box.is_string() ? scr_parse_parameters(scope, std::string_view(box.string())) : rt::Value();
}

rt::Value scr_parse_parameters(const EvalScope& scope, std::string_view box) {
  detail::BoxReader reader(scope);
  return reader.value_box(box);
}

namespace {

// Walks the inserts of `in` from left to right: `written` gets the text
// between them, `inserted` the text form of each.
template <typename Written, typename Inserted>
void for_each_insert(const EvalScope& scope, std::string_view in, Written written, Inserted inserted) {
  std::size_t copied = 0;
  for (std::size_t start = in.find("/$"); start != std::string_view::npos; start = in.find("/$", copied)) {
    // "/$/" closes at once: its "$/" overlaps the "/$".
    const std::size_t end = in.find("$/", start + 1);
    if (end == std::string_view::npos) break;
    written(in.substr(copied, start - copied));
    const std::size_t inside = start + 2;
    inserted(scr_parse_parameters(scope, in.substr(inside, end > inside ? end - inside : 0)).to_text());
    copied = end + 2;
  }
  written(in.substr(copied));
}

}  // namespace

rt::Value scr_parse_box(const EvalScope& scope, const rt::Value& text) {
  if (!text.is_string()) return text;
  const std::string_view in = text.string();
  if (in.find("/$") == std::string_view::npos) return text;

  // Built once from left to right, so the work grows with the text and the
  // inserts, and an inserted value is never searched for markers again.
  std::string out;
  out.reserve(in.size());
  for_each_insert(
      scope, in, [&out](std::string_view written) { out.append(written); },
      [&out](const std::string& inserted) { out += inserted; });
  return rt::Value(std::move(out));
}

std::vector<BoxPiece> scr_parse_box_pieces(const EvalScope& scope, const rt::Value& text) {
  std::vector<BoxPiece> pieces;
  if (!text.is_string()) {
    pieces.push_back({text.to_text(), false});
    return pieces;
  }
  for_each_insert(
      scope, text.string(),
      [&pieces](std::string_view written) {
        if (!written.empty()) pieces.push_back({std::string(written), false});
      },
      [&pieces](std::string inserted) {
        if (!inserted.empty()) pieces.push_back({std::move(inserted), true});
      });
  return pieces;
}

namespace {

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the JSON number starting at `at` ends, or npos when none starts there.
std::size_t json_number_end(std::string_view text, std::size_t at) {
  const auto digits = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    return end;
  };
  std::size_t i = at;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t end = digits(i);
  if (end == i || (text[i] == '0' && end > i + 1)) return std::string_view::npos;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fraction = digits(end + 1);
    if (fraction == end + 1) return std::string_view::npos;
    end = fraction;
  }
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t last = digits(exponent);
    if (last == exponent) return std::string_view::npos;
    end = last;
  }
  return end;
}

// Whether the text is exactly one JSON value (spaces around it allowed):
// what the user may place outside a string. Text with more in it could add
// members of its own.
bool one_json_value(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && json_space(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && json_space(text[last - 1])) --last;
  const std::string_view value = text.substr(first, last - first);
  if (value.empty()) return false;
  if (value == "true" || value == "false" || value == "null") return true;
  if (value[0] == '-' || (value[0] >= '0' && value[0] <= '9')) return json_number_end(value, 0) == value.size();
  if (value[0] != '{' && value[0] != '[' && value[0] != '"') return false;
  // The first value must end where the text ends ...
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
    if (!in_string && depth == 0) {
      if (i + 1 != value.size()) return false;
      break;
    }
  }
  // ... and read as JSON.
  return !in_string && depth == 0 && rt::json::decode_value(value).has_value();
}

}  // namespace

rt::Value scr_parse_box_json(const EvalScope& scope, const rt::Value& text) {
  if (!text.is_string()) return text;
  std::string out;
  // Where the written text stands: inside a JSON string or not, and right
  // after a backslash in one. Inserted text never moves it.
  bool in_string = false;
  bool escaping = false;
  const auto written = [&](std::string_view piece) {
    for (const char c : piece) {
      if (escaping) escaping = false;
      else if (in_string && c == '\\') escaping = true;
      else if (c == '"') in_string = !in_string;
    }
    out += piece;
  };
  // Empty inserts count too: outside a string one must still be a value.
  const auto inserted = [&](const std::string& piece) {
    std::string quoted;
    rt::json::encode_text_into(piece, quoted);
    // Outside a string the user placed a value of their own (a number, a
    // whole object); quoting it would change what they wrote. Anything
    // else there goes in as a JSON string of its own.
    if (!in_string) {
      out += one_json_value(piece) ? piece : quoted;
      return;
    }
    // A backslash written just before the insert must not pair with the
    // escape that starts it.
    if (escaping && quoted.size() > 2 && quoted[1] == '\\') out += '\\';
    escaping = false;
    out.append(quoted, 1, quoted.size() - 2);
  };
  for_each_insert(scope, text.string(), written, inserted);
  return rt::Value(std::move(out));
}

}  // namespace engine
