/*
 * Tests how the user's language is chosen, loaded, offered in a menu and compared with the
 * built-in English table. The tests write settings.ini and the files under languages/ into the
 * test environment, run one of the core functions and then read back the loaded table, the
 * settings or the log. The built-in table stands behind the loaded one: it supplies texts a file
 * lacks and takes over when no file can be used. LanguageChanges adds helpers for newLines.ini,
 * the list of differences between en.ini and that table.
 */
#include "core/texts/languages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/texts/language_changes.h"
#include "core/texts/texts.h"
#include "core/utils/core_test_env.h"
#include "core/utils/ini_struct.h"
#include "platform/environment.h"
#include "runtime/containers/lists.h"
#include "runtime/files/ini.h"
#include "support/paths.h"

namespace {

std::string fixture(std::string_view name) {
  return files_test::read_bytes(std::string(test_support::fixture_dir()) + "/languages/" + std::string(name));
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment {
 public:
  // The old values have to be read before the first variable is set. The environment belongs to
  // the whole process, so values left behind would reach later tests.
  LocaleEnvironment(const char* lc_all, const char* lc_messages, const char* lang) {
    for (const char* name : kNames) saved_.push_back(platform::env_get(name));
    platform::env_set("LC_ALL", lc_all);
    platform::env_set("LC_MESSAGES", lc_messages);
    platform::env_set("LANG", lang);
  }
  ~LocaleEnvironment() {
    // saved_ was filled in the order of kNames, so the same index pairs each name with its old
    // value.
    for (std::size_t i = 0; i < 3; ++i) platform::env_set(kNames[i], saved_[i]);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::string> saved_;
};

class Languages : public ::testing::Test {
 protected:
  // Copies a fixture under a name of the test's choosing, so one file can stand in for several
  // languages.
  void install(std::string_view fixture_name, std::string_view as) {
    env_.write("languages/" + std::string(as), fixture(fixture_name));
  }
  // Reads the setting from the file on disk, so it shows what was really stored and not just what
  // is in memory.
  std::string setting() {
    rt::Value settings = core::ini_to_struct(env_.runtime.files(), env_.path("settings.ini"));
    return settings.struct_ref()->get("settings").struct_ref()->get("language").string();
  }
  std::string chosen_code() const {
    return env_.core.kv_lan.struct_ref()->get("language").struct_ref()->get("code").to_text();
  }
  // The list that src_lan_dropDown returns is the caller's to free, so its values are copied out
  // before it is destroyed. They come in pairs, the name and then the code.
  std::vector<rt::Value> menu(std::string_view current) {
    rt::Value list = core::src_lan_dropDown(env_.runtime, env_.core, current);
    std::vector<rt::Value> out;
    for (std::size_t i = 0; i < env_.runtime.lists().size(list.handle()); ++i)
      out.push_back(env_.runtime.lists().get(list.handle(), static_cast<std::ptrdiff_t>(i)));
    env_.runtime.lists().destroy(list.handle());
    return out;
  }
  std::vector<std::string> menu_texts(std::string_view current) {
    std::vector<std::string> out;
    // A name may be undefined, which gets a marker of its own here to keep it apart from an empty
    // name.
    for (const rt::Value& v : menu(current)) out.push_back(v.is_undefined() ? "<undefined>" : v.string());
    return out;
  }

  core_test::CoreTestEnv env_;
};

TEST_F(Languages, FirstStartTakesTheSystemLanguage) {
  // No setting is written by this test, so the locale decides: de_DE.UTF-8 gives de, and init
  // stores that choice in settings.ini.
  LocaleEnvironment locale("", "", "de_DE.UTF-8");
  install("de.ini", "de.ini");
  core::src_lan_init(env_.runtime, env_.core);
  EXPECT_EQ(chosen_code(), "de");
  EXPECT_EQ(setting(), "de");
  EXPECT_EQ(env_.core.kv_lan_default.struct_ref()->size(), 36u);
}

TEST_F(Languages, AMissingLanguageFallsBackToTheEnglishFile) {
  // There is no fr.ini, so init loads en.ini and changes the setting to en. That file has just one
  // alert, so deckSaved comes from it and dataMissing from the built-in table.
  env_.write("settings.ini", "[settings]\r\nlanguage=\"fr\"\r\nframe_rate=\"60\"\r\n");
  env_.write("languages/en.ini", "[language]\r\ncode=\"en\"\r\n[generalAlerts]\r\ndeckSaved=\"Saved!\"\r\n");
  core::src_lan_init(env_.runtime, env_.core);
  EXPECT_EQ(setting(), "en");
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "deckSaved"), "Saved!");
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "dataMissing"), "Missing deck data.");
  EXPECT_NE(env_.read("settings.ini").find("frame_rate=\"60\""), std::string::npos) << "other settings stay";
}

