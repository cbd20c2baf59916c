// The string and number family: lengths, filters, search and replacement,
// conversions, hashes, word wrapping, clamping, random numbers, wildcard
// pieces, the colour byte swap, and splitting and joining arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/hashing/sha256_text.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/numbers.h"
#include "core/utils/strings.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_types.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "runtime/text/text.h"
#include "runtime/text/text_search.h"

namespace engine {

namespace text = rt::text;
using model::CommandType;

namespace {

// Stores a result in the variable named by the text box `key`.
CommandResult store(CommandCall& call, std::string_view key, rt::Value value) {
  (void)scr_set_variable(call_scope(call), call.args.text(key), std::move(value));
  // The result of the write is discarded, so a failed write never stops the run; the next command
  // is reached either way.
  return CommandResult::go_on();
}

// A number as a whole count or position: fractions cut off, NaN as 0, and
// held inside 64 bits.
std::int64_t whole(double number) {
  // NaN has to leave here: std::clamp would hand it through unchanged, and casting NaN to an
  // integer is undefined behaviour.
  if (std::isnan(number)) return 0;
  // 9.0e18 lies just under the 64-bit limit of about 9.22e18, so the cast below is always defined,
  // even for infinities. The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  constexpr double kLimit = 9.0e18;
  return static_cast<std::int64_t>(std::clamp(number, -kLimit, kLimit));
}

// One option box serves several commands with different meanings: case-insensitive matching in
// replace, position and count, a number instead of a text in digits only, and fractional results
// in random.
bool option_on(CommandCall& call) { return call.args.option(command_keys::v0) > 0.5; }

// ---- Texts that store one result ----

CommandResult string_get_length(CommandCall& call) {
  return store(call, command_keys::b0, static_cast<double>(text::length(call.args.text(command_keys::b1))));
}
CommandResult string_letters_only(CommandCall& call) { return store(call, command_keys::b0, text::letters(call.args.text(command_keys::b1))); }
CommandResult string_letters_digits_only(CommandCall& call) {
  return store(call, command_keys::b0, text::letters_digits(call.args.text(command_keys::b1)));
}
CommandResult string_upper_case(CommandCall& call) { return store(call, command_keys::b0, text::upper(call.args.text(command_keys::b1))); }
CommandResult string_lower_case(CommandCall& call) { return store(call, command_keys::b0, text::lower(call.args.text(command_keys::b1))); }

// Keeps digits, the first point, and a minus only while nothing has been kept yet. "-12.5.3a-4"
// becomes "-12.534": the second point, the letter and the later minus are dropped. "a-5" becomes
// "-5", since the dropped letter does not count as kept.
CommandResult string_digits_only(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  std::string kept;
  bool point_taken = false;
  // Digits, "." and "-" are single bytes, which never occur inside a longer
  // UTF-8 character, so a byte walk drops the same characters.
  for (const char c : source) {
    if (c >= '0' && c <= '9') kept += c;
    else if (c == '.' && !point_taken) {
      kept += c;
      point_taken = true;
    } else if (c == '-' && kept.empty()) kept += c;
  }
  // With the option on, the kept characters are stored as a number through scr_real; otherwise
  // they stay a text, so leading zeros such as in "007" survive.
  if (option_on(call)) return store(call, command_keys::b0, core::scr_real(kept));
  return store(call, command_keys::b0, kept);
}

using ReplaceFunction = std::string (*)(std::string_view text, std::string_view sought, std::string_view with);

// Replace and Replace All: the option picks the case-insensitive form.
CommandResult replace_with(CommandCall& call, ReplaceFunction insensitive, ReplaceFunction exact) {
  // All three texts are read before store looks at b0, so the result may go into the same variable
  // the source came from.
  const std::string source = call.args.text(command_keys::b1);
  const std::string sought = call.args.text(command_keys::b2);
  const std::string with = call.args.text(command_keys::b3);
  // Both function pointers share the parameter order text, sought, replacement. Position and count
  // further down take the sought text first, so the argument lists are not interchangeable.
  return store(call, command_keys::b0, (option_on(call) ? insensitive : exact)(source, sought, with));
}

CommandResult string_replace(CommandCall& call) {
  return replace_with(call, core::scr_replace_insensitive, text::replace);
}
CommandResult string_replace_all(CommandCall& call) {
  return replace_with(call, core::scr_replace_all_insensitive, text::replace_all);
}

CommandResult string_position(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  const std::string sought = call.args.text(command_keys::b2);
  // Fractions are cut off before the range check, so -0.5 becomes 0 and passes, while -1 is turned
  // away below.
  const std::int64_t start = whole(call.args.number(command_keys::b3));
  // A start before the text finds nothing, in either mode.
  if (start < 0) return store(call, command_keys::b0, 0.0);
  // Both searches take the sought text first, then the source and the start, and their position is
  // stored as a double like the other numeric results.
  if (option_on(call))
    return store(call, command_keys::b0, static_cast<double>(core::scr_position_insensitive(sought, source, start)));
  return store(call, command_keys::b0, static_cast<double>(text::pos_from(sought, source, start)));
}

CommandResult string_count(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  const std::string sought = call.args.text(command_keys::b2);
  // The sought text comes before the source in both counters; swapping the two strings would still
  // compile.
  if (option_on(call)) return store(call, command_keys::b0, static_cast<double>(core::scr_count_insensitive(sought, source)));
  return store(call, command_keys::b0, static_cast<double>(text::count(sought, source)));
}

// Copies a section of a text, unlike `clamp` below, which limits a number. The numbers in b2 and
// b3 are only made whole here; how a range outside the text is treated is up to text::copy.
CommandResult string_clamp(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  return store(call, command_keys::b0, text::copy(source, whole(call.args.number(command_keys::b2)), whole(call.args.number(command_keys::b3))));
}

// The counterpart of string_clamp: the same two numbers select the section, but here it is taken
// out and the rest is stored.
CommandResult string_remove_section(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  return store(call, command_keys::b0, text::erase(source, whole(call.args.number(command_keys::b2)), whole(call.args.number(command_keys::b3))));
}

CommandResult url_encode_string(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  std::string encoded;
  // Each byte grows to three characters, a percent sign and two hexadecimal digits, so one
  // reservation covers the whole result.
  encoded.reserve(source.size() * 3);
  // Every byte is encoded, letters and digits included: "A" is byte 65 and becomes "%41". A
  // character of several UTF-8 bytes yields one group per byte.
  for (const char c : source) {
    encoded += '%';
    // The cast to unsigned char matters where char is signed: byte 0xC3 would otherwise arrive as
    // -61 instead of 195.
    encoded += core::scr_dig_to_hex(static_cast<unsigned char>(c));
  }
  return store(call, command_keys::b0, encoded);
}

// The boxes are the other way round from most commands here: b0 holds the source and b1 names the
// result variable.
CommandResult string_hash(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b0);
  const rt::BufferStore& buffers = call.services.runtime.buffers();
  const double type = call.args.option(command_keys::v0);
  std::string digest;
  // Option 1 is SHA-1, option 2 is SHA-256, and any other value falls through to MD5.
  if (type == 1) digest = buffers.sha1_text(source);
  else if (type == 2) digest = core::sha256(source);
  else digest = buffers.md5_text(source);
  return store(call, command_keys::b1, digest);
}

// ---- Numbers ----

CommandResult string_to_number(CommandCall& call) { return store(call, command_keys::b0, core::scr_real(call.args.value(command_keys::b1))); }

// Reads hexadecimal digits from the start of the text up to the first other character. "1Fg2"
// gives 1 * 16 + 15 = 31; "0x1F" gives 0, because reading ends at the x, and an empty text gives 0
// too.
CommandResult hex_string_to_number(CommandCall& call) {
  const rt::Value read = call.args.value(command_keys::b1);
  // Anything but a text holds no hexadecimal digits.
  const std::string digits = read.is_string() ? read.string() : std::string();
  // Adding up in a double means long inputs cannot overflow an integer; they lose precision
  // instead, once the value passes 2^53.
  double number = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    number = number * 16 + digit;
  }
  return store(call, command_keys::b0, number);
}

