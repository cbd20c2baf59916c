/*
 * Looks up texts with core::src_lan_message in a fresh program folder and checks which table
 * answers, how values fill the placeholders and what is recorded in languages/newStrings.ini. A
 * test usually calls start(), which puts the language file and settings.ini in place before
 * src_lan_init reads them, and then asks by section and key. The chosen language answers first,
 * then the English table, then the words "missing text". A lookup that falls back to English can
 * write to disk and leaves a mark in the core state, so the order of lookups inside a test
 * matters.
 */
#include "core/texts/texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "core/texts/languages.h"
#include "core/utils/core_test_env.h"
#include "core/utils/ini_struct.h"
#include "runtime/files/ini.h"
#include "support/paths.h"

namespace {

std::string fixture(std::string_view name) {
  return files_test::read_bytes(std::string(test_support::fixture_dir()) + "/languages/" + std::string(name));
}

class TextLookup : public ::testing::Test {
 protected:
  // Starts the texts with languages/<code>.ini from the fixtures ("en" for
  // the built-in table).
  void start(std::string_view code) {
    if (code != "en") env_.write("languages/" + std::string(code) + ".ini", fixture(std::string(code) + ".ini"));
    env_.write("settings.ini", "[settings]\r\nlanguage=\"" + std::string(code) + "\"\r\n");
    // Comes last: src_lan_init is handed no language code, so the choice reaches it only through
    // the files written above.
    core::src_lan_init(env_.runtime, env_.core);
  }
  std::string new_strings() const { return env_.read("languages/newStrings.ini"); }
  bool new_strings_exist() const { return env_.exists("languages/newStrings.ini"); }

  // GoogleTest builds a new fixture object for each test, so neither files nor the memory of
  // recorded texts carry over from one test to the next.
  core_test::CoreTestEnv env_;
};

TEST_F(TextLookup, TextsWithoutValuesComeBackAsStored) {
  start("en");
  EXPECT_EQ(core::src_lan_message(env_.core, "DeckEditor", "buttonID"), "Button ID: {buttonID}");
  const std::string json = core::src_lan_message(env_.core, "InitVariables", "jsonExample");
  // The stored text has a real line feed after "{" and real backslashes before the quotes; the
  // lookup hands both back unprocessed.
  EXPECT_NE(json.find("{\n\\\"variable\\\":1234,"), std::string::npos);
  // An empty English text is still a found text: the result is "", not "missing text", and the
  // value has no placeholder to go to.
  EXPECT_EQ(core::src_lan_message(env_.core, "VersionCheck", "target", "ignored"), "");
  // The text has no braces, so both values are dropped.
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "deckSaved", 1, 2), "Deck has been saved.");
  // Any arithmetic type or text passes as a value.
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "version", std::size_t{12}), "Version 12");
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "version", std::string("1.0")), "Version 1.0");
}

TEST_F(TextLookup, FillsPlaceholdersByPosition) {
  start("en");
  // Values go in by position; the names inside the braces play no part. A placeholder without a
  // value stays as it is, and an undefined value ends the filling: with 1, undefined, 3 the 3 is
  // not used for {buffer}. Reals with a fraction show two decimals, so 2.5 gives "2.50" and 0.333
  // gives "0.33", while 3 stays "3" and true becomes "1".
  const struct {
    const char* section;
    const char* key;
    std::vector<rt::Value> values;
    const char* expected;
  } cases[] = {
      {"generalAlerts", "requestsPending", {rt::Value(3)}, "3 HTTP request(s) pending\nVersion {DRUVOVersion}"},
      {"generalAlerts", "version", {rt::Value("1.2"), rt::Value("extra")}, "Version 1.2"},
      {"generalAlerts", "ArraysObjectsBuffer", {rt::Value(1), rt::Value(), rt::Value(3)},
       "Arrays: 1    Objects: {objects}    Buffer: {buffer}"},
      {"CommandsAlerts", "setVariableError", {rt::Value("A"), rt::Value("B"), rt::Value("Set"), rt::Value(4)},
       "Trying to set a variable from a button [A] that is not persistent or does not exist in button B, "
       "command Set (#4)"},
      // A value with braces of its own is filled by the next value.
      {"generalAlerts", "requestsPending", {rt::Value("{x}"), rt::Value("v")},
       "v HTTP request(s) pending\nVersion {DRUVOVersion}"},
      {"generalAlerts", "version", {rt::Value(2.5)}, "Version 2.50"},
      {"generalAlerts", "version", {rt::Value(true)}, "Version 1"},
      {"generalAlerts", "version", {rt::Value::int64(-7)}, "Version -7"},
      {"generalAlerts", "version", {rt::Value(std::numeric_limits<double>::infinity())}, "Version inf"},
      {"generalAlerts", "version", {rt::Value(std::nan(""))}, "Version NaN"},
      {"generalAlerts", "version", {rt::Value(0.333)}, "Version 0.33"},
  };
  // Many rows share the key "version", so the expected text in the failure message is what tells
  // them apart.
  for (const auto& c : cases) EXPECT_EQ(core::src_lan_message(env_.core, c.section, c.key, c.values), c.expected) << c.key;
}

