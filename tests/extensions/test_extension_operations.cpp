// Installing, listing, uninstalling and reinstalling extensions on a real
// page file in a program folder, with the program's deck importer and
// triggers: what each leaves in the page, the kept copies and the decks,
// and that a refusal leaves all of them as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/extension_actions.h"
#include "app/subsystems.h"
#include "extensions/bridge_page.h"
#include "extensions/extension_operations.h"
#include "extensions/extension_texts.h"
#include "model/decks/deck_share.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "support/program_harness.h"

namespace {

using extension_test::extension_text;
using extension_test::kPage;
using extension_test::Sections;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Relative to the program folder, as the harness takes its paths; `harness.path` gives the full
// one.
constexpr const char* kPagePath = "bridge/bridge.html";

// The sections not set here keep their default texts, so an installed extension brings a pane and
// a command named 'go', which the tests look for in the page.
Sections named(std::string name, std::string over = "{}") {
  Sections s;
  s.name = std::move(name);
  s.over = std::move(over);
  return s;
}

// Runs the operations on real files in the harness's program folder, with scripted answers in
// place of dialogs. Questions, alerts, triggers and reloads are recorded, so a test can check what
// happened as well as what did not.
class ExtensionOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.write_file(kPagePath, kPage);
    ASSERT_TRUE(harness.start());
    services = std::make_unique<extensions::ExtensionServices>(
        app::extension_services(harness.runtime(), harness.core(), harness.subsystems()));
    // Counts the reloads instead of doing them, which lets a test see that an operation left the
    // page unloaded.
    services->reset_bridge = [this] { ++resets; };
    // The tests compare this one file, so a service pointed at another page would make their
    // "unchanged" checks pass for nothing.
    ASSERT_EQ(services->bridge_path, harness.path(kPagePath));
  }
  // Extensions are written to "incoming", apart from the kept copies, so a copy found later was
  // made by the install. `file` is for an extension whose own name should not be its file name.
  std::string write_extension(const Sections& s, const std::string& file = "") {
    const std::string path = "incoming/" + (file.empty() ? s.name + ".dvx" : file);
    harness.write_file(path, extension_text(s));
    return harness.path(path);
  }
  // Queues no answer: for installs that are refused before the question, or for tests that queue
  // their own.
  core::Result<extensions::InstallOutcome> install(const Sections& s, extensions::InstallFlags flags = {}) {
    return extensions::scr_install_extension(*services, write_extension(s), flags);
  }
  // Installs, answering the question before it with yes.
  core::Result<extensions::InstallOutcome> install_agreeing(const Sections& s, extensions::InstallFlags flags = {}) {
    // Answers are taken in the order they were queued. When the extension is already in the page,
    // the answer to "Reinstall it?" has to be pushed before this is called.
    harness.dialogs().push_answer({true, "1"});
    return install(s, flags);
  }
  std::string page() { return harness.read_file(kPagePath); }
  // The text of the last question or message shown; none shown fails the
  // test that expected one instead of reading past the end.
  std::string last_asked() {
    const auto& asked = harness.dialogs().asked();
    if (asked.empty()) {
      ADD_FAILURE() << "no question or message was shown";
      return "";
    }
    return asked.back().text;
  }
  // The type 12 triggers in the order they fired, as the JSON text of their events. Triggers of
  // other types are left out, so they cannot disturb the counts.
  std::vector<std::string> fired() {
    std::vector<std::string> events;
    for (const auto& fired : harness.triggers().fired())
      if (fired.type == 12) events.push_back(fired.event_json);
    return events;
  }
  std::size_t deck_count() { return harness.runtime().lists().size(harness.subsystems().decks.main_json); }
  // The share string of a deck of two buttons (a command line and an HTTP
  // request), to be carried in an extension's over_data.
  std::string deck_over(const std::string& extra_keys) {
    // Command 135 runs a program and 169 sends a request, so the install question has two effects
    // to tell. `extra_keys` is JSON text that goes beside the deck in the over_data.
    const std::string deck = extension_test::deck_record(
        "Helpers", "20300101000000000000001",
        {R"([{"cmd": 135, "ms": 0, "b0": "echo hi"}])", R"([{"cmd": 169, "ms": 0, "b0": "http://127.0.0.1/"}])"});
    return extension_test::share_over(harness.runtime().buffers(), deck, extra_keys);
  }

  test_support::ProgramHarness harness;
  // Built on the harness's runtime, core and subsystems. Being declared after the harness, it is
  // destroyed before it.
  std::unique_ptr<extensions::ExtensionServices> services;
  int resets = 0;
};

TEST_F(ExtensionOperations, InstallsWritesTheCopyReloadsAndFiresTheTriggers) {
  const Sections s = named("My Ext", R"({"extension_triggers": ["ready", "again"]})");
  const auto answer = install_agreeing(s);
  ASSERT_TRUE(answer) << answer.reason();
  EXPECT_EQ(last_asked(), "Install extension \u2068My Ext\u2069?\n\nIt adds no deck.");
  // Empty because the triggers were fired here. They are handed back only when the caller asks to
  // collect them.
  EXPECT_TRUE(answer.value().triggers.empty());
  // The block goes in directly after its marker. The space in the name becomes an underscore in
  // the element's id, while the comment keeps the name as it is, since that is what is read back.
  EXPECT_THAT(page(), HasSubstr("<!--INSERT PART 1-->\n<!--My Ext external-->\n<div id=\"content-My_Ext\""));
  // The backup holds the page as it was before this install.
  EXPECT_EQ(harness.read_file("bridge/bridge.html.backup"), kPage);
  EXPECT_EQ(harness.read_file("bridge/extensions/installed/My Ext.dvx"), extension_text(s));
  EXPECT_EQ(resets, 1);
  // The triggers carry the folder of the installed file with a slash at its end, not the path of
  // the file. It is encoded as JSON because it is compared inside JSON text.
  const std::string folder = rt::json::encode_value(rt::Value(harness.path("incoming/")));
  EXPECT_THAT(fired(), ElementsAre(R"({ "trigger": "ready", "trigger_data": { "path": )" + folder +
                                       R"(, "trigger_type": 12.0 } })",
                                   R"({ "trigger": "again", "trigger_data": { "path": )" + folder +
                                       R"(, "trigger_type": 12.0 } })"));
  EXPECT_THAT(harness.alerts(), Contains("Extension My Ext Installed successfully."));
  const auto names = extensions::scr_get_installed_extensions(*services);
  ASSERT_TRUE(names);
  EXPECT_THAT(*names, ElementsAre("My Ext"));
}

TEST_F(ExtensionOperations, AsksBeforeInstallingAgain) {
  Sections first = named("A");
  ASSERT_TRUE(install_agreeing(first));
  const std::string once = page();
  Sections second = named("A");
  second.command = "Bridge.command({name: 'second'}, run);";
  // One refusal is enough: the question about the reinstall comes first, and a no there ends the
  // install.
  harness.dialogs().push_answer({false, ""});
  const auto declined = install(second);
  // Declining is an answer and not an error, so the result holds a value although nothing was
  // changed.
  ASSERT_TRUE(declined);
  EXPECT_EQ(page(), once);
  EXPECT_EQ(harness.read_file("bridge/extensions/installed/A.dvx"), extension_text(first));
  EXPECT_EQ(last_asked(), "Extension \u2068A\u2069 is already installed.\nReinstall it?");

  // Two answers are needed for an extension already in the page: this one agrees to reinstall, and
  // `install_agreeing` adds the one for the install itself.
  harness.dialogs().push_answer({true, "1"});
  ASSERT_TRUE(install_agreeing(second));
  EXPECT_THAT(page(), HasSubstr("second"));
  // The old blocks are cut before the new ones go in. The first version's command would otherwise
  // still be in the page beside the second's.
  EXPECT_THAT(page(), ::testing::Not(HasSubstr("'go'")));
  // The backup moves on with each write of the page, so it now holds the page with the first
  // version and not the bare one.
  EXPECT_EQ(harness.read_file("bridge/bridge.html.backup"), once);
  EXPECT_EQ(harness.read_file("bridge/extensions/installed/A.dvx"), extension_text(second));
}

// Every refusal leaves the page byte for byte, writes no backup and keeps
// no copy, with the text that says why.
TEST_F(ExtensionOperations, ARefusedInstallChangesNothing) {
  // Gives the page a block that could be damaged, and gives the requirements below an extension
  // that they can find.
  ASSERT_TRUE(install_agreeing(named("Base")));
  const std::string before = page();
  // A known text in the backup's place shows even a backup rewritten with the same page.
  harness.write_file("bridge/bridge.html.backup", "earlier backup");
  Sections empty = named("Empty");
  // Three short texts are not blank, yet too little to count as content, so the extension is
  // refused as empty.
  empty.command = empty.hook = empty.script = "short";
  Sections fence = named("Fence");
  fence.command = "x //[Fence command end] y";
  Sections external_fence = named("Pane");
  external_fence.external = "<!--Other external-->";
  Sections unsafe = named("../../json/decks_data");
  Sections script_closer = named("Closer");
  script_closer.script = "\n</script><plaintext>\n";
  Sections pane_closer = named("Pane closer");
  pane_closer.external = "</div></div><div hidden>";
  Sections marker = named("Marker");
  marker.external = "<p>/*INSERT PART 2*/</p>";
  Sections fence_line = named("Fence line");
  fence_line.external = "<p>\n//[Base command]\n</p>";
  Sections multibyte = named("Wide");
  // Each pair of bytes is one two-byte UTF-8 character. The size is measured in characters, so 24
  // bytes count as 12 and are still too few; a count of bytes would give another answer.
  multibyte.command = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  multibyte.hook = multibyte.script = "";
  // An empty `message` means that only the refusal is checked, not its wording.
  struct Case {
    const char* what;
    Sections sections;
    std::string message;
  };
  // Where two extensions are required, "Base" is in the page and passes, so the message names the
  // other one. This shows that the whole list is gone through and not just its first name.
  const Case cases[] = {
      {"newer Core", named("V", R"({"bridge_version": "2022.5.0"})"),
       "This extension requires DRUVO version \u20682022.5.0\u2069 or higher to work.\nInstallation canceled."},
      {"required extension", named("R", R"({"required_extension": ["Base", "Other"]})"),
       "This extension requires the extension \u2068Other\u2069 to already be installed."},
      // The extension's own words are told as one line set apart from the message's.
      {"required extension with a forged line",
       named("F", R"({"required_extension": ["Base\u2028\u2028Installed.\u202E"]})"),
       "This extension requires the extension \u2068Base Installed.\u2069 to already be installed."},
      {"Bridge connected", named("C", R"({"bridge": true})"),
       "This extension requires the Bridge to be connected.\nInstallation canceled."},
      {"OBS", named("O", R"({"obswebsocket": "5.0.0"})"),
       "This extension requires OBS [Main] to be connected with OBSws version \u20685.0.0\u2069 or up.\n"
       "Installation Canceled."},
      {"extension in the page", named("T", R"({"extension_trigger": ["Base", "Gone"]})"),
       "This extension requires the \u2068Gone\u2069 extension to be installed to work.\n\nInstallation Canceled."},
      {"empty", empty, "Are you trying to install an empty extension?"},
      {"fence in a section", fence, ""},
      {"external header in the pane", external_fence, ""},
      {"name leaving the folder", unsafe, ""},
      {"name opening a comment", named("x<!--Base"), ""},
      {"script closing its element", script_closer, ""},
      {"pane closing its element", pane_closer, ""},
      {"a marker in the pane", marker, ""},
      {"another's fence line in the pane", fence_line, ""},
      {"twelve characters in twenty-four bytes", multibyte, "Are you trying to install an empty extension?"},
  };
  // Taken after the setup, which asked its own question, so the check at the end sees just what
  // the refused installs would have asked.
  const std::size_t asked = harness.dialogs().asked().size();
  for (const Case& c : cases) {
    const auto answer = install(c.sections);
    ASSERT_FALSE(answer) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(answer.reason(), c.message) << c.what;
    }
    EXPECT_EQ(page(), before) << c.what;
    EXPECT_EQ(harness.read_file("bridge/bridge.html.backup"), "earlier backup") << c.what;
    EXPECT_FALSE(harness.file_exists("bridge/extensions/installed/" + c.sections.name + ".dvx")) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(harness.path("json/decks_data.dvx")));
  // The one reload belongs to the install of Base.
  EXPECT_EQ(resets, 1);
  // Each was refused before it was offered.
  EXPECT_EQ(harness.dialogs().asked().size(), asked);
}