CommandResult number_to_string(CommandCall& call) {
  const rt::Value read = call.args.value(command_keys::b1);
  // Values that are not reals, 64-bit integers and texts among them, use their own text form and
  // skip the trimming of decimals.
  if (!read.is_real()) return store(call, command_keys::b0, read.to_text());
  // The largest double prints 309 digits before the point; with sign, point, six decimals and
  // terminator that is 318 characters, so 400 always suffices.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.6f", read.real());
  std::string formatted = buffer;
  // Trailing zeros go first, then a point left bare. 2.5 prints as "2.500000" and ends as "2.5";
  // 100 prints as "100.000000", shrinks to "100." and ends as "100". The point stops the loop, so
  // zeros of the whole part stay.
  for (int i = 0; i < 6 && !formatted.empty() && formatted.back() == '0'; ++i) formatted.pop_back();
  if (!formatted.empty() && formatted.back() == '.') formatted.pop_back();
  return store(call, command_keys::b0, formatted);
}

CommandResult number_to_hex_string(CommandCall& call) {
  const std::int64_t number = whole(call.args.number(command_keys::b1));
  // At most 8 bytes, because the shift below reaches 8 * 7 = 56 bits and a shift of 64 or more
  // would be undefined. A count of 0 or less still writes one byte.
  const std::int64_t bytes = std::clamp<std::int64_t>(whole(call.args.number(command_keys::b2)), 1, 8);
  std::string hex;
  // Goes from the highest byte to the lowest: 258 in two bytes gives byte 1, then byte 2. With one
  // byte only the 2 is written, and the higher part is dropped.
  for (std::int64_t k = bytes - 1; k >= 0; --k) hex += core::scr_dig_to_hex(static_cast<double>((number >> (8 * k)) & 0xFF));
  return store(call, command_keys::b0, hex);
}