TEST_F(Languages, EnglishWithoutAFileUsesTheBuiltInTableItself) {
  env_.write("settings.ini", "[settings]\r\nlanguage=\"en\"\r\n");
  core::src_lan_init(env_.runtime, env_.core);
  // Both values refer to the same struct here; no copy is made.
  EXPECT_EQ(env_.core.kv_lan.struct_ref(), env_.core.kv_lan_default.struct_ref());
  EXPECT_EQ(setting(), "en");
}

TEST_F(Languages, UnreadableOrUnusableChoicesCountAsAbsent) {
  install("xx.ini", "xx.ini");
  for (const char* code : {"xx", "../languages/xx", "", "C:\\xx"}) {
    // Written anew for each code, because the pass before has left en in the file.
    env_.write("settings.ini", std::string("[settings]\r\nlanguage=\"") + code + "\"\r\n");
    core::src_lan_init(env_.runtime, env_.core);
    EXPECT_EQ(env_.core.kv_lan.struct_ref(), env_.core.kv_lan_default.struct_ref()) << code;
    EXPECT_EQ(setting(), "en") << code;
  }
}

TEST_F(Languages, ALongerCodeLoadsWhenTheSettingNamesIt) {
  install("de.ini", "pt-br.ini");
  env_.write("settings.ini", "[settings]\r\nlanguage=\"pt-br\"\r\n");
  core::src_lan_init(env_.runtime, env_.core);
  // The setting names the file, not the code written inside it: the German fixture holds the code
  // de, and the setting still stays pt-br.
  EXPECT_EQ(setting(), "pt-br");
  EXPECT_EQ(core::src_lan_message(env_.core, "generalAlerts", "deckSaved"), "Deck wurde gespeichert.");
}

TEST_F(Languages, TheCallersOpenIniFileIsLeftAlone) {
  rt::IniStore& ini = env_.runtime.ini();
  // The store works on one open file at a time, so init must neither close this one nor put
  // another in its place.
  ASSERT_TRUE(ini.ini_open(env_.path("other.ini")));
  ini.ini_write_string("s", "k", "v");
  core::src_lan_init(env_.runtime, env_.core);
  ASSERT_TRUE(ini.ini_is_open());
  EXPECT_EQ(ini.ini_read_string("s", "k", ""), "v");
  ini.ini_close();
}

TEST(SystemLanguage, ComesFromTheLocaleVariablesInOrder) {
  // The first variable that is not empty decides, and its part before the underscore is taken in
  // lower case. With C in LC_ALL the result is empty although LANG names German, because later
  // variables are no longer asked.
  const struct {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* code;
  } cases[] = {
      {"fr_FR.UTF-8", "de_DE", "it_IT", "fr"}, {"", "pt_BR.UTF-8", "it_IT", "pt"}, {"", "", "ES", "es"},
      {"", "", "de_AT@euro", "de"},           {"", "", "fil_PH", "fil"},          {"", "", "C.UTF-8", ""},
      {"C", "", "de_DE", ""},                  {"", "", "POSIX", ""},              {"", "", "", ""},
  };
  for (const auto& c : cases) {
    LocaleEnvironment locale(c.lc_all, c.lc_messages, c.lang);
    EXPECT_EQ(core::system_language_code(), c.code) << c.lc_all << "/" << c.lc_messages << "/" << c.lang;
  }
}

TEST_F(Languages, TheMenuOffersTwoLetterFilesWithANameAndLogsTheRest) {
  // The same fixture goes in twice, so its name alone decides: de.ini is offered and pt-br.ini is
  // logged.
  install("de.ini", "de.ini");
  install("de.ini", "pt-br.ini");
  env_.write("languages/en.ini", "[language]\r\ndropdown=\"English file\"\r\n");
  env_.write("languages/newStrings.ini", "[x]\r\ny=\"z\"\r\n");
  // The messages are looked for on stderr, so the log is switched on before the capture begins.
  env_.core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  // The current language comes first. English keeps its built-in name even though en.ini gives
  // another one.
  EXPECT_EQ(menu_texts("de"), (std::vector<std::string>{"Deutsch", "de", "English", "en"}));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Incorrect file name: pt-br.ini"), std::string::npos);
  EXPECT_NE(logged.find("Incorrect file name: newStrings.ini"), std::string::npos);
}

TEST_F(Languages, CapitalCodesAreOfferedBesideTheBuiltInEnglish) {
  env_.write("languages/EN.ini", "[language]\r\ndropdown=\"Shouting\"\r\n");
  // Codes are compared with regard to case, so EN does not count as the built-in en and gets an
  // entry of its own.
  EXPECT_EQ(menu_texts("en"), (std::vector<std::string>{"English", "en", "Shouting", "EN"}));
}