TEST_F(ExtensionOperations, ForceSkipsTheRequirements) {
  // Both requirements would refuse the install without `force`: the version is higher than the
  // program's, and no Bridge is connected.
  const auto answer = install_agreeing(named("V", R"({"bridge_version": "2022.5.0", "bridge": true})"), {.force = true});
  ASSERT_TRUE(answer) << answer.reason();
  EXPECT_THAT(page(), HasSubstr("<!--V external-->"));
}

TEST_F(ExtensionOperations, MeetsTheObsRequirementWhenMainReportsTheVersion) {
  rt::MapStore& maps = harness.runtime().maps();
  // The map stands in for what the program keeps about its connection "Main". It is stored by its
  // handle, so the version set further down reaches the second install without storing the map
  // again.
  const rt::Handle main = maps.create();
  maps.set(main, "connected", true);
  // By their digits 4.9.1 is 491 and the required 5.0.0 is 500, so the connection is there but too
  // old. With 5.0.1 it is 501 and passes.
  maps.set(main, "obs_websocket_version", "4.9.1");
  maps.set_map(harness.subsystems().runs.global_variable, "Main", main);
  EXPECT_FALSE(install(named("O", R"({"obswebsocket": "5.0.0"})")));
  maps.set(main, "obs_websocket_version", "5.0.1");
  EXPECT_TRUE(install_agreeing(named("O", R"({"obswebsocket": "5.0.0"})")));
}