CommandResult random_number(CommandCall& call) {
  const double minimum = call.args.number(command_keys::b1);
  const double maximum = call.args.number(command_keys::b2);
  rt::Random& random = call.services.runtime.random();
  // The minimum stands as the result whenever no whole step can be drawn.
  double result = minimum;
  if (option_on(call)) {
    result = minimum + random.random_real(maximum - minimum);
  } else {
    // The extra 1 lets the maximum itself come up. For 1 to 6 the span is 6, and a draw of 3.7 is
    // floored to 3 and gives 4. Steps count from the minimum, so 1.5 to 4 yields 1.5, 2.5 or 3.5.
    const double span = std::floor(maximum - minimum) + 1;
    // A maximum below the minimum leaves no whole step to draw.
    if (span >= 1 && std::isfinite(span)) result = minimum + std::floor(random.random_real(span));
  }
  return store(call, command_keys::b0, result);
}

// The in-place target of Clamp and Swap Red & Blue; its current value, or
// nothing when the variable does not exist (the command then writes nothing).
struct InPlace {
  // Kept beside the value so that the later write goes to exactly the place that was read, without
  // resolving the name and its index again.
  VariableTarget target;
  rt::Value value;
};

InPlace in_place(CommandCall& call) {
  const EvalScope scope = call_scope(call);
  // The name is resolved here once; callers must check the value for undefined before writing
  // through the target.
  InPlace place{resolve_variable(scope, call.args.text(command_keys::b0), IndexForm::Expression), {}};
  place.value = read_variable(call.services.runtime, place.target);
  return place;
}

