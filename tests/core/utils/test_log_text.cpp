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
      // Neighbours of those stay, as does any other text.
      {"\u2027\u202F\u2065\u206A", "\u2027\u202F\u2065\u206A"},
      {"Grüße 配信 🎮", "Grüße 配信 🎮"},
      {"cut \xE2\x80", "cut \xE2\x80"},
      {"not utf-8 \xFF\xFE", "not utf-8 \xFF\xFE"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(core::log_safe(c.text), c.safe) << c.text;
}

}  // namespace
