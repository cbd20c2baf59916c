#include "core/utils/log_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogSafe, TurnsWhatCouldBreakOrTurnALineIntoQuestionMarks) {
  const struct {
    std::string text;
    std::string safe;
  } cases[] = {
      {"Mallory\n- | Other 62 | FORGED", "Mallory?- | Other 62 | FORGED"},
      {"a\rb\tc\x1b[31md", "a?b?c?[31md"},
      {std::string("zero\0byte", 9), "zero?byte"},
      {"del\x7f", "del?"},
      {"line\u2028para\u2029", "line?para?"},
      {"\u202Aembed\u202B\u202C\u202D\u202Eright", "?embed????right"},
      {"\u2066isolate\u2067\u2068\u2069", "?isolate???"},
      // The next-line character, the marks, the zero-width space, the byte
      // order mark and a tag run that is no flag's.
      {"next\u0085line\u009B", "next?line?"},
      {"\u200Eltr\u200Frtl\u061Calm", "?ltr?rtl?alm"},
      {"zero\u200Bwidth\uFEFF", "zero?width?"},
      {"ok\U000E0068\U000E0069", "ok??"},
      // Neighbours of those stay, as does any other text: a family, a flag,
      // a Persian word with its non-joiner.
      {"\u2027\u202F\u2065", "\u2027\u202F\u2065"},
      {"Grüße 配信 🎮", "Grüße 配信 🎮"},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F"},
      {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"},
      // A byte that begins no UTF-8 character is U+FFFD.
      {"cut \xE2\x80", "cut \uFFFD\uFFFD"},
      {"not utf-8 \xFF\xFE", "not utf-8 \uFFFD\uFFFD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(core::log_safe(c.text), c.safe) << c.text;
}

}  // namespace