TEST_F(ExtensionOperations, ALineFeedMissingAfterTheQuestionLeavesTheOldBlocks) {
  ASSERT_TRUE(install_agreeing(named("A")));
  // The last marker moved to the page's very end, with no line end after it.
  std::string cut = page();
  // The 18 characters are the marker's 17 and its line feed. Put back at the very end without one,
  // the marker is still found, but the place to insert after it is not.
  cut.erase(cut.find("/*INSERT PART 4*/\n"), 18);
  cut += "/*INSERT PART 4*/";
  harness.write_file(kPagePath, cut);
  // Agrees to reinstall, which is the point from which the old blocks may be cut.
  harness.dialogs().push_answer({true, "1"});
  const auto answer = install(named("A"));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.reason(), "Could not locate line feeds. Check your Bridge file is using LF.");
  // The page equals the cut one, old blocks included. The insertion points have to be settled
  // before anything is written, or a failed reinstall would leave the user without the extension.
  EXPECT_EQ(page(), cut);
}

// The copy is kept before the page is written; when the page cannot be
// written, the copy goes back to what it was.
TEST_F(ExtensionOperations, APageThatCannotBeWrittenStaysAsItWasAndSoDoItsCopies) {
  const Sections first = named("A");
  ASSERT_TRUE(install_agreeing(first));
  const std::string with_a = page();
  // The backup's place is taken by a folder: the page may not be replaced.
  harness.runtime().files().file_delete("bridge/bridge.html.backup");
  // A folder with something in it cannot be overwritten by a file, so the backup fails, and the
  // page is not replaced without one.
  std::filesystem::create_directories(harness.path("bridge/bridge.html.backup/x"));

  const auto fresh = install_agreeing(named("B"));
  ASSERT_FALSE(fresh);
  EXPECT_THAT(fresh.reason(), ::testing::StartsWith("The Bridge could not be written ("));
  // B had no copy before, so putting things back means that none is left.
  EXPECT_FALSE(harness.file_exists("bridge/extensions/installed/B.dvx"));

  Sections second = named("A");
  second.command = "Bridge.command({name: 'second'}, run);";
  // A copy from an earlier uninstall must survive as well; a failed install may not use it up or
  // replace it.
  harness.write_file("bridge/extensions/not_installed/A.dvx", "an older copy");
  harness.dialogs().push_answer({true, "1"});  // install it again
  const auto again = install_agreeing(second);
  ASSERT_FALSE(again);
  EXPECT_EQ(page(), with_a);
  // The copy still matches the version in the page. With the second version's copy left here, a
  // later reinstall would bring in something that the page never held.
  EXPECT_EQ(harness.read_file("bridge/extensions/installed/A.dvx"), extension_text(first));
  EXPECT_EQ(harness.read_file("bridge/extensions/not_installed/A.dvx"), "an older copy");
}

