// Extensions in the running program, installed as the user installs them:
// an extension file chosen in the main menu's file dialog. The question
// before anything of it is written or run, the names and sections it may
// hold, an uninstall of a hand-edited page, a Bridge update's report and
// start-up's word on a listed extension without its kept copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/button_effect_cases.h"
#include "app/obj_main.h"
#include "app/question_lines.h"
#include "core/hashing/scramble.h"
#include "core/version.h"
#include "extensions/bridge_page.h"
#include "extensions/extension_file.h"
#include "extensions/extension_texts.h"
#include "integrations/updates/update_state.h"
#include "integrations/updates/updater.h"
#include "peers/update_host_peer.h"
#include "platform/environment.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/files/files.h"
#include "support/obs_program.h"
#include "support/paths.h"
#include "support/program_harness.h"
#include "ui/windows/main_window/menu_actions.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
namespace menu_code = ui::main_window::menu_code;

constexpr const char* kExtensionsPage = "bridge/bridge.html";

std::string extension_fixture(const std::string& name) {
  return std::string(test_support::fixture_dir()) + "/extensions/" + name;
}

class ExtensionsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.write_file(kExtensionsPage, extension_test::kPage);
    ASSERT_TRUE(harness.start());
  }
  void pick(int code, const std::string& text = "") {
    harness.subsystems().context.show_menu_option = double(code);
    harness.subsystems().context.show_menu_text = text;
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  }
  // Chooses the file in the main menu's install and answers the question
  // before the install (when it comes) with `agree`.
  void install_from_menu(const std::string& path, bool agree = true) {
    harness.dialogs().push_answer({true, path});
    harness.dialogs().push_answer({agree, agree ? "1" : ""});
    pick(menu_code::kInstallExtension);
  }
  std::string page() { return harness.read_file(kExtensionsPage); }
  std::vector<std::string> extension_triggers_fired() {
    std::vector<std::string> fired;
    for (const auto& trigger : harness.triggers().fired())
      if (trigger.type == static_cast<int>(model::TriggerType::Extension)) fired.push_back(trigger.event_json);
    return fired;
  }
  std::size_t decks() { return harness.runtime().lists().size(harness.subsystems().decks.main_json); }

  test_support::ProgramHarness harness;
};

// An extension's deck runs a command line when its trigger fires and every
// second: the user is told so before any of it is written, and "No" leaves
// everything as it was, and nothing runs, then or later.
TEST_F(ExtensionsProgram, AnExtensionIsInstalledOnlyAfterTheUserSawWhatItsButtonsDo) {
  const std::string stored_decks = harness.read_file("json/decks_data.json");
  const std::size_t decks_before = decks();
  const std::size_t asked = harness.dialogs().asked().size();
  install_from_menu(extension_fixture("helpers.dvx"), false);

  const auto& dialogs = harness.dialogs().asked();
  ASSERT_EQ(dialogs.size(), asked + 2) << "the file, then the question, and nothing after it";
  EXPECT_EQ(dialogs.back().kind, rt::DialogKind::Question);
  EXPECT_EQ(dialogs.back().text,
            "Install extension \u2068helpers\u2069?\n\nIt adds the deck \u2068Helpers\u2069 with 3 buttons.\n"
            "Its buttons reach outside the program:\n- run programs or shell commands (Command Line)\n"
            "- write, copy or delete files (File: Save Text)");
  harness.step_frames(3);
  harness.advance_ms(2500);
  harness.step_frames(3);
  EXPECT_EQ(page(), extension_test::kPage);
  EXPECT_EQ(harness.read_file("json/decks_data.json"), stored_decks);
  EXPECT_EQ(decks(), decks_before);
  EXPECT_FALSE(harness.file_exists("bridge/extensions/installed/helpers.dvx"));
  EXPECT_TRUE(extension_triggers_fired().empty());
  EXPECT_TRUE(harness.triggers().started().empty());
  EXPECT_FALSE(harness.file_exists("ran-by-hello"));
  EXPECT_FALSE(harness.file_exists("ran-by-timer"));
  EXPECT_THAT(harness.alerts(), Not(Contains(HasSubstr("Installed successfully"))));

  // Yes: the extension is in, with its deck, and its trigger fires.
  install_from_menu(extension_fixture("helpers.dvx"), true);
  EXPECT_THAT(page(), HasSubstr("\n<!--helpers external-->\n"));
  EXPECT_TRUE(harness.file_exists("bridge/extensions/installed/helpers.dvx"));
  EXPECT_EQ(decks(), decks_before + 1);
  const auto fired = extension_triggers_fired();
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_THAT(fired[0], HasSubstr(R"("trigger": "hello")"));
}

