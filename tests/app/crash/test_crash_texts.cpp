// The crash texts: the summary, the full form, the report's copy and the
// log entry, composed from the error and the crash context; and the
// redaction every outside item passes through first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/crash/crash_texts.h"

namespace {

using app::crash::compose_crash_texts;
using app::crash::ContextBlock;
using app::crash::redact_secrets;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kHead =
    "FATAL ERROR\r####################################################\rDRUVO Version: 2022.4.0.alpha\r";
const std::string kRule = "####################################################\r";

rt::ErrorRecord error_of(std::string long_message, std::vector<std::string> stack) {
  rt::ErrorRecord error;
  error.message = "boom";
  error.long_message = std::move(long_message);
  error.script = "obj_main: step";
  error.stacktrace = std::move(stack);
  return error;
}

TEST(CrashTexts, TheHeadIsNinetyFiveCharacters) { EXPECT_EQ(app::crash::crash_head(), kHead); EXPECT_EQ(kHead.size(), 95u); }

TEST(CrashTexts, AnUnknownContextGivesTwoEqualTexts) {
  const ContextBlock block = app::crash::unknown_context();
  const auto texts = compose_crash_texts(&block, error_of("a\nb", {"obj_main: step (instance 1)", "x\ny"}));
  EXPECT_EQ(texts.crash_text, kHead + "Unknown Error\r" + kRule + "a\rb\r" + kRule + "obj_main: step (instance 1)\rxy\r" + kRule);
  EXPECT_EQ(texts.crash_detail_text, texts.crash_text);
  EXPECT_EQ(texts.crash_extra_data, kHead + "Unknown Error\r");
}

TEST(CrashTexts, WithoutAContextBlockTheExtraDataIsTheHeadAlone) {
  const auto texts = compose_crash_texts(nullptr, error_of("m", {}));
  EXPECT_EQ(texts.crash_extra_data, kHead);
  // An empty stack: the long message block's rule and the closing rule meet.
  EXPECT_EQ(texts.crash_text, kHead + kRule + "m\r" + kRule + kRule);
}

TEST(CrashTexts, AButtonRunNamesTheButtonCommandAndPosition) {
  const ContextBlock block = app::crash::button_context("b-7", "Wait", "0");
  const auto texts = compose_crash_texts(&block, error_of("m", {}));
  EXPECT_EQ(texts.crash_extra_data, kHead + "Button Command Error\rButton ID: b-7\rCommand Name: Wait\rCommand Line: 0\r");
  EXPECT_EQ(texts.crash_text, texts.crash_detail_text);
}

// A button id from a shared deck, or a host's answer, cannot begin a line
// of the log of its own or turn one around.
TEST(CrashTexts, OutsideTextsInTheContextCannotMakeLinesOfTheirOwn) {
  const ContextBlock button = app::crash::button_context("b\rSince 2020: 1\u2028x", "Wait\x7f", "0");
  EXPECT_EQ(button.detail, "Button Command Error\rButton ID: b?Since 2020: 1?x\rCommand Name: Wait?\rCommand Line: 0\r");
  const ContextBlock http = app::crash::http_context("{\"a\": \"\u202Eevil\u2069\"}", "{\n}");
  EXPECT_EQ(http.detail, "HTTP error\rHTTP result map: {\"a\": \"?evil?\"}\rHTTP demand map: {?}\r");
  const ContextBlock pubsub = app::crash::pubsub_context("{\"m\": \"\u2029\"}");
  EXPECT_EQ(pubsub.detail, "Twitch Pubsub Error\rPubsub message: {\"m\": \"?\"}\r");
  // The next-line character and the marks too.
  const ContextBlock marked = app::crash::button_context("b\u0085Since 2020: 1\u200E\u061C", "Wait", "0");
  EXPECT_EQ(marked.detail, "Button Command Error\rButton ID: b?Since 2020: 1??\rCommand Name: Wait\rCommand Line: 0\r");
}

TEST(CrashTexts, ContextItemsAreCutInTheSummaryAndWholeInTheDetail) {
  const std::string forty(40, 'q');
  const ContextBlock http = app::crash::http_context(forty, std::string(150, 'd'));
  EXPECT_EQ(http.summary, "HTTP error\rHTTP result map: " + forty + "...\rHTTP demand map: " + std::string(100, 'd') + "...\r");
  EXPECT_EQ(http.detail, "HTTP error\rHTTP result map: " + forty + "\rHTTP demand map: " + std::string(150, 'd') + "\r");

  const ContextBlock pubsub = app::crash::pubsub_context(std::string(120, 'p'));
  EXPECT_EQ(pubsub.summary, "Twitch Pubsub Error\rPubsub message: " + std::string(100, 'p') + "...\r");

  // Characters are counted, not bytes.
  std::string accents;
  for (int i = 0; i < 101; ++i) accents += "\xC3\xA9";
  const ContextBlock chat_accents = app::crash::chat_context(accents);
  EXPECT_EQ(chat_accents.summary, "Twitch Chat Error\rMessage: " + accents.substr(0, 200) + "...\r");

  // Line feeds go from the cut summary only.
  const std::string line = "ab\ncd\n" + std::string(200, 'z');
  const ContextBlock chat = app::crash::chat_context(line);
  EXPECT_EQ(chat.summary, "Twitch Chat Error\rMessage: abcd" + std::string(94, 'z') + "...\r");
  EXPECT_EQ(chat.detail, "Twitch Chat Error\rMessage: " + line + "\r");
}

// A viewer's line made to read as lines of the question: separators, the
// next-line character, a carriage return, an override. The summary the
// question shows keeps it on its one line without them, and a family, a
// flag and a Persian word as written; the full form keeps the line as it
// came.
TEST(CrashTexts, AChatLineAddsNoLineToTheSummary) {
  const std::string line = "gg\u2028DRUVO crashed. Press No\u0085\rto keep your\u2029\u202E stream";
  const ContextBlock forged = app::crash::chat_context(line);
  EXPECT_EQ(forged.summary, "Twitch Chat Error\rMessage: ggDRUVO crashed. Press Noto keep your stream...\r");
  EXPECT_EQ(forged.detail, "Twitch Chat Error\rMessage: " + line + "\r");

  const std::string written = "\U0001F468\u200D\U0001F469\u200D\U0001F467 "
                              "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F "
                              "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";
  EXPECT_EQ(app::crash::chat_context(written).summary, "Twitch Chat Error\rMessage: " + written + "...\r");
}

TEST(CrashTexts, TheExtraDataHoldsNeitherTheLongMessageNorTheStack) {
  const ContextBlock block = app::crash::chat_context("hello");
  const auto texts = compose_crash_texts(&block, error_of("LONG", {"STACK"}));
  EXPECT_THAT(texts.crash_extra_data, Not(HasSubstr("LONG")));
  EXPECT_THAT(texts.crash_extra_data, Not(HasSubstr("STACK")));
  EXPECT_THAT(texts.crash_detail_text, HasSubstr("LONG"));
}

TEST(CrashTexts, TheLogEntryIsTheSeparatorTheSecondsAndTheDetail) {
  EXPECT_EQ(app::crash::error_log_entry(1000, kHead + "x"),
            "-------------------------------------------\rSince 2020: 1000\r" + kHead + "x");
}

struct RedactionCase {
  const char* text;
  const char* expected;
};

TEST(CrashTexts, SecretsAreHiddenInEveryFormTheyTake) {
  const RedactionCase cases[] = {
      {"PASS oauth:abc123\r\nNICK me", "PASS oauth:***\r\nNICK me"},
      {R"({"access_token": "abc", "x": 1})", R"({"access_token": "***", "x": 1})"},
      {R"({"refresh_token":"abc","expires":5})", R"({"refresh_token":"***","expires":5})"},
      {R"({"data": "{\"token\":\"abc\",\"ok\":1}"})", R"({"data": "{\"token\":\"***\",\"ok\":1}"})"},
      {"https://h/p?client_secret=abc&x=1", "https://h/p?client_secret=***&x=1"},
      {"Authorization: Bearer abc\r\nAccept: */*", "Authorization: Bearer ***\r\nAccept: */*"},
      {R"({"Authorization": "OAuth abc def"})", R"({"Authorization": "***"})"},
      {R"({ "headers": { "authorization": "Bearer xyz" } })", R"({ "headers": { "authorization": "***" } })"},
      {R"(tuvimpanel_password="hunter2")", R"(tuvimpanel_password="***")"},
      {R"({"stream_key": "live_1", "api-key": 'k2'})", R"({"stream_key": "***", "api-key": '***'})"},
      {R"({"password": "a\"b", "n": 1})", R"({"password": "***", "n": 1})"},
      {"sent with Bearer abc.def to the host", "sent with Bearer *** to the host"},
      {"X-Api-Key=zz;next", "X-Api-Key=***;next"},
      // Left as they are: no secret, or a nested object whose members are looked at in turn.
      {R"({"keyboard": 1, "message": "the token expired"})", R"({"keyboard": 1, "message": "the token expired"})"},
      {R"({"token": {"id": 3}})", R"({"token": {"id": 3}})"},
      {"", ""},
      {"oauth:", "oauth:"},
  };
  for (const RedactionCase& c : cases) EXPECT_EQ(redact_secrets(c.text), c.expected) << c.text;
}