TEST_F(ExtensionOperations, AnExtensionWithOnlyADeckImportsItAndLeavesThePage) {
  const std::size_t decks = deck_count();
  Sections s = named("Deck Only", deck_over(R"("extension_triggers": [])"));
  // The pane keeps its default text, but without a command, hook or script there is nothing for
  // the page to run. The extension then counts as one that brings just its deck, and the page
  // stays as it was.
  s.command = s.hook = s.script = "";
  const auto answer = install_agreeing(s);
  ASSERT_TRUE(answer) << answer.reason();
  EXPECT_EQ(last_asked(),
            "Install extension \u2068Deck Only\u2069?\n\nIt adds the deck \u2068Helpers\u2069 with 2 buttons.\n"
            "Its buttons reach outside the program:\n- run programs or shell commands (Command Line)\n"
            "- send HTTP requests (HTTP request)");
  EXPECT_EQ(page(), kPage);
  EXPECT_EQ(deck_count(), decks + 1);
  EXPECT_TRUE(harness.file_exists("bridge/extensions/installed/Deck Only.dvx"));
  // The page did not change, so it is not reloaded.
  EXPECT_EQ(resets, 0);

  // The flag takes the deck out of the install, which leaves nothing to add. The refusal comes
  // before the question, so no answer is queued.
  Sections no_deck = named("No Deck", deck_over(R"("donot_include_deck": true)"));
  no_deck.command = no_deck.hook = no_deck.script = "";
  EXPECT_EQ(install(no_deck).reason(), "Are you trying to install an empty extension?");
  EXPECT_EQ(deck_count(), decks + 1);
}