// Each value removes the stretch from the first "{" to the first "}" and goes in where the "{"
// stood. These cases fix what happens when that stretch is reversed, open or already used up.
TEST_F(TextLookup, PlaceholderQuirksFollowTheFirstBraces) {
  auto fill = [](std::string text, std::vector<rt::Value> values) {
    return core::fill_placeholders(std::move(text), values);
  };
  EXPECT_EQ(fill("a}{", {rt::Value("x")}), "a}x{");  // "}" before "{" deletes nothing
  EXPECT_EQ(fill("ab{", {rt::Value("x")}), "abx{");  // never closed
  // The text holds two "{", so both values are used: the first replaces all of "{{a}" and leaves
  // "1", the second goes in front and gives "21". A text with a single "{" takes one value only,
  // as the "extra" row above shows.
  EXPECT_EQ(fill("{{a}", {rt::Value("1"), rt::Value("2")}), "21");  // no "{" left: to the start
  EXPECT_EQ(fill("plain", {rt::Value("x")}), "plain");
}

TEST_F(TextLookup, UnknownTextsGiveMissingTextAndWriteNothing) {
  start("de");
  // The value passed along does not alter the answer, and there is no English text that could be
  // recorded.
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "noSuchKey", "value"), "missing text");
  EXPECT_EQ(core::src_lan_message(env_.core, "YouTube", "name"), "missing text");  // the section is Youtube
  EXPECT_FALSE(new_strings_exist());
}

// start() is not called here on purpose: a message needed before the language is loaded must still
// have words, and must not create the file of missing texts.
TEST_F(TextLookup, BeforeStartUpTheEnglishTextsAnswer) {
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "version", "7"), "Version 7");
  EXPECT_FALSE(new_strings_exist());
}

TEST_F(TextLookup, TheChosenLanguageComesFirstAndEmptyTextsAreTexts) {
  start("de");
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "deckSaved"), "Deck wurde gespeichert.");
  // \xC3\xA4 is "ä" in UTF-8; the escape ends by itself because "u" is no hex digit.
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "alreadyRunning"), "DRUVO l\xC3\xA4uft noch.\nTrotzdem starten?");
  // Since values are filled by position, a translation has to name its placeholders in the same
  // order as the English text.
  EXPECT_EQ(core::src_lan_message(env_.core, "CommandsAlerts", "setVariableError", "A", "B", "Set", 4),
            "Variable aus Knopf [A] in Knopf B, Befehl Set (#4)");
  // An empty translation counts as present, so it neither falls back to English nor gets recorded.
  EXPECT_EQ(core::src_lan_message(env_.core, "VersionCheck", "current"), "");
  EXPECT_FALSE(new_strings_exist());
}

TEST_F(TextLookup, AFallbackIsFilledAndRecordedUnfilledOnce) {
  start("de");
  EXPECT_EQ(core::src_lan_message(env_.core, "DeckEditor", "buttonID", "b7"), "Button ID: b7");
  // The record keeps {buttonID} instead of "b7", so a translator gets the pattern and not one
  // filled example.
  EXPECT_EQ(new_strings(), "[DeckEditor]\r\nbuttonID=\"Button ID: {buttonID}\"\r\n");
  // Labels are looked up every frame: later lookups touch no file.
  std::filesystem::remove(env_.path("languages/newStrings.ini"));
  // With the file removed, a single further write would bring it back; the memory in
  // recorded_missing_texts is what prevents that.
  for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(core::src_lan_message(env_.core, "DeckEditor", "buttonID", "b7"), "Button ID: b7");
  EXPECT_FALSE(new_strings_exist());
  EXPECT_EQ(env_.core.recorded_missing_texts.size(), 1u);
}

