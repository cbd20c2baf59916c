#include "runtime/system/opener_address.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace rt {

namespace {

// One character of an address as the opener may come to read it, and
// whether someone else's text gave any byte of it.
struct Read {
  unsigned char c;
  bool inserted;
};
using Reading = std::vector<Read>;

// The address as written, each byte marked when an insert gave it; empty
// when no insert gave any.
Reading reading_of(std::string_view url, std::span<const InsertedSpan> inserted) {
  Reading reading;
  reading.reserve(url.size());
  for (unsigned char c : url) reading.push_back({c, false});
  bool any = false;
  for (const InsertedSpan& span : inserted)
    for (std::size_t i = span.begin; i < span.end && i < reading.size(); ++i) reading[i].inserted = any = true;
  if (!any) reading.clear();
  return reading;
}

bool octal_digit(unsigned char c) { return c >= '0' && c <= '7'; }
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(c) - 'a' + 10;
}
bool any_inserted(const Reading& in, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (in[i].inserted) return true;
  return false;
}
bool any_written(const Reading& in, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (!in[i].inserted) return true;
  return false;
}

// ---- Every form the opener may decode, for a ".." ----

// The escapes xdg-open's reading of a file: address goes through: echo's
// (\0ooo, \\, \c, the letters), %XX, which it makes \xXX, and printf's
// (\xH[H], \o[o[o]], the letters). A run of backslashes may stand for one
// after echo halved it. \c ends what it reads, as a line break would.
Reading decoded_once(const Reading& in) {
  Reading out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = in[i].c;
    if (c == '%' && i + 2 < in.size() && std::isxdigit(in[i + 1].c) && std::isxdigit(in[i + 2].c)) {
      out.push_back({static_cast<unsigned char>(hex_value(in[i + 1].c) * 16 + hex_value(in[i + 2].c)),
                     any_inserted(in, i, i + 3)});
      i += 3;
      continue;
    }
    if (c != '\\') {
      out.push_back(in[i++]);
      continue;
    }
    std::size_t at = i;
    while (at < in.size() && in[at].c == '\\') ++at;
    const auto emit = [&](unsigned char value, std::size_t end) {
      out.push_back({value, any_inserted(in, i, end)});
      i = end;
    };
    const unsigned char next = at < in.size() ? in[at].c : 0;
    if (next == 'x' && at + 1 < in.size() && std::isxdigit(in[at + 1].c)) {
      std::size_t end = at + 1;
      int value = 0;
      for (; end < in.size() && end < at + 3 && std::isxdigit(in[end].c); ++end)
        value = value * 16 + hex_value(in[end].c);
      emit(static_cast<unsigned char>(value), end);
    } else if (octal_digit(next)) {
      std::size_t end = next == '0' ? at + 1 : at;
      const std::size_t last = end + 3;
      int value = 0;
      for (; end < in.size() && end < last && octal_digit(in[end].c); ++end) value = value * 8 + (in[end].c - '0');
      emit(static_cast<unsigned char>(value & 0xFF), end);
    } else if (next != 0 && std::strchr("abefnrtvc", next)) {
      static constexpr std::string_view kLetters = "abefnrtvc";
      static constexpr unsigned char kValues[] = {7, 8, 27, 12, '\n', '\r', '\t', 11, '\n'};
      emit(kValues[kLetters.find(static_cast<char>(next))], at + 1);
    } else {
      for (; i < at; ++i) out.push_back(in[i]);
    }
  }
  return out;
}

bool ends_segment(unsigned char c) { return c == '/' || c == '?' || c == '#' || c < 0x20 || c == 0x7F; }

enum class Kind : std::uint8_t { Dot, End, MayVanish, Other };
struct Token {
  Kind kind;
  bool inserted;
};

// What is left once read: a NUL, which the shell drops, and a printf
// directive or \u, \x escape no value follows, which print nothing or end
// the text, may vanish.
std::vector<Token> tokens_of(const Reading& in) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = in[i].c;
    std::size_t end = i + 1;
    Kind kind = Kind::Other;
    if (c == 0) {
      kind = Kind::MayVanish;
    } else if (ends_segment(c)) {
      kind = Kind::End;
    } else if (c == '.') {
      kind = Kind::Dot;
    } else if (c == '%') {
      while (end < in.size() && in[end].c != 0 && std::strchr("-+ #'0123456789.*", in[end].c)) ++end;
      if (end < in.size() && !ends_segment(in[end].c)) ++end;
      kind = Kind::MayVanish;
    } else if (c == '\\') {
      while (end < in.size() && in[end].c == '\\') ++end;
      if (end < in.size() && std::strchr("uUx", in[end].c) && in[end].c != 0) {
        ++end;
        kind = Kind::MayVanish;
      } else {
        end = i + 1;
      }
    }
    tokens.push_back({kind, any_inserted(in, i, end)});
    i = end;
  }
  return tokens;
}

}  // namespace

