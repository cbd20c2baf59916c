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

}  // namespace rt