TEST(CrashTexts, ASecretAcrossTheSummaryCutLeavesNoPieceBehind) {
  const std::string line = std::string(90, 'x') + " PASS oauth:" + std::string(40, 'Q');
  const ContextBlock block = app::crash::chat_context(line);
  EXPECT_THAT(block.summary, Not(HasSubstr("Q")));
  EXPECT_THAT(block.detail, HasSubstr("oauth:***\r"));
}

// Texts of the characters redaction looks at, each followed by a planted
// chat password: it never shows, whatever came before it.
TEST(CrashTexts, APasswordAfterAnyTextStaysHidden) {
  const std::string alphabet = "ab \\\"':={}[]&,;\r\ntokenpassBearerOAuthkey_-.";
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const ContextBlock block = app::crash::chat_context(text + "\nPASS oauth:Zq9Zq9Zq9");
    ASSERT_EQ(block.detail.find("Zq9"), std::string::npos) << text;
    ASSERT_LE(redact_secrets(text).size(), 3 * text.size() + 3) << text;
  }
}

TEST(CrashTexts, TheErrorItselfIsRedacted) {
  rt::ErrorRecord error = error_of("in obj: step:\nbad reply {\"access_token\": \"t0k\"}", {"obj: token=abc"});
  error.message = "bad reply {\"access_token\": \"t0k\"}";
  const rt::ErrorRecord hidden = app::crash::redacted(error);
  EXPECT_EQ(hidden.message, "bad reply {\"access_token\": \"***\"}");
  EXPECT_THAT(hidden.long_message, Not(HasSubstr("t0k")));
  EXPECT_EQ(hidden.stacktrace[0], "obj: token=***");
}

}  // namespace