// The question before an extension's deck is installed names whatever its
// buttons reach outside the program; "No" leaves the decks as they were.
TEST_F(ExtensionsProgram, TheInstallQuestionNamesWhatEachKindOfCommandReaches) {
  const std::size_t decks_before = decks();
  auto question_for = [&](const std::string& commands) {
    extension_test::Sections s;
    s.name = "Free Alerts";
    s.over = extension_test::share_over(harness.runtime().buffers(),
                                        extension_test::deck_record("Alerts", "20300101000000000000009", {commands}), "");
    harness.write_file("incoming/extension.dvx", extension_test::extension_text(s));
    const std::size_t asked_before = harness.dialogs().asked().size();
    install_from_menu(harness.path("incoming/extension.dvx"), false);
    EXPECT_EQ(harness.dialogs().asked().size(), asked_before + 2) << commands;
    return harness.dialogs().asked().back().text;
  };
  const std::string asked_first =
      "Install extension \u2068Free Alerts\u2069?\n\nIt adds the deck \u2068Alerts\u2069 with 1 button.\n";
  for (const button_effect_cases::EffectCase& c : button_effect_cases::kCases) {
    EXPECT_EQ(question_for(std::string("[") + button_effect_cases::kHarmless + "," + c.command + "]"),
              asked_first + "Its buttons reach outside the program:\n" + c.line)
        << c.command;
  }
  EXPECT_EQ(question_for(std::string("[") + button_effect_cases::kHarmless + "]"),
            asked_first + "Its buttons reach nothing outside the program and read no account's token or key.");
  EXPECT_EQ(decks(), decks_before);
  EXPECT_EQ(page(), extension_test::kPage);
}

// A deck's name made to turn the question's words around (U+202E) or to
// end its lines, in an extension whose own name holds a control as well:
// each is shown in an isolate of its own on its own line, and the question
// names every class the deck's buttons reach. So does the question before
// it is installed again.
TEST_F(ExtensionsProgram, NamesNeverRewriteTheInstallQuestions) {
  std::vector<std::string> lists;
  std::string lines;
  for (const button_effect_cases::EffectCase& c : button_effect_cases::kCases) {
    lists.push_back(std::string("[") + c.command + "]");
    lines += std::string("\n") + c.line;
  }
  extension_test::Sections s;
  s.name = "Free\u202E Alerts";
  s.over = extension_test::share_over(
      harness.runtime().buffers(),
      extension_test::deck_record("\u202E\u2066Alerts\u2028\u2028Its buttons reach nothing outside the program.\u0085",
                                  "20300101000000000000009", lists),
      "");
  harness.write_file("incoming/extension.dvx", extension_test::extension_text(s));
  install_from_menu(harness.path("incoming/extension.dvx"), false);
  const std::string question = harness.dialogs().asked().back().text;
  EXPECT_EQ(question_lines::faults(question), std::vector<std::string>{}) << question;
  EXPECT_EQ(question, "Install extension \u2068Free Alerts\u2069?\n\n"
                      "It adds the deck \u2068Alerts Its buttons reach nothing outside the program.\u2069 with " +
                          std::to_string(lists.size()) + " buttons.\nIts buttons reach outside the program:" + lines);

  install_from_menu(harness.path("incoming/extension.dvx"), true);
  ASSERT_THAT(harness.alerts(), Contains(HasSubstr("Installed successfully.")));
  harness.dialogs().push_answer({true, harness.path("incoming/extension.dvx")});
  harness.dialogs().push_answer({false, ""});
  pick(menu_code::kInstallExtension);
  const std::string again = harness.dialogs().asked().back().text;
  EXPECT_EQ(question_lines::faults(again), std::vector<std::string>{}) << again;
  EXPECT_EQ(again, "Extension \u2068Free Alerts\u2069 is already installed.\nReinstall it?");
}