bool insert_brings_dot_dot(std::string_view url, std::span<const InsertedSpan> inserted) {
  Reading reading = reading_of(url, inserted);
  if (reading.empty()) return false;
  // Two rounds of echo, then printf, and once more for a handler that
  // decodes what it is given.
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) reading = decoded_once(reading);

  const std::vector<Token> tokens = tokens_of(reading);
  bool end_inserted = false;
  for (std::size_t i = 0; i <= tokens.size(); ++i) {
    int dots = 0;
    bool given = end_inserted;
    bool may_be_dot_dot = true;
    for (; i < tokens.size() && tokens[i].kind != Kind::End; ++i) {
      if (!may_be_dot_dot) continue;
      given = given || tokens[i].inserted;
      switch (tokens[i].kind) {
        case Kind::MayVanish:
          // It may also end the text just after the two dots.
          if (dots == 2 && given) return true;
          break;
        case Kind::Dot: may_be_dot_dot = ++dots <= 2; break;
        default: may_be_dot_dot = false;
      }
    }
    end_inserted = i < tokens.size() && tokens[i].inserted;
    if (may_be_dot_dot && dots == 2 && (given || end_inserted)) return true;
  }
  return false;
}

namespace {

// ---- Where the reading stops ----

// Whether a step of the reading stopped at something an insert gave while
// text written after it was still to be read.
struct Stops {
  bool by_insert = false;
  // The step stops at in[marker, marker_end) and drops in[marker, dropped_end).
  void at(const Reading& in, std::size_t marker, std::size_t marker_end, std::size_t dropped_end) {
    if (any_inserted(in, marker, marker_end) && any_written(in, marker, dropped_end)) by_insert = true;
  }
};

constexpr std::string_view kEchoLetters = "\\abefnrtv";
constexpr std::string_view kPrintfLetters = "\"\\abefnrtv";

// dash's echo: \c stops it; \0ooo and \ooo are bytes, and \\ and the
// letters theirs; any other backslash stays.
Reading echoed(const Reading& in, Stops& stops) {
  Reading out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    if (in[i].c != '\\' || i + 1 == in.size()) {
      out.push_back(in[i++]);
      continue;
    }
    const unsigned char next = in[i + 1].c;
    if (next == 'c') {
      stops.at(in, i, i + 2, in.size());
      return out;
    }
    std::size_t end = i + 1;
    int value = -1;
    if (octal_digit(next)) {
      // Up to three digits after a leading 0, or three in all.
      if (next == '0') ++end;
      const std::size_t last = end + 3;
      value = 0;
      for (; end < in.size() && end < last && octal_digit(in[end].c); ++end) value = value * 8 + (in[end].c - '0');
    } else if (const std::size_t letter = kEchoLetters.find(static_cast<char>(next)); letter != std::string_view::npos) {
      static constexpr unsigned char kValues[] = {'\\', 7, 8, 27, 12, '\n', '\r', '\t', 11};
      value = kValues[letter];
      end = i + 2;
    }
    if (value < 0) {
      out.push_back(in[i++]);
      continue;
    }
    out.push_back({static_cast<unsigned char>(value & 0xFF), any_inserted(in, i, end)});
    i = end;
  }
  return out;
}

// sed 's/\?.*$//': each line loses its first '?' and what follows it.
Reading lines_cut_at_question_mark(const Reading& in, Stops& stops) {
  Reading out;
  out.reserve(in.size());
  for (std::size_t line = 0; line < in.size();) {
    std::size_t end = line;
    while (end < in.size() && in[end].c != '\n') ++end;
    std::size_t question = line;
    while (question < end && in[question].c != '?') ++question;
    if (question < end) stops.at(in, question, question + 1, end);
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(line), in.begin() + static_cast<std::ptrdiff_t>(question));
    if (end < in.size()) out.push_back(in[end]);
    line = end + 1;
  }
  return out;
}

// A reading being made. What an insert made vanish (a NUL the shell drops,
// a directive that prints nothing) brought what follows it next to what
// came before it: the next byte counts as given by the insert too.
class ReadingMade {
 public:
  explicit ReadingMade(std::size_t size) { bytes_.reserve(size); }
  void push(Read read) {
    read.inserted = read.inserted || vanished_;
    vanished_ = false;
    bytes_.push_back(read);
  }
  void vanish(bool given) { vanished_ = vanished_ || given; }
  Reading take() { return std::move(bytes_); }

 private:
  Reading bytes_;
  bool vanished_ = false;
};