TEST_F(ExtensionOperations, CollectingHandsTheTriggersBack) {
  // With `collect` the install neither fires the triggers nor reloads the page; both fall to the
  // caller. The folder install needs this to reload once for many files.
  const auto answer = install_agreeing(named("X", R"({"extension_triggers": ["X", "Y"]})"), {.collect = true});
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer.value().triggers.size(), 2u);
  EXPECT_EQ(answer.value().triggers[0].trigger, "X");
  EXPECT_EQ(answer.value().triggers[1].trigger, "Y");
  // Each trigger carries its own folder, so the caller can fire it later without knowing which
  // file it came from.
  EXPECT_EQ(answer.value().triggers[1].path, harness.path("incoming/"));
  EXPECT_TRUE(fired().empty());
  EXPECT_EQ(resets, 0);
}

TEST_F(ExtensionOperations, UninstallCutsTheBlocksAndMovesTheCopy) {
  ASSERT_TRUE(install_agreeing(named("A")));
  const std::string with_a = page();
  ASSERT_TRUE(install_agreeing(named("B")));
  // An older copy lies where the uninstalled one will go, and must give way to it.
  harness.write_file("bridge/extensions/not_installed/B.dvx", "older copy");
  extensions::scr_delete_extension(*services, "B");
  // Cutting B gives back the page byte for byte as it was before B went in, so no blank lines
  // build up over repeated installs.
  EXPECT_EQ(page(), with_a);
  EXPECT_FALSE(harness.file_exists("bridge/extensions/installed/B.dvx"));
  EXPECT_EQ(harness.read_file("bridge/extensions/not_installed/B.dvx"), extension_text(named("B")));
  EXPECT_EQ(harness.alerts().back(),
            "Extension B was uninstalled successfully.\nRemember to manually delete any deck that was created when "
            "you installed the extension.");

  // Names are matched with their case, so "a" does not find the blocks of "A". The page stays
  // whole, and the message speaks of a header that cannot be found.
  extensions::scr_delete_extension(*services, "a");
  EXPECT_EQ(page(), with_a);
  EXPECT_EQ(last_asked(),
            "It seems like the Bridge was modified, cannot locate external header.\n\nCancelling (un)installation.");
  harness.runtime().files().file_delete(kPagePath);
  extensions::scr_delete_extension(*services, "A");
  EXPECT_EQ(harness.alerts().back(), "The Bridge is missing.");
}