CommandResult clamp(CommandCall& call) {
  const InPlace place = in_place(call);
  if (place.value.is_undefined()) return CommandResult::go_on();
  // 64-bit integers are converted directly and everything else goes through scr_real; what is
  // written back is a double in both cases.
  double number = place.value.is_int64() ? static_cast<double>(place.value.int64_value()) : core::scr_real(place.value);
  const double minimum = call.args.number(command_keys::b1);
  const double maximum = call.args.number(command_keys::b2);
  // The minimum is applied first, so the maximum wins when the two are crossed: 5 with minimum 10
  // and maximum 3 is raised to 10, then lowered to 3.
  if (number < minimum) number = minimum;
  if (number > maximum) number = maximum;
  (void)write_variable(call.services.runtime, place.target, number);
  return CommandResult::go_on();
}

CommandResult swap_red_and_blue(CommandCall& call) {
  const InPlace place = in_place(call);
  if (place.value.is_undefined()) return CommandResult::go_on();
  // A 64-bit integer is used as it is, with no detour through a double that could round it.
  const std::int64_t v = place.value.is_int64() ? place.value.int64_value() : whole(core::scr_real(place.value));
  const auto low_byte = static_cast<std::uint64_t>(v & 0xFF);
  // The middle byte stays while the outer two trade places: 0x112233 gives 0x2200 + 0x11 +
  // 0x330000 = 0x332211. This expects a 24-bit colour, as the shift by 16 brings down all higher
  // bits.
  const std::int64_t swapped = (v & 0xFF00) + (v >> 16) + static_cast<std::int64_t>(low_byte << 16);
  (void)write_variable(call.services.runtime, place.target, rt::Value::int64(swapped));
  return CommandResult::go_on();
}

CommandResult pull_wildcard(CommandCall& call) {
  const rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle wildcard = call.run.wildcard;
  // Without a live wildcard map the target variable keeps its old value; nothing is stored, not
  // even an empty text.
  if (wildcard == rt::kNoHandle || !maps.exists(wildcard)) return CommandResult::go_on();
  const double n = call.args.number(command_keys::b1);
  const double pieces = maps.find(wildcard, "wildcardcount").real();
  // Written as a negated comparison so that NaN is refused as well. With 3 pieces, 0 up to just
  // under 3 is accepted, and 2.9 is floored to piece 2.
  if (!(n >= 0) || n >= pieces) return CommandResult::go_on();
  return store(call, command_keys::b0, maps.find(wildcard, std::floor(n)));
}

// ---- Word wrapping ----