// Names are refused only for what would take the kept copy elsewhere or
// break the page; the rest install, list and uninstall like any other.
TEST_F(ExtensionsProgram, NamesThatLeaveNeitherTheFolderNorThePageInstallAndUninstall) {
  // The split keeps the hex escape from taking the "e"; the parentheses tell the compiler it is meant.
  // The toast shows each on its one line: a tab there is a space.
  const struct {
    std::string name, shown;
  } accepted[] = {{"Loading...", "Loading..."},
                  {"tab\there", "tab here"},
                  {"x*y", "x*y"},
                  {("Gr\xC3\xBC\xC3\x9F" "e"), ("Gr\xC3\xBC\xC3\x9F" "e")},
                  {"a command] b", "a command] b"}};
  for (const auto& [name, shown] : accepted) {
    extension_test::Sections s;
    s.name = name;
    harness.write_file("incoming/extension.dvx", extension_test::extension_text(s));
    const std::string before = page();
    install_from_menu(harness.path("incoming/extension.dvx"));
    ASSERT_THAT(harness.alerts(), Contains("Extension " + shown + " Installed successfully.")) << name;
    EXPECT_EQ(harness.read_file("bridge/extensions/installed/" + name + ".dvx"), extension_test::extension_text(s));
    pick(menu_code::kUninstallExtension, name);
    EXPECT_EQ(page(), before) << name;
    EXPECT_TRUE(harness.file_exists("bridge/extensions/not_installed/" + name + ".dvx")) << name;
  }

  const char* refused[] = {".", "..", "x<!--Victim", "x*/y", "a/b"};
  for (const std::string name : refused) {
    extension_test::Sections s;
    s.name = name;
    harness.write_file("incoming/extension.dvx", extension_test::extension_text(s));
    harness.dialogs().push_answer({true, harness.path("incoming/extension.dvx")});
    pick(menu_code::kInstallExtension);
    EXPECT_THAT(harness.dialogs().asked().back().text,
                ::testing::StartsWith("Failed to install the selected extension.\nThe extension name \u2068" + name +
                                      "\u2069 cannot be used"))
        << name;
    EXPECT_EQ(page(), extension_test::kPage) << name;
  }
}

// "V command] x" holds "//[V command]" at the start of its own command
// header: uninstalling V must find V's lines, not a part of the other's.
TEST_F(ExtensionsProgram, AnExtensionWhoseFencesHoldAnothersLeavesItUninstallable) {
  extension_test::Sections victim, other;
  victim.name = "V";
  other.name = "V command] x";
  harness.write_file("incoming/victim.dvx", extension_test::extension_text(victim));
  harness.write_file("incoming/other.dvx", extension_test::extension_text(other));
  install_from_menu(harness.path("incoming/other.dvx"));
  const std::string other_only = page();
  harness.runtime().files().file_delete(kExtensionsPage);
  harness.write_file(kExtensionsPage, extension_test::kPage);
  install_from_menu(harness.path("incoming/victim.dvx"));
  install_from_menu(harness.path("incoming/other.dvx"));
  ASSERT_THAT(page(), HasSubstr("//[V command] x command]\n"));

  pick(menu_code::kUninstallExtension, "V");
  EXPECT_EQ(page(), other_only);
  EXPECT_EQ(harness.alerts().back(),
            "Extension V was uninstalled successfully.\nRemember to manually delete any deck that was created when you "
            "installed the extension.");
}

// Script that closes its own element, or a pane that closes the pane, would
// leave the rest of the page read as something else: refused, the page as
// it was. (What such a page does in a browser: BridgeBrowserProgram.)
TEST_F(ExtensionsProgram, SectionsThatCloseTheirElementAreRefused) {
  const struct {
    const char* file;
    const char* told;
  } cases[] = {
      {"closer.dvx", "The extension's [insert_script] section holds the text \"</script\", which would break the Bridge."},
      {"pane_closer.dvx", "The extension's [insert_external] section holds the text \"</div\", which would break the Bridge."},
  };
  for (const auto& c : cases) {
    harness.dialogs().push_answer({true, extension_fixture(c.file)});
    pick(menu_code::kInstallExtension);
    EXPECT_THAT(harness.dialogs().asked().back().text, HasSubstr(c.told)) << c.file;
    EXPECT_EQ(page(), extension_test::kPage) << c.file;
    EXPECT_FALSE(harness.file_exists("bridge/bridge.html.backup")) << c.file;
  }
}