// What the shell keeps of a command's output: no NUL, no line break at its end.
Reading command_output(const Reading& in) {
  ReadingMade out(in.size());
  for (const Read& read : in) {
    if (read.c == 0) out.vanish(read.inserted);
    else out.push(read);
  }
  Reading kept = out.take();
  while (!kept.empty() && kept.back().c == '\n') kept.pop_back();
  return kept;
}

// sed 's@%\([a-f0-9A-F]\{2\}\)@\\x\1@g'.
Reading percent_made_hex_escapes(const Reading& in) {
  Reading out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    if (in[i].c == '%' && i + 2 < in.size() && std::isxdigit(in[i + 1].c) && std::isxdigit(in[i + 2].c)) {
      const bool given = any_inserted(in, i, i + 3);
      for (unsigned char c : {static_cast<unsigned char>('\\'), static_cast<unsigned char>('x'), in[i + 1].c, in[i + 2].c})
        out.push_back({c, given});
      i += 3;
    } else {
      out.push_back(in[i++]);
    }
  }
  return out;
}

// A printf directive at a '%': where it ends, whether printf knows it, and
// its conversion (0 when the text ends first).
struct Directive {
  std::size_t end;
  bool known;
  unsigned char conversion;
  bool padded;
};

// coreutils printf's reading: flags, width, precision, length, conversion,
// each conversion allowing only some flags.
Directive directive_at(const Reading& in, std::size_t percent) {
  const auto at = [&](std::size_t i) -> unsigned char { return i < in.size() ? in[i].c : 0; };
  std::size_t f = percent + 1;
  if (at(f) == '%' || at(f) == 'b' || at(f) == 'q') return {f + 1, true, at(f), false};
  std::uint8_t allowed[256] = {};
  for (unsigned char c : std::string_view("aAcdeEfFgGiosuxX")) allowed[c] = 1;
  const auto refuse = [&](std::string_view conversions) {
    for (unsigned char c : conversions) allowed[c] = 0;
  };
  for (;; ++f) {
    const unsigned char c = at(f);
    if (c == '\'' || c == 'I') refuse("aAceEosxX");
    else if (c == '#') refuse("cdisu");
    else if (c == '0') refuse("cs");
    else if (c != '-' && c != '+' && c != ' ') break;
  }
  bool padded = false;
  if (at(f) == '*') {
    ++f;
  } else {
    for (; std::isdigit(at(f)); ++f) padded = padded || at(f) != '0';
  }
  if (at(f) == '.') {
    ++f;
    refuse("c");
    if (at(f) == '*') ++f;
    else
      while (std::isdigit(at(f))) ++f;
  }
  while (at(f) != 0 && std::strchr("lLhjtz", at(f))) ++f;
  const unsigned char conversion = at(f);
  const bool known = conversion != 0 && allowed[conversion];
  return {f < in.size() ? f + 1 : f, known, conversion, padded};
}

