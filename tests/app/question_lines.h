// What a question a stranger's texts stand in shows: its own lines, as it
// wrote them. Every character that would break a line (controls but the
// question's own "\n", U+0085, the line and paragraph separators) or that
// changes the direction of what follows (embeddings, overrides, marks,
// isolates other than one first-strong isolate around a text) or hides
// text (invisible formatting characters, tag characters that are no flag's)
// is told, as is an isolate left open or closed twice. Ill-formed UTF-8 is
// told too. The joiners stay, and a flag's tags after its black flag.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/text.h"

namespace question_lines {

// A few words per fault found; none for a question that shows its lines.
inline std::vector<std::string> faults(std::string_view question) {
  std::vector<std::string> found;
  int open = 0;
  // Inside a flag's tags: its letters so far.
  int flag_letters = -1;
  std::uint32_t previous = 0;
  for (std::size_t at = 0; at < question.size();) {
    std::size_t size = 1;
    const std::uint32_t c = rt::text::decode_char(question, at, &size);
    const bool ill_formed = c == 0xFFFD && question.substr(at, 3) != "\xEF\xBF\xBD";
    at += size;
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    const bool tag = c >= 0xE0000 && c <= 0xE007F;
    const bool flag_letter = (c >= 0xE0030 && c <= 0xE0039) || (c >= 0xE0061 && c <= 0xE007A);
    if (previous == 0x1F3F4 && flag_letter) flag_letters = 0;
    previous = c;
    if (flag_letters >= 0 && !tag) {
      found.push_back("a flag's tags left open");
      flag_letters = -1;
    }
    if (tag) {
      if (flag_letters >= 0 && flag_letter && ++flag_letters <= 7) continue;
      if (flag_letters > 0 && c == 0xE007F) {
        flag_letters = -1;
        continue;
      }
      found.push_back(hex);
      flag_letters = -1;
    } else if (ill_formed) {
      found.push_back("ill-formed byte");
    } else if (c == '\n') {
      if (open) found.push_back("a line break inside an isolate");
    } else if (c == 0x2068) {
      if (open++) found.push_back("an isolate inside an isolate");
    } else if (c == 0x2069) {
      if (open-- == 0) found.push_back("an isolate closed that was not open");
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x00AD || c == 0x061C ||
               c == 0x200B || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
               c == 0xFEFF) {
      found.push_back(hex);
    }
  }
  if (open) found.push_back("an isolate left open");
  if (flag_letters >= 0) found.push_back("a flag's tags left open");
  return found;
}

}  // namespace question_lines