TEST_F(Languages, ACurrentCodeNoFileOffersComesFirstWithoutAName) {
  env_.write("languages/fr.ini", "[language]\r\ncode=\"fr\"\r\n");  // no dropdown: not offered
  install("de.ini", "de.ini");
  // The current code stays in the menu even when no file offers it, so the first pair is always
  // the language in use.
  EXPECT_EQ(menu_texts("fr"), (std::vector<std::string>{"<undefined>", "fr", "English", "en", "Deutsch", "de"}));
}

TEST_F(Languages, WithoutLanguageFilesOnlyEnglishIsOffered) {
  env_.core.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(menu_texts("en"), (std::vector<std::string>{"English", "en"}));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("No language files found!"), std::string::npos);
  // menu() has destroyed the returned list, so a count above zero would mean that building the
  // menu left another one behind.
  EXPECT_EQ(env_.runtime.lists().count(), 0u);
}

class LanguageChanges : public Languages {
 protected:
  // src_lan_init normally fills this table. These tests do not call it, so the table to compare
  // with is set here.
  LanguageChanges() { env_.core.kv_lan_default = core::src_lan_default(); }
  // en.ini as the built-in table writes it.
  void write_english_file() {
    env_.write("languages/en.ini", "");
    core::struct_to_ini(env_.runtime.ini(), env_.core.kv_lan_default, env_.path("languages/en.ini"));
  }
  rt::Value new_lines() { return core::ini_to_struct(env_.runtime.files(), env_.path("languages/newLines.ini")); }
  static std::string entry(const rt::Value& table, std::string_view section, std::string_view key) {
    rt::Value s = table.struct_ref()->get(section);
    return s.is_struct() ? s.struct_ref()->get(key).to_text() : "<none>";
  }
  // Adds up the keys of all sections, so sections themselves do not count as entries.
  static std::size_t entries(const rt::Value& table) {
    std::size_t n = 0;
    for (const auto& [name, keys] : table.struct_ref()->members()) n += keys.struct_ref()->size();
    return n;
  }
};

TEST_F(LanguageChanges, AFileWrittenFromTheTableDiffersOnlyWhereACarriageReturnWas) {
  write_english_file();
  core::src_lang_changes(env_.runtime, env_.core);
  rt::Value lines = new_lines();
  ASSERT_TRUE(lines.is_struct());
  // A CR is written as \n and reads back as a line feed.
  EXPECT_EQ(entries(lines), 3u);
  EXPECT_NE(entry(lines, "generalAlerts", "crashedButtonError").find("(MODIFIED LINE)"), std::string::npos);
  EXPECT_NE(entry(lines, "generalAlerts", "crashedNotButtonError").find("(MODIFIED LINE)"), std::string::npos);
  // The \r\n of the table shows up as two line feeds, since the list is an INI file too and its
  // carriage return is changed in the same way.
  EXPECT_EQ(entry(lines, "VersionCheck", "newVersionStartUp"),
            "New Version Available!\n\nPress Yes to go to Download screen or No to get reminded later(MODIFIED LINE)");
}

TEST_F(LanguageChanges, ListsNewModifiedAndObsoleteEntries) {
  // Covers each outcome: two unchanged language entries, one alert that differs in a capital
  // letter, one unknown key and one unknown section.
  env_.write("languages/en.ini",
             "[language]\r\ndropdown=\"English\"\r\ncode=\"en\"\r\n"
             "[generalAlerts]\r\ndeckSaved=\"deck has been saved.\"\r\nretired=\"old\"\r\n"
             "[oldSection]\r\na=\"1\"\r\nb=\"2\"\r\n");
  core::src_lang_changes(env_.runtime, env_.core);
  core::src_lang_changes(env_.runtime, env_.core);  // a second run leaves one entry per key
  rt::Value lines = new_lines();
  ASSERT_TRUE(lines.is_struct());
  // The marker follows the built-in wording with its capital D, not the wording found in en.ini.
  EXPECT_EQ(entry(lines, "generalAlerts", "deckSaved"), "Deck has been saved.(MODIFIED LINE)");
  EXPECT_EQ(entry(lines, "generalAlerts", "dataWrong"), "Incorrect deck data detected.(NEW LINE)");
  EXPECT_EQ(entry(lines, "generalAlerts", "retired"), "KEY TO DELETE");
  // An unknown section is reported by a single delete entry in place of its keys, so a and b are
  // not listed.
  EXPECT_EQ(entry(lines, "oldSection", "delete"), "DELETE COMPLETE SECTION");
  EXPECT_EQ(entry(lines, "oldSection", "a"), "undefined");
  // Both language entries match the table, so the section does not appear at all.
  EXPECT_EQ(entry(lines, "language", "code"), "<none>");
  EXPECT_EQ(lines.struct_ref()->get("Bridge").struct_ref()->size(), 58u);  // a missing section: all new
  // Every built-in key but the two the file has unchanged, plus the two obsolete entries.
  EXPECT_EQ(entries(lines), core::english_texts().size() - 2u + 2u);
}

}  // namespace