void push_utf8(ReadingMade& out, std::uint32_t value, bool given) {
  const auto push = [&](std::uint32_t byte) { out.push({static_cast<unsigned char>(byte), given}); };
  if (value < 0x80) {
    push(value);
  } else if (value < 0x800) {
    push(0xC0 | (value >> 6));
    push(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    push(0xE0 | (value >> 12));
    push(0x80 | ((value >> 6) & 0x3F));
    push(0x80 | (value & 0x3F));
  } else {
    push(0xF0 | (value >> 18));
    push(0x80 | ((value >> 12) & 0x3F));
    push(0x80 | ((value >> 6) & 0x3F));
    push(0x80 | (value & 0x3F));
  }
}

// coreutils printf with the text as its format and no argument: \c, an
// escape it cannot read and a directive it does not know end it. What a
// directive prints for the argument it lacks is nothing, a blank for its
// width, or "0" for a number: none of it a backslash or a 'c'.
Reading printed(const Reading& in, Stops& stops) {
  ReadingMade out(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char c = in[i].c;
    if (c == '%') {
      const Directive directive = directive_at(in, i);
      const bool given = any_inserted(in, i, directive.end);
      if (!directive.known) {
        stops.at(in, i, directive.end, in.size());
        return out.take();
      }
      if (directive.conversion == '%') out.push({'%', given});
      else if (!std::strchr("sbqc", directive.conversion)) out.push({'0', given});
      else if (directive.padded) out.push({' ', given});
      else out.vanish(given);
      i = directive.end;
      continue;
    }
    if (c != '\\' || i + 1 == in.size()) {
      out.push(in[i++]);
      continue;
    }
    const unsigned char next = in[i + 1].c;
    const auto emit = [&](std::uint32_t value, std::size_t end) {
      out.push({static_cast<unsigned char>(value & 0xFF), any_inserted(in, i, end)});
      i = end;
    };
    const auto stop = [&](std::size_t end) {
      stops.at(in, i, end, in.size());
      return out.take();
    };
    if (next == 'c') return stop(i + 2);
    if (next == 'x') {
      std::size_t end = i + 2;
      std::uint32_t value = 0;
      for (; end < in.size() && end < i + 4 && std::isxdigit(in[end].c); ++end) value = value * 16 + hex_value(in[end].c);
      if (end == i + 2) return stop(end);
      emit(value, end);
    } else if (octal_digit(next)) {
      std::size_t end = i + 1;
      std::uint32_t value = 0;
      for (; end < in.size() && end < i + 4 && octal_digit(in[end].c); ++end) value = value * 8 + (in[end].c - '0');
      emit(value, end);
    } else if (next == 'u' || next == 'U') {
      const std::size_t digits_end = i + 2 + (next == 'u' ? 4 : 8);
      std::size_t end = i + 2;
      std::uint32_t value = 0;
      for (; end < in.size() && end < digits_end && std::isxdigit(in[end].c); ++end)
        value = value * 16 + static_cast<std::uint32_t>(hex_value(in[end].c));
      if (end < digits_end) return stop(end);
      const bool given = any_inserted(in, i, end);
      if ((value <= 0x9F && value != 0x24 && value != 0x40 && value != 0x60) || (value >= 0xD800 && value <= 0xDFFF))
        return stop(end);
      if (value > 0x10FFFF) {
        // Past Unicode it prints the escape as written.
        for (std::size_t k = i; k < end; ++k) out.push({in[k].c, given});
      } else {
        push_utf8(out, value, given);
      }
      i = end;
    } else if (const std::size_t letter = kPrintfLetters.find(static_cast<char>(next)); letter != std::string_view::npos) {
      static constexpr unsigned char kValues[] = {'"', '\\', 7, 8, 27, 12, '\n', '\r', '\t', 11};
      emit(kValues[letter], i + 2);
    } else {
      // An escape it does not know stays as written, its letter too.
      out.push(in[i]);
      out.push(in[i + 1]);
      i += 2;
    }
  }
  return out.take();
}

bool starts_with(const Reading& in, std::string_view prefix) {
  if (in.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (in[i].c != static_cast<unsigned char>(prefix[i])) return false;
  return true;
}

// xdg-open takes for a file what starts "file://" and what does not start
// with [[:alpha:]+.-]+ and a ':'. A letter beyond ASCII, which [[:alpha:]]
// may match in the user's locale, is taken for a path: it is then read the
// more ways.
bool read_as_file(const Reading& in) {
  if (starts_with(in, "file://")) return true;
  std::size_t i = 0;
  while (i < in.size() && (std::isalpha(in[i].c) || in[i].c == '+' || in[i].c == '.' || in[i].c == '-')) ++i;
  return i == 0 || i == in.size() || in[i].c != ':';
}

// xdg-open's generic reading of a file (file_url_to_path).
bool generic_reading_stops_by_insert(const Reading& address) {
  Stops stops;
  if (!read_as_file(address)) return false;
  Reading path = address;
  if (starts_with(address, "file:///")) {
    path.erase(path.begin(), path.begin() + 7);
    for (std::size_t i = 0; i < path.size(); ++i)
      if (path[i].c == '#') {
        stops.at(path, i, i + 1, path.size());
        path.resize(i);
        break;
      }
    path = command_output(lines_cut_at_question_mark(echoed(path, stops), stops));
    path = command_output(percent_made_hex_escapes(echoed(path, stops)));
    path = command_output(printed(path, stops));
  }
  (void)echoed(path, stops);
  return stops.by_insert;
}

// A URL's reading (gio, kde-open, a scheme's handler): its path ends at the
// first '?' or '#', its query at the first '#'.
bool url_reading_stops_by_insert(const Reading& address) {
  std::size_t i = 0;
  while (i < address.size() && (std::isalnum(address[i].c) || std::strchr("+-.", address[i].c))) ++i;
  if (i == 0 || !std::isalpha(address[0].c) || i == address.size() || address[i].c != ':') return false;
  Stops stops;
  bool in_query = false;
  for (; i < address.size(); ++i) {
    const unsigned char c = address[i].c;
    if (c == '#' || (c == '?' && !in_query)) {
      stops.at(address, i, i + 1, address.size());
      if (c == '#') break;
      in_query = true;
    }
  }
  return stops.by_insert;
}

}  // namespace

bool insert_ends_address(std::string_view url, std::span<const InsertedSpan> inserted) {
  const Reading reading = reading_of(url, inserted);
  if (reading.empty()) return false;
  return url_reading_stops_by_insert(reading) || generic_reading_stops_by_insert(reading);
}

}  // namespace rt