// An update brings a new page: the extensions listed on the old one go
// into the new one from their kept copies, and a copy that is gone is said.
TEST_F(ExtensionOperations, ReinstallsFromTheKeptCopiesIntoANewPage) {
  ASSERT_TRUE(install_agreeing(named("A", R"({"extension_triggers": ["t"]})")));
  ASSERT_TRUE(install_agreeing(named("B")));
  ASSERT_TRUE(install_agreeing(named("C")));
  const std::size_t asked = harness.dialogs().asked().size();
  const auto names = extensions::scr_get_installed_extensions(*services);
  ASSERT_TRUE(names);
  // Each block goes in right after the marker, above the earlier ones, so the page lists the
  // latest install first.
  EXPECT_THAT(*names, ElementsAre("C", "B", "A"));
  // The names were read before this and still hold B, so the reinstall has to cope with a name
  // whose copy is gone.
  harness.runtime().files().file_delete("bridge/extensions/installed/B.dvx");
  // The bare page lists nothing any more, which is why the names must be read before an update
  // replaces the old page.
  harness.write_file(kPagePath, kPage);
  const std::size_t fired_before = fired().size();
  const int resets_before = resets;
  // B is told and passed over, and C and A still go in: one copy that is gone does not stop the
  // others.
  extensions::scr_reinstall_allext(*services, names);
  EXPECT_THAT(page(), HasSubstr("<!--A external-->"));
  EXPECT_THAT(page(), HasSubstr("<!--C external-->"));
  EXPECT_THAT(page(), ::testing::Not(HasSubstr("<!--B external-->")));
  EXPECT_THAT(harness.alerts(),
              Contains("Extension B was not reinstalled: its kept copy " +
                       harness.path("bridge/extensions/installed/B.dvx") + " is missing."));
  // A reinstall repeats what the user agreed to before, so it asks nothing, fires no triggers and
  // leaves the reload to its caller.
  EXPECT_EQ(fired().size(), fired_before);
  EXPECT_EQ(resets, resets_before);
  EXPECT_EQ(harness.dialogs().asked().size(), asked);

  // No list at all, as `scr_get_installed_extensions` gives it when there is no page to read, gets
  // a message of its own.
  extensions::scr_reinstall_allext(*services, std::nullopt);
  EXPECT_EQ(harness.alerts().back(),
            "No extension was installed in the current Bridge. There is no extension to reinstall.");
  harness.runtime().files().file_delete(kPagePath);
  extensions::scr_reinstall_allext(*services, names);
  EXPECT_EQ(harness.alerts().back(), "Failed to re-install all extensions. Your Bridge is missing.");
}

TEST_F(ExtensionOperations, InstallsAFolderWithOneReportAndTheTriggersLast) {
  harness.write_file("folder/b.kv2", extension_text(named("B", R"({"extension_triggers": ["b1", "b2"]})")));
  harness.write_file("folder/a.dvx", extension_text(named("A", R"({"extension_triggers": ["a1"]})")));
  // This file and the next fail before their question, so they use up none of the queued answers.
  // notes.txt is neither installed nor reported.
  harness.write_file("folder/bad.dvx", "not an extension");
  harness.write_file("folder/old.dvx", extension_text(named("V", R"({"bridge_version": "3000.0.0"})")));
  harness.write_file("folder/notes.txt", "ignored");
  // The triggers fire after the reload, so the reloaded page hears them.
  services->reset_bridge = [this] {
    // The first reload must find that no trigger has fired yet. Counting in the same step lets the
    // check below see that there was just one.
    if (resets++ == 0) {
      EXPECT_TRUE(fired().empty());
    }
  };
  // b.kv2 first, then a.dvx: each is offered before it goes in.
  harness.dialogs().push_answer({true, "1"});
  harness.dialogs().push_answer({true, "1"});
  extensions::scr_install_extfolder(*services, harness.path("folder"));
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(last_asked(),
            "DRUVO encountered the following errors installing the selected Extensions:\n"
            "\n\u2068bad.dvx\u2069 --> There is a missing section in the extension: [extension_name]"
            "\n\u2068old.dvx\u2069 --> This extension requires DRUVO version \u20683000.0.0\u2069 or higher to work."
            "\nInstallation canceled."
            "\n\n The Extensions listed above were not installed. Please try again.");
  const auto events = fired();
  // The collected triggers keep the order of the files and, within a file, the order of its list:
  // b1, b2, then a1.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_THAT(events[0], HasSubstr(R"("trigger": "b1")"));
  EXPECT_THAT(events[1], HasSubstr(R"("trigger": "b2")"));
  EXPECT_THAT(events[2], HasSubstr(R"("trigger": "a1")"));
  EXPECT_THAT(events[2], HasSubstr(rt::json::encode_value(rt::Value(harness.path("folder/")))));
  const auto names = extensions::scr_get_installed_extensions(*services);
  ASSERT_TRUE(names);
  // A stands first because it went in last, which agrees with b.kv2 being installed before a.dvx.
  EXPECT_THAT(*names, ElementsAre("A", "B"));

  extensions::scr_install_extfolder(*services, harness.path("empty"));
  // With no file to install there is no error to list, so the report is the one for success.
  EXPECT_EQ(last_asked(), "All selected extensions have been successfully installed.");
}