// Lines of at most `width` characters, broken at the last space among the
// last `cut` characters of a line, else cut at the width; line feeds of the
// text end lines too. Each character is looked at a bounded number of times,
// so long texts wrap in linear time.
std::string wrap_words(std::string_view source, std::int64_t width, std::int64_t cut) {
  // Character starts, with the text's end after the last one.
  std::vector<std::size_t> starts;
  // The extra entry set after the loop lets a line ending at the last character look up its end
  // like any other.
  starts.reserve(source.size() + 1);
  for (std::size_t at = 0; at < source.size(); at += text::char_size(source, at)) starts.push_back(at);
  const std::size_t count = starts.size();
  starts.push_back(source.size());
  // A width beyond the text is cut to count + 1, which still fits everything on one line and keeps
  // the index sums below small.
  const auto w = static_cast<std::size_t>(std::min<std::int64_t>(width, static_cast<std::int64_t>(count) + 1));
  // Never more than w, so w - look in the loop further down cannot wrap around. A cut of 0 or less
  // turns off the search for spaces.
  const auto look = static_cast<std::size_t>(std::clamp<std::int64_t>(cut, 0, static_cast<std::int64_t>(w)));

  std::string out;
  out.reserve(source.size() + source.size() / std::max<std::size_t>(w, 1) + 2);
  std::size_t first = 0;    // characters already taken
  std::size_t feed = 0;     // the first line feed at or after `first`; count when none
  auto next_feed = [&] {
    // The feed position only moves forward, catching up when lines have passed it; this is what
    // keeps the scan for line feeds linear.
    if (feed < first) feed = first;
    while (feed < count && source[starts[feed]] != '\n') ++feed;
  };
  // Appends `n` characters from `first` and a line feed, then takes `skip`.
  auto emit = [&](std::size_t n, std::size_t skip) {
    const std::size_t end = std::min(first + n, count);
    // Lines are measured in characters but copied in bytes, with the start table translating, so
    // no multi-byte character is split.
    out.append(source.substr(starts[first], starts[end] - starts[first]));
    out += '\n';
    // `skip` exceeds `n` by one when the line ended at a space or line feed, which is thereby
    // dropped; a hard cut skips just what it wrote.
    first = std::min(first + skip, count);
  };
  for (;;) {
    // A remainder that fits is written as it stands, with its own line feeds. An empty text also
    // comes through here and ends as an empty result.
    if (count - first <= w) {
      emit(count - first, count - first);
      break;
    }
    next_feed();
    // The line feed itself counts toward the width here: at width 5, four characters and their
    // feed are taken together.
    while (feed < count && feed - first + 1 <= w) {
      emit(feed - first, feed - first + 1);
      next_feed();
    }
    bool cut_at_space = false;
    // Searches backward from the width. "hello world foo" at width 8 and cut 5 finds the space at
    // p = 6 and writes "hello"; with cut 2 only p = 8 and 7 are tried, so "hello wo" is cut off
    // hard.
    for (std::size_t p = w; p > w - look; --p) {
      const std::size_t at = first + p - 1;
      // The bound check is needed because the line feeds taken above may have left fewer than w
      // characters.
      if (at < count && source[starts[at]] == ' ') {
        emit(p - 1, p);
        cut_at_space = true;
        break;
      }
    }
    if (!cut_at_space) emit(w, w);
  }
  // Every emit ends in a line feed and at least one has run, so there is always a last one to
  // remove.
  out.pop_back();
  return out;
}

CommandResult string_format(CommandCall& call) {
  const std::string source = call.args.text(command_keys::b1);
  // A width below 1 would take nothing from the text and never end.
  const std::int64_t width = std::max<std::int64_t>(1, whole(call.args.number(command_keys::b2)));
  // Passed on unchecked, since wrap_words itself holds it between 0 and the width.
  const std::int64_t cut = whole(call.args.number(command_keys::b3));
  return store(call, command_keys::b0, wrap_words(source, width, cut));
}

// ---- Texts and arrays ----

// The list a text box names, or kNoHandle after the "arrayInvalid" alert.
rt::Handle named_array(CommandCall& call, std::string_view key, std::string_view command_name) {
  rt::Runtime& runtime = call.services.runtime;
  const VariableTarget target = scr_prepare_variable(call_scope(call), call.args.text(key));
  // The lookup uses the evaluated name, while the alert below shows the box as it was written.
  if (const rt::Handle list = held_list(runtime, target.container, target.key); list != rt::kNoHandle) return list;
  call.services.alerts.scr_alert(core::src_lan_message(
      call.services.core, "CommandsAlerts", "arrayInvalid", rt::Value(call.args.raw(key).to_text()),
      call.run.button_id, rt::Value(command_name), rt::Value(call.args.raw("pos").to_text())));
  return rt::kNoHandle;
}