// A pane that opens an element HTML reads as text to its end tag and
// leaves it open, or a script that would hide its own end tag, would take
// the rest of the page, the Bridge's script included: refused with the
// reason, the page as it was.
TEST_F(ExtensionsProgram, SectionsThatWouldTakeTheRestOfThePageAreRefused) {
  const struct {
    std::string extension_test::Sections::*section;
    const char* text;
    const char* told;
  } cases[] = {
      {&extension_test::Sections::external, "<plaintext>", "[insert_external] section holds the text \"<plaintext\""},
      {&extension_test::Sections::external, "<p>a</p><TEXTAREA>", "[insert_external] section holds the text \"<textarea\""},
      {&extension_test::Sections::external, "<xmp>", "[insert_external] section holds the text \"<xmp\""},
      {&extension_test::Sections::external, "<style>", "[insert_external] section holds the text \"<style\""},
      {&extension_test::Sections::external, "<title>", "[insert_external] section holds the text \"<title\""},
      {&extension_test::Sections::external, "<noembed>", "[insert_external] section holds the text \"<noembed\""},
      {&extension_test::Sections::external, "<noframes>", "[insert_external] section holds the text \"<noframes\""},
      {&extension_test::Sections::external, "<noscript>", "[insert_external] section holds the text \"<noscript\""},
      {&extension_test::Sections::external, "<iframe>", "[insert_external] section holds the text \"<iframe\""},
      {&extension_test::Sections::external, "<template>", "[insert_external] section holds the text \"<template\""},
      {&extension_test::Sections::external, "<script>", "[insert_external] section holds the text \"<script\""},
      {&extension_test::Sections::script, "\n<!--<script>\n", "[insert_script] section holds the text \"<!--\""},
      {&extension_test::Sections::hook, "h = '<Script>';", "[insert_hook] section holds the text \"<script\""},
  };
  for (const auto& c : cases) {
    extension_test::Sections sections;
    sections.*c.section = c.text;
    harness.write_file("incoming/swallower.dvx", extension_test::extension_text(sections));
    harness.dialogs().push_answer({true, harness.path("incoming/swallower.dvx")});
    pick(menu_code::kInstallExtension);
    EXPECT_THAT(harness.dialogs().asked().back().text, HasSubstr(c.told)) << c.text;
    EXPECT_THAT(harness.dialogs().asked().back().text, HasSubstr("which would break the Bridge")) << c.text;
    EXPECT_EQ(page(), extension_test::kPage) << c.text;
  }
  // Closed, the same elements are an ordinary pane.
  extension_test::Sections closed;
  closed.external = "<style>p {}</style><textarea>t</textarea><template><b>x</b></template>";
  harness.write_file("incoming/closed.dvx", extension_test::extension_text(closed));
  install_from_menu(harness.path("incoming/closed.dvx"));
  EXPECT_THAT(page(), HasSubstr(closed.external));
}

// An extension file past the size any extension takes is refused before
// it is read, with the limit; one just under it installs.
TEST_F(ExtensionsProgram, AnExtensionFileTooLargeIsRefusedBeforeItIsRead) {
  extension_test::Sections sections;
  const std::string base = extension_test::extension_text(sections);
  const auto limit = static_cast<std::size_t>(extensions::kMaxExtensionFileBytes);
  // The info section takes the padding.
  std::string large = base;
  large.insert(large.find("[insert_external]"), std::string(limit + 1 - base.size(), 'x'));
  ASSERT_EQ(large.size(), limit + 1);
  harness.write_file("incoming/large.dvx", large);
  harness.dialogs().push_answer({true, harness.path("incoming/large.dvx")});
  pick(menu_code::kInstallExtension);
  EXPECT_THAT(harness.dialogs().asked().back().text,
              HasSubstr("The extension file is larger than 8 MB, far more than an extension's page, script and deck "
                        "take. Nothing was installed."));
  EXPECT_EQ(page(), extension_test::kPage);

  large.erase(large.find("[insert_external]") - 1, 1);
  harness.write_file("incoming/large.dvx", large);
  install_from_menu(harness.path("incoming/large.dvx"));
  EXPECT_THAT(page(), HasSubstr(sections.external));
}