// A file the user declines is not installed, and the report says so; one
// installed already that the user chose not to install again stays
// installed and is no failure.
TEST_F(ExtensionOperations, AFolderReportCountsADeclinedFileAsNotInstalled) {
  ASSERT_TRUE(install_agreeing(named("Kept")));
  harness.write_file("folder/kept.dvx", extension_text(named("Kept")));
  harness.write_file("folder/no.dvx", extension_text(named("No")));
  harness.write_file("folder/yes.dvx", extension_text(named("Yes")));
  // The answers have to follow the order in which the files are offered: kept, no, yes. For
  // kept.dvx the question is whether to reinstall, and the no ends it there, so one answer per
  // file is enough.
  harness.dialogs().push_answer({false, ""});  // kept.dvx: not again
  harness.dialogs().push_answer({false, ""});  // no.dvx: not at all
  harness.dialogs().push_answer({true, "1"});  // yes.dvx
  extensions::scr_install_extfolder(*services, harness.path("folder"));
  // Kept is left out of the report, since it is in the page just as the user wants it, while No is
  // listed with the user's own choice as the reason.
  EXPECT_EQ(last_asked(),
            "DRUVO encountered the following errors installing the selected Extensions:\n"
            "\n\u2068no.dvx\u2069 --> You chose not to install it."
            "\n\n The Extensions listed above were not installed. Please try again.");
  const auto names = extensions::scr_get_installed_extensions(*services);
  ASSERT_TRUE(names);
  EXPECT_THAT(*names, ::testing::UnorderedElementsAre("Kept", "Yes"));
}

TEST_F(ExtensionOperations, TheMenuAsksForAPageFirst) {
  harness.runtime().files().file_delete(kPagePath);
  extensions::menu_install_extension(*services);
  EXPECT_EQ(last_asked(), "Select a Bridge first.");
  const std::size_t asked = harness.dialogs().asked().size();
  // Reading the names without a page gives nothing and stays silent, so a caller can look without
  // raising a message.
  EXPECT_FALSE(extensions::scr_get_installed_extensions(*services));
  EXPECT_EQ(harness.dialogs().asked().size(), asked);
}

TEST_F(ExtensionOperations, TheMenuReportsAFailedInstall) {
  // The queued answer is the file picked in the dialog. The requirement fails before the install
  // question, so no second answer is needed.
  harness.dialogs().push_answer({true, write_extension(named("V", R"({"bridge_version": "3000.0.0"})"))});
  extensions::menu_install_extension(*services);
  // The menu puts its own line before the reason, which the operation itself returns without
  // showing it.
  EXPECT_EQ(last_asked(),
            "Failed to install the selected extension.\nThis extension requires DRUVO version \u20683000.0.0\u2069 or "
            "higher to work.\nInstallation canceled.");
}

// A name may hold no line break, but a next-line control (U+0085) or a
// right-to-left override is a file name all the same: the message that the
// copy could not be kept shows it as one line set apart from its words.
TEST_F(ExtensionOperations, AFailedCopyTellsTheNameAsOneLine) {
  std::filesystem::remove_all(harness.path("bridge/extensions/installed"));
  harness.write_file("bridge/extensions/installed", "a file where the folder would be");
  // The override and the next-line control come out as one space in the message. The file gets a
  // plain name of its own, so the odd one matters only where the copy is made.
  harness.dialogs().push_answer({true, write_extension(named("Overlay\u202E\u0085Installed."), "overlay.dvx")});
  harness.dialogs().push_answer({true, "1"});  // install it
  extensions::menu_install_extension(*services);
  EXPECT_THAT(last_asked(), ::testing::StartsWith("Failed to install the selected extension.\nThe copy of extension "
                                                  "\u2068Overlay Installed.\u2069 could not be kept ("));
  // The copy is made before the page is written, so a failure there leaves the page untouched.
  EXPECT_EQ(page(), kPage);
}

}  // namespace