TEST_F(TextLookup, RecordedTextsStayOneLinePerEntryAndAddToTheFile) {
  start("de");
  // Written after start() and before the first fallback, so the recording meets a file that
  // already has content.
  env_.write("languages/newStrings.ini", "[older]\r\nkept=\"from another language\"\r\n");
  core::src_lan_message(env_.core, "generalAlerts", "crashedThreeTimes");
  core::src_lan_message(env_.core, "VersionCheck", "newVersionStartUp");
  core::src_lan_message(env_.core, "generalAlerts", "crashedButtonError");
  // The third text looked up joins the existing [generalAlerts] section ahead of [VersionCheck].
  // Line feeds are written as the two characters \n, because a real one would split the entry and
  // make the file unreadable for ini_to_struct.
  EXPECT_EQ(new_strings(),
            "[older]\r\nkept=\"from another language\"\r\n"
            "[generalAlerts]\r\n"
            "crashedThreeTimes=\"DRUVO has crashed 3 times in quick succession.\\nAutomatic reopening has been suppressed.\"\r\n"
            "crashedButtonError=\"DRUVO crashed. Do you wish to copy the full error to your clipboard? \\nIf you press no, "
            "you can still retrieve your latest error log from error_log.txt file in your DRUVO folder.\"\r\n"
            "[VersionCheck]\r\n"
            "newVersionStartUp=\"New Version Available!\\n\\nPress Yes to go to Download screen or No to get reminded later\"\r\n");
  // Reading the file back proves that the written \n turns into a line feed again.
  rt::Value back = core::ini_to_struct(env_.runtime.files(), env_.path("languages/newStrings.ini"));
  ASSERT_TRUE(back.is_struct());
  EXPECT_EQ(back.struct_ref()->get("generalAlerts").struct_ref()->get("crashedThreeTimes").string(),
            "DRUVO has crashed 3 times in quick succession.\nAutomatic reopening has been suppressed.");
}

TEST_F(TextLookup, RecordingLeavesTheCallersOpenIniFileAlone) {
  start("de");
  rt::IniStore& ini = env_.runtime.ini();
  ASSERT_TRUE(ini.ini_open(env_.path("settings.ini")));
  ini.ini_write_string("settings", "already_running", "1");
  // This text is not in the German file, so the lookup records it in newStrings.ini while
  // settings.ini is still open with a change in it.
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "multipleRunning"), "Multiple instances of DRUVO are running.");
  ASSERT_TRUE(ini.ini_is_open());
  EXPECT_EQ(ini.ini_read_string("settings", "already_running", ""), "1");
  ini.ini_close();
  EXPECT_NE(env_.read("settings.ini").find("already_running=\"1\""), std::string::npos);
  EXPECT_NE(new_strings().find("multipleRunning="), std::string::npos);
}

TEST_F(TextLookup, ALanguageWhoseCodeIsDefaultRecordsNothing) {
  start("zz");
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "deckSaved"), "Entwurf gespeichert.");
  // zz.ini has deckSaved but not buttonID, so English answers here just as it does for German, yet
  // no file appears.
  EXPECT_EQ(core::src_lan_message(env_.core, "DeckEditor", "buttonID", 3), "Button ID: 3");
  EXPECT_FALSE(new_strings_exist());
}

TEST_F(TextLookup, WithTheBuiltInTableNothingIsEverRecorded) {
  start("en");
  // Both names refer to the same table, so no text can be absent from the chosen language and
  // present in the default, which is the case that leads to a record.
  EXPECT_EQ(env_.core.kv_lan.struct_ref(), env_.core.kv_lan_default.struct_ref());
  EXPECT_EQ(core::src_lan_message(env_.core, "Triggers", "key"), "Key");
  EXPECT_FALSE(new_strings_exist());
}

}  // namespace