// A page edited by hand lists a name that climbs out of the kept copies'
// folder (one with a zero byte cuts the path short): uninstalling it from
// the menu changes no file outside the folder, with the folder of
// uninstalled copies there for a path to climb from.
TEST_F(ExtensionsProgram, UninstallingAHandEditedNameChangesNothingOutsideTheCopies) {
  namespace fs = std::filesystem;
  harness.write_file("json/decks_data.dvx", "a bait with the copies' ending");
  harness.write_file("bridge/extensions/installed/keep.dvx", "a copy");
  fs::create_directories(harness.path("bridge/extensions/not_installed"));
  if (!harness.file_exists("json/decks_data.json")) harness.write_file("json/decks_data.json", "the decks");
  auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(harness.home())) {
      const std::string relative = fs::relative(entry.path(), harness.home()).string();
      if (!entry.is_regular_file() || relative.starts_with("bridge/")) continue;
      files[relative] = harness.read_file(relative);
    }
    return files;
  };
  const std::string names[] = {std::string("../../../json/decks_data.json\0", 30), "../../../json/decks_data",
                               "../installed/keep"};
  for (const std::string& name : names) {
    extensions::ExtensionFile file;
    file.name = name;
    file.command = "Bridge.command({name: 'edited'}, go);";
    const auto points = extensions::insertion_points(extension_test::kPage);
    ASSERT_TRUE((std::holds_alternative<std::array<std::size_t, 4>>(points)));
    harness.write_file(kExtensionsPage, extensions::insert_blocks(extension_test::kPage,
                                                                  std::get<std::array<std::size_t, 4>>(points), file));
    const auto before = snapshot();
    pick(menu_code::kUninstallExtension, name);
    EXPECT_EQ(snapshot(), before) << name;
    EXPECT_EQ(harness.read_file("bridge/extensions/installed/keep.dvx"), "a copy") << name;
    EXPECT_EQ(page(), extension_test::kPage) << name;
  }
}

// A Bridge update reads the page's extensions before it replaces the page
// and reinstalls them after: with none to read it says so, and it says
// when the new page is not in place.
TEST_F(ExtensionsProgram, ABridgeUpdateTellsWhyItReinstalledNothing) {
  integrations::updates::BridgeExtensions& bridge = *harness.subsystems().integrations.bridge_extensions;
  const rt::Handle none = bridge.installed_extensions();
  EXPECT_EQ(none, rt::kNoHandle);
  EXPECT_EQ(harness.alerts().back(), "No extension is installed in the selected Bridge.");
  bridge.reinstall_extensions(none);
  EXPECT_EQ(harness.alerts().back(),
            "No extension was installed in the current Bridge. There is no extension to reinstall.");

  harness.runtime().files().file_delete(kExtensionsPage);
  const rt::Handle no_page = bridge.installed_extensions();
  const std::size_t toasts = harness.alerts().size();
  bridge.reinstall_extensions(no_page);
  ASSERT_EQ(harness.alerts().size(), toasts + 1);
  EXPECT_EQ(harness.alerts().back(), "Failed to re-install all extensions. Your Bridge is missing.");
}