CommandResult string_split_to_array(CommandCall& call) {
  // The list is settled first, so an invalid array ends the command before the texts are read.
  // Pieces are appended; what the list already holds stays.
  const rt::Handle list = named_array(call, command_keys::b2, "String Split");
  if (list == rt::kNoHandle) return CommandResult::go_on();
  const std::string source = call.args.text(command_keys::b0);
  const std::string separator = call.args.text(command_keys::b1);
  rt::ListStore& lists = call.services.runtime.lists();
  // An empty separator is found nowhere: the whole text is the one piece.
  text::Occurrences separators(source, separator);
  // `from` is where the current piece starts. "a,b,,c" split at "," adds "a", "b", an empty text
  // and "c": neighbouring separators give empty pieces.
  std::size_t from = 0;
  for (std::size_t at = 0; (at = separators.next(from)) != std::string::npos; from = at + separator.size()) {
    // Texts from outside (chat, files, replies) must not grow a list without bound.
    if (lists.size(list) > kMaxElementIndex) {
      // Pieces added so far remain in the list; the rest of the text is dropped after the alert.
      call.services.alerts.scr_alert(core::src_lan_message(call.services.core, "programAlerts", "splitPastLimit",
                                                           static_cast<double>(kMaxElementIndex + 1),
                                                           call.args.raw(command_keys::b2).to_text()));
      return CommandResult::go_on();
    }
    lists.add(list, source.substr(from, at - from));
  }
  // The text after the last separator, which is the whole text when none was found and an empty
  // piece when the text ends in one.
  lists.add(list, source.substr(from));
  return CommandResult::go_on();
}

CommandResult array_format_to_string(CommandCall& call) {
  const rt::Handle list = named_array(call, command_keys::b0, "Array Format to String");
  if (list == rt::kNoHandle) return CommandResult::go_on();
  const std::string separator = call.args.text(command_keys::b1);
  const rt::ListStore& lists = call.services.runtime.lists();
  std::string joined;
  const std::size_t size = lists.size(list);
  for (std::size_t i = 0; i < size; ++i) {
    // The separator goes before every element but the first, so none trails at the end; an empty
    // list is stored as an empty text.
    if (i > 0) joined += separator;
    joined += lists.get(list, static_cast<std::ptrdiff_t>(i)).to_text();
  }
  return store(call, command_keys::b2, joined);
}

}  // namespace

// Binds each command type to its handler. A new handler in this family needs a line here, as the
// functions above are visible in this source only.
void register_string_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "strings and numbers";
  registry.add(CommandType::StringGetLength, string_get_length, family);
  registry.add(CommandType::StringDigitsOnly, string_digits_only, family);
  registry.add(CommandType::StringLettersOnly, string_letters_only, family);
  registry.add(CommandType::StringLettersAndDigitsOnly, string_letters_digits_only, family);
  registry.add(CommandType::StringReplace, string_replace, family);
  registry.add(CommandType::StringReplaceAll, string_replace_all, family);
  registry.add(CommandType::StringUpperCase, string_upper_case, family);
  registry.add(CommandType::StringLowerCase, string_lower_case, family);
  registry.add(CommandType::StringPosition, string_position, family);
  registry.add(CommandType::StringCount, string_count, family);
  registry.add(CommandType::StringClamp, string_clamp, family);
  registry.add(CommandType::StringRemoveSection, string_remove_section, family);
  registry.add(CommandType::UrlEncodeString, url_encode_string, family);
  registry.add(CommandType::StringHash, string_hash, family);
  registry.add(CommandType::StringToNumber, string_to_number, family);
  registry.add(CommandType::HexStringToNumber, hex_string_to_number, family);
  registry.add(CommandType::NumberToString, number_to_string, family);
  registry.add(CommandType::NumberToHexString, number_to_hex_string, family);
  registry.add(CommandType::Clamp, clamp, family);
  registry.add(CommandType::Random, random_number, family);
  registry.add(CommandType::SwapRedAndBlue, swap_red_and_blue, family);
  registry.add(CommandType::PullWildcard, pull_wildcard, family);
  registry.add(CommandType::StringFormat, string_format, family);
  registry.add(CommandType::StringSplitToArray, string_split_to_array, family);
  registry.add(CommandType::ArrayFormatToString, array_format_to_string, family);
}

}  // namespace engine
