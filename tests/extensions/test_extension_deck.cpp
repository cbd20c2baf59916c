// What an extension's deck brings, read before it is installed: its name,
// its buttons and what their commands reach, from a plain or a protected
// deck, and the question that says it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "extensions/extension_deck.h"
#include "extensions/extension_file.h"
#include "extensions/extension_texts.h"
#include "runtime/runtime.h"

namespace {

using extension_test::deck_record;
using extension_test::share_over;

// The core state carries the default texts, since the question test compares whole sentences word
// for word.
class ExtensionDeck : public ::testing::Test {
 protected:
  ExtensionDeck() { core.kv_lan_default = core::src_lan_default(); }
  // Makes a deck named "Tools" with one button for each command list, wraps it as an extension's
  // over_data and summarizes that. The button count a test expects is therefore the number of
  // lists it passes.
  extensions::DeckSummary summary(const std::vector<std::string>& command_lists, bool protect = false) {
    const std::string deck = deck_record("Tools", "20300101000000000000007", command_lists);
    return extensions::summarize_deck(runtime, share_over(runtime.buffers(), deck, "", protect));
  }
  rt::Runtime runtime;
  core::CoreState core;
};

TEST_F(ExtensionDeck, NamesWhatTheButtonsReach) {
  using model::Effect;
  // `buttons` holds one JSON command list per button, and `found` is the exact list of effects
  // expected, order included.
  struct Case {
    const char* what;
    std::vector<std::string> buttons;
    std::vector<Effect> found;
  };
  // Effects are merged over the buttons and come in a fixed order: 201 and 227 on two buttons give
  // one `WritesFiles`, and 169, 135, 140 give programs, files, HTTP rather than the order of the
  // commands. An empty list "[]" still counts as a button.
  const Case cases[] = {
      {"nothing of note", {R"([{"cmd": 20}, {"cmd": 15}])", "[]"}, {}},
      {"a chat message", {R"([{"cmd": 20}, {"cmd": 148}])", "[]"}, {Effect::UsesChat}},
      {"a program", {R"([{"cmd": 134}])"}, {Effect::RunsPrograms}},
      {"a saved text", {R"([{"cmd": 126}])"}, {Effect::WritesFiles}},
      {"a saved CSV and a deleted file", {R"([{"cmd": 201}])", R"([{"cmd": 227}])"}, {Effect::WritesFiles}},
      {"a saved buffer", {R"([{"cmd": 111}])"}, {Effect::WritesFiles}},
      {"an HTTP request", {R"([{"cmd": 169}])"}, {Effect::SendsHttp}},
      {"three kinds", {R"([{"cmd": 169}, {"cmd": 135}, {"cmd": 140}])"},
       {Effect::RunsPrograms, Effect::WritesFiles, Effect::SendsHttp}},
      // The executor takes the nearest whole number; a text runs as 0.
      {"a type written as a fraction", {R"([{"cmd": 135.000001}])"}, {Effect::RunsPrograms}},
      {"a type written as text", {R"([{"cmd": "135"}])"}, {Effect::TalksToExtensions}},
      {"a type the program does not know", {R"([{"cmd": 20}])", R"([{"cmd": 252}])"}, {Effect::Unknown}},
  };
  for (const Case& c : cases) {
    const extensions::DeckSummary s = summary(c.buttons);
    ASSERT_TRUE(s.present) << c.what;
    EXPECT_EQ(s.name, "Tools") << c.what;
    EXPECT_EQ(s.buttons, c.buttons.size()) << c.what;
    EXPECT_EQ(s.effects.found(), c.found) << c.what;
  }
}

TEST_F(ExtensionDeck, ReadsReleaseListsAndProtectedDecks) {
  std::string deck = deck_record("Hidden", "20300101000000000000008", {R"([{"cmd": 20}])"});
  // The 18 characters replaced are exactly the empty release list with its brackets. The press
  // list holds just command 20, which has no effect of its own, so `RunsPrograms` can come from
  // the release list alone. Were the text not found, `replace` would throw.
  deck.replace(deck.find(R"("release_list": [])"), 18, R"("release_list": [{"cmd": 135}])");
  const extensions::DeckSummary s = extensions::summarize_deck(runtime, share_over(runtime.buffers(), deck, "", true));
  ASSERT_TRUE(s.present);
  EXPECT_EQ(s.name, "Hidden");
  EXPECT_TRUE(s.effects.has(model::Effect::RunsPrograms));
}

TEST_F(ExtensionDeck, BringsNoDeckTheImporterWouldRefuse) {
  // From no text at all, through broken JSON and a `deck_data` of the wrong type, to valid JSON
  // that is no full deck and garbage marked as encrypted. Each must give an absent deck, not an
  // error.
  const char* overs[] = {"", "{broken", R"({"deck_data": 5})", R"({"deck_data": "not a deck"})",
                         R"({"deck_data": "{\"deck_name\": \"x\"}"})", R"({"deck_data": "[1]"})",
                         R"({"deck_data": "garbage", "encrypted": true})"};
  for (const char* over : overs) EXPECT_FALSE(extensions::summarize_deck(runtime, over).present) << over;
}

TEST_F(ExtensionDeck, TheQuestionNamesTheExtensionTheDeckAndWhatItReaches) {
  extensions::ExtensionFile file;
  file.name = "Chat {tools}";
  extensions::DeckSummary deck;
  EXPECT_EQ(extensions::install_question(core, file, deck),
            "Install extension \u2068Chat {tools}\u2069?\n\nIt adds no deck.");
  deck.present = true;
  // The run of line breaks becomes one space in the question, so a deck name cannot push the lines
  // that follow it out of sight.
  deck.name = "Alerts\n\n\n\n\n\n\n\n\nand more";
  deck.buttons = 1;
  // Command 15 has no effect worth telling, so the question says outright that nothing is reached.
  deck.effects.add(rt::Value(15));
  EXPECT_EQ(extensions::install_question(core, file, deck),
            "Install extension \u2068Chat {tools}\u2069?\n\n"
            "It adds the deck \u2068Alerts and more\u2069 with 1 button.\n"
            "Its buttons reach nothing outside the program and read no account's token or key.");
  // A name with braces takes no value meant for later.
  deck.name = "{x} {y}";
  deck.buttons = 12;
  // The effects add up in the same summary. Command 169 goes in first, yet its HTTP line comes
  // third, because the lines follow the order of the effects.
  for (const int cmd : {169, 135, 140, 136}) deck.effects.add(rt::Value(cmd));
  EXPECT_EQ(extensions::install_question(core, file, deck),
            "Install extension \u2068Chat {tools}\u2069?\n\nIt adds the deck \u2068{x} {y}\u2069 with 12 buttons.\n"
            "Its buttons reach outside the program:\n"
            "- run programs or shell commands (Command Line)\n"
            "- write, copy or delete files (File Copy)\n"
            "- send HTTP requests (HTTP request)\n"
            "- open any address, file or program with the desktop's default handler (Open URL)");
  // A name of 100 characters is cut to its first 64 with "..." after them, inside the marks that
  // set it apart.
  deck.name = std::string(100, 'd');
  EXPECT_THAT(extensions::install_question(core, file, deck),
              ::testing::HasSubstr("It adds the deck \u2068" + std::string(64, 'd') + "...\u2069 with 12 buttons."));
}

}  // namespace