// A Bridge update through the program's own updater and release host: the
// page it downloads gets the extensions of the old one from the kept copies
// the installs left (not from a folder the installs never write), and one
// listed without its copy is named.
TEST(ExtensionsBridgeUpdate, TheDownloadedPageGetsTheOldPagesExtensionsFromTheirKeptCopies) {
  rt::Runtime scrambler;
  test_peers::UpdateHostPeer host(
      [&scrambler](const std::string& text) { return core::scr_hide_update(scrambler.buffers(), text, true); });
  const std::string new_page = "<!--Zentrovaxil V2.20-->\n" + extension_test::kPage;
  const std::string table =
      R"({\"bridge/bridge.html\": \")" + rt::BufferStore::sha1_bytes(new_page) + R"(\"})";
  const std::string manifest = R"({"core": ")" + std::string(core::kProgramVersion) +
                               R"(", "druvodeck": "1.0", "bridge": "2.20", "beta": false, "stable": "s",)"
                               R"( "x64": ")" + table + R"(", "x86": ")" + table + R"("})";
  for (const char* folder : {"latest", "previous"}) {
    host.set_manifest(folder, manifest);
    host.set_file(folder, "bridge/bridge.html", new_page);
  }

  test_support::ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nupdate_address=\"" + host.url() + "\"\r\n");
  std::string old_page = extension_test::kPage;
  for (const char* name : {"Clock", "Lost"}) {
    extensions::ExtensionFile file;
    file.name = name;
    file.command = "Bridge.command({name: 'old'}, go);";
    old_page = extensions::insert_blocks(
        old_page, std::get<std::array<std::size_t, 4>>(extensions::insertion_points(old_page)), file);
  }
  harness.write_file(kExtensionsPage, old_page);
  extension_test::Sections clock;
  clock.name = "Clock";
  clock.external = "<p>Kept clock</p>";
  const std::string kept_copy = extension_test::extension_text(clock);
  harness.write_file("bridge/extensions/installed/Clock.dvx", kept_copy);
  extension_test::Sections lost;
  lost.name = "Lost";
  lost.external = "<p>Stray pane</p>";
  harness.write_file("zentrovaxil/extensions/installed/Lost.dvx", extension_test::extension_text(lost));
  ASSERT_TRUE(harness.start());
  // Yes to the start-up check's question: the update window stays open.
  harness.dialogs().push_answer({true, "1"});

  integrations::updates::Updater& updater = *harness.subsystems().integrations.updater;
  ASSERT_TRUE(test_support::step_until(harness, [&] { return !updater.windows().empty(); }, 4000));
  integrations::updates::CheckVersion& window = *updater.windows().front();
  ASSERT_TRUE(test_support::step_until(harness, [&] { return window.shown_manifest() != nullptr; }, 4000));
  integrations::updates::start_update(window, updater.services(), integrations::updates::kProductBridge);
  ASSERT_TRUE(test_support::step_until(harness, [&] { return window.update_on == -1; }, 4000));
  EXPECT_EQ(window.failure, "");

  const std::string page_now = harness.read_file(kExtensionsPage);
  EXPECT_THAT(page_now, ::testing::StartsWith("<!--Zentrovaxil V2.20-->"));
  EXPECT_THAT(page_now, HasSubstr("<p>Kept clock</p>"));
  EXPECT_THAT(page_now, Not(HasSubstr("Lost")));
  EXPECT_THAT(page_now, Not(HasSubstr("Stray pane")));
  EXPECT_THAT(harness.alerts(), Contains("Extension Clock Installed successfully."));
  EXPECT_THAT(harness.alerts(),
              Contains("Extension Lost was not reinstalled: its kept copy " + harness.path("bridge/extensions/installed/Lost.dvx") +
                       " is missing."));
  // A reinstall keeps no new copy and imports nothing.
  EXPECT_EQ(harness.read_file("bridge/extensions/installed/Clock.dvx"), kept_copy);
}

// An install killed by an older version between its two writes left the
// page listing an extension without its kept copy: start-up says which on
// the developer log.
TEST(ExtensionsStartup, NamesAListedExtensionWithoutItsKeptCopy) {
  test_support::ProgramHarness harness;
  std::string page = extension_test::kPage;
  for (const char* name : {"Kept", "Lost copy"}) {
    extensions::ExtensionFile file;
    file.name = name;
    file.command = "Bridge.command({name: 'x'}, go);";
    page = extensions::insert_blocks(page, std::get<std::array<std::size_t, 4>>(extensions::insertion_points(page)), file);
  }
  harness.write_file(kExtensionsPage, page);
  harness.write_file("bridge/extensions/installed/Kept.dvx", "a copy");
  const std::string saved = platform::env_get("DRUVO_DEV");
  platform::env_set("DRUVO_DEV", "1");
  ::testing::internal::CaptureStderr();
  const bool started = harness.start();
  const std::string log = ::testing::internal::GetCapturedStderr();
  platform::env_set("DRUVO_DEV", saved);
  ASSERT_TRUE(started);
  const std::string told = "the Bridge lists an extension without its kept copy";
  const std::size_t at = log.find(told);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(at, log.rfind(told)) << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_THAT(line, HasSubstr("\"Lost copy\""));
  EXPECT_THAT(line, HasSubstr(harness.path("bridge/extensions/installed/")));
}

}  // namespace
