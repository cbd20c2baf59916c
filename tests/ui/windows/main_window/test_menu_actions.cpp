/*
 * Dispatches menu codes and checks what each sets off: a hook, a dialog, a toast, a launch, a
 * clipboard text or a settings entry, and what must stay untouched. Answers to dialogs are queued
 * before the dispatch, because the dispatch asks for them while it runs. The cases of a table
 * build their own MenuWorld, so alerts, messages and files of one cannot show up in the next. The
 * flag allow_click is shared by menus and windows: 0 means that one of them holds the input, 1
 * that the main window has it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "menu_world.h"
#include "runtime/system/clipboard.h"
#include "ui/windows/about/about.h"

namespace {

using main_window_test::MenuWorld;
using ui::main_window::MenuAction;
namespace code = ui::main_window::menu_code;

// Strictly rising codes prove order and uniqueness together, and the set compared at the end
// catches a missing or an additional code. The start at -1 lets code 0 pass. The look-up is
// compared by address, so the table must hand out the same stored entries on each call; a copy
// with equal contents would fail.
TEST(MenuActions, TheTableHoldsEveryCodeOnceInOrder) {
  const std::set<int> expected{0,   1,   2,   3,   4,   5,   6,   100, 101, 102, 103, 104, 105, 106, 107, 200, 201,
                               202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 300, 301, 302, 400, 401, 999};
  std::set<int> codes;
  int last = -1;
  for (const MenuAction& action : ui::main_window::menu_actions()) {
    EXPECT_GT(action.code, last);
    last = action.code;
    codes.insert(action.code);
    EXPECT_EQ(ui::main_window::find_menu_action(action.code), &action);
  }
  EXPECT_EQ(codes, expected);
}

// Codes 101 and 999 stand in the table, yet dispatch refuses them just as it refuses 7 and 1000,
// which do not. The fractions must not be cut to 0 and 200, the text "200" must not be read as a
// number, and 1e300 does not fit an int, so the value has to be checked before it is converted.
TEST(MenuActions, ValuesThatAreNoActionDoNothing) {
  const std::vector<ui::MenuCode> values{-1.0, 7.0, 1000.0, 101.0, 999.0, 0.5, 200.25, std::string("200"), 1e300};
  for (const ui::MenuCode& value : values) {
    MenuWorld m;
    EXPECT_FALSE(m.dispatch(value));
    EXPECT_TRUE(m.alerts.alerts.empty());
    EXPECT_TRUE(m.dialogs->asked().empty());
    EXPECT_TRUE(m.launcher.opened.empty());
    // A refused value must not take the input either, since no window would follow to give it
    // back.
    EXPECT_EQ(m.state.allow_click, 1);
  }
}

TEST(MenuActions, EntriesOfTheDecksWindowsAndExtensionsGoToTheirHookAndToastNothing) {
  for (int each : {0, 1, 2, 3, 4, 5, 6, 100, 102, 103, 104, 105, 106, 201, 202, 204, 205, 211}) {
    SCOPED_TRACE(each);
    MenuWorld m;
    // A page is present, so a message about a missing one cannot come in place of the hook.
    m.bridge_path = m.folder.write("bridge.html", "<!--Bridge V7-->");
    EXPECT_TRUE(m.dispatch(double(each), "Some Extension"));
    // Comparing the whole list shows that one hook ran, once, with the code unchanged.
    EXPECT_EQ(m.hooked, std::vector<int>{each});
    EXPECT_TRUE(m.alerts.alerts.empty());
    EXPECT_TRUE(m.dialogs->asked().empty());
  }
}

TEST(MenuActions, HooksTakeTheirCodesAndWindowsTakeTheInput) {
  MenuWorld m;
  std::vector<int> decks, windows;
  std::vector<std::string> extensions;
  m.services->deck_action = [&](int c) { decks.push_back(c); };
  // The About window serves for any code here: what matters is that a real window opens with the
  // main window as its opener and takes the input. The result tells the dispatcher whether a
  // window came up.
  m.services->open_window = [&](int c) {
    windows.push_back(c);
    return ui::about::open(m.main->opener(), m.world.context()) != nullptr;
  };
  m.services->extension_action = [&](int c, const std::string& t) { extensions.push_back(std::to_string(c) + t); };
  for (int each : {0, 3, 6}) m.dispatch(double(each));
  EXPECT_EQ(decks, (std::vector<int>{0, 3, 6}));
  // Deck actions open no window here, so the input stays with the main window.
  EXPECT_EQ(m.state.allow_click, 1);

  // A pick from a menu: the closing menu has armed alarm 11 already.
  m.state.allow_click = 0;
  m.main->set_alarm(ui::frame::kInputAlarm, 1);
  m.dispatch(double(code::kObsWindow));
  EXPECT_EQ(windows, std::vector<int>{102});
  EXPECT_EQ(m.state.allow_click, 0);
  // The dispatch has to switch the alarm off. Left at 1 it would run out in the next step and give
  // the input back underneath the open window.
  EXPECT_EQ(m.main->alarm(ui::frame::kInputAlarm), rt::kAlarmOff);
  m.world.step(3);
  EXPECT_EQ(m.state.allow_click, 0) << "the window holds the input until it closes";

  // The hook joins its two arguments, so "204Timer Pack" shows that both the code and the
  // extension's name arrived.
  m.dispatch(double(code::kUninstallExtension), "Timer Pack");
  EXPECT_EQ(extensions, std::vector<std::string>{"204Timer Pack"});
  EXPECT_TRUE(m.alerts.alerts.empty());
}

// Runs once with the input free and once as after a pick from a menu, where allow_click is already
// 0 and the alarm is armed. An open that insisted on free input would fail the second run.
TEST(MenuActions, AboutOpensEvenFromAMenuAndHoldsTheInput) {
  for (bool from_menu : {false, true}) {
    MenuWorld m;
    if (from_menu) {
      m.state.allow_click = 0;
      m.main->set_alarm(ui::frame::kInputAlarm, 1);
    }
    m.dispatch(double(code::kAbout));
    m.world.step(2);
    EXPECT_TRUE(m.world.instances().exists<ui::about::ObjAboutWindow>()) << from_menu;
    EXPECT_EQ(m.state.allow_click, 0);
    // Closing is what gives the input back; the steps after it let the destroyed window go and the
    // flag return to 1.
    m.world.instances().first<ui::about::ObjAboutWindow>()->destroy();
    m.world.step(2);
    EXPECT_EQ(m.state.allow_click, 1) << "input comes back once the window is gone";
  }
}

// One attempt to select a page: the state before, the queued answers and the expected outcome. An
// answer "@" stands for the full path of the chosen file, which is known only once the world and
// its folder exist.
struct SelectBridgeCase {
  const char* name;
  bool page_before;           // a page is selected already
  // In the order of asking: with a page selected, the question comes first and the file dialog
  // second, so a No needs just one answer.
  std::vector<rt::DialogAnswer> answers;
  const char* chosen_content;  // written at "Pages/My Bridge.html"; null: no file
  bool selected;
  const char* message_key;     // in section Bridge, or null
  int questions;
};

// The content decides, not the file name: a page with a Bridge marker is accepted, V5 as well as
// V7 and even beside the other marker. The other marker alone counts as outdated, and no marker at
// all as corrupted. Path, settings and toast change together or not at all.
TEST(MenuActions, SelectingTheBridgePage) {
  const std::string chosen = "Pages/My Bridge.html";
  const std::vector<SelectBridgeCase> cases{
      {"no page yet: no question", false, {{true, "@"}}, "<html><!--Bridge V5--></html>", true, nullptr, 0},
      {"both markers: the Bridge wins", false, {{true, "@"}}, "<!--Zentrovaxil V3--><!--Bridge V7-->", true, nullptr, 0},
      {"an older page", false, {{true, "@"}}, "<!--Zentrovaxil V3-->", false, "isOutdated", 0},
      {"not a page", false, {{true, "@"}}, "hello", false, "isCorrupted", 0},
      {"cancelled", false, {{false, ""}}, "<!--Bridge V7-->", false, nullptr, 0},
      {"a path that names no file", false, {{true, "@"}}, nullptr, false, nullptr, 0},
      {"No to a new one", true, {{false, ""}}, "<!--Bridge V7-->", false, nullptr, 1},
      {"Yes to a new one", true, {{true, "1"}, {true, "@"}}, "<!--Bridge V7-->", true, nullptr, 1},
  };
  for (const SelectBridgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuWorld m;
    // The entry starts as "old", so both a write and the absence of one can be seen in the file.
    m.folder.write("settings.ini", "[settings]\nbridge_path=\"old\"\n");
    const std::string old_page = m.folder.write("old/Bridge.html", "<!--Bridge V7-->");
    m.bridge_path = c.page_before ? old_page : std::string();
    const std::string before = m.bridge_path;
    if (c.chosen_content) m.folder.write(chosen, c.chosen_content);
    // The answer is taken by value because its "@" is replaced, while the cases are const.
    for (rt::DialogAnswer answer : c.answers) {
      if (answer.text == "@") answer.text = m.folder.path() + chosen;
      m.dialogs->push_answer(answer);
    }
    m.dispatch(double(code::kSelectBridge));

    int questions = 0;
    // The comparison adds 1 for a question and 0 for another kind; the file dialog is in the same
    // list and must not be counted.
    for (const auto& asked : m.dialogs->asked()) questions += asked.kind == rt::DialogKind::Question;
    EXPECT_EQ(questions, c.questions);
    const std::string full = m.folder.path() + chosen;
    if (c.selected) {
      EXPECT_EQ(m.bridge_path, full) << "the letter case stays";
      // Only the entry is searched for, so the rest of the file may be written anew. A refused
      // pick, below, must leave the file the same to the byte.
      EXPECT_NE(m.folder.read("settings.ini").find("bridge_path=\"" + full + "\""), std::string::npos)
          << m.folder.read("settings.ini");
      EXPECT_EQ(m.alerts.alerts, std::vector<std::string>{"New Bridge has been selected: " + full});
    } else {
      EXPECT_EQ(m.bridge_path, before);
      EXPECT_EQ(m.folder.read("settings.ini"), "[settings]\nbridge_path=\"old\"\n");
      EXPECT_TRUE(m.alerts.alerts.empty());
    }
    // Cancelling, and a path that names no file, end without a message although nothing was
    // selected; only outdated and corrupted pages are explained to the user.
    if (c.message_key)
      EXPECT_EQ(m.messages(), std::vector<std::string>{m.text("Bridge", c.message_key)});
    else
      EXPECT_TRUE(m.messages().empty());
  }
}

TEST(MenuActions, TheBridgePageIsOpenedShownAndCopiedAsOneArgument) {
  MenuWorld m;
  // A name a shell would read as two commands.
  m.bridge_path = m.folder.write("my pages/bridge; rm -rf ~.html", "<!--Bridge V7-->");
  // Earlier contents make it visible that the copy replaces them.
  m.world.runtime().clipboard().set_text("what the user copied");
  m.dispatch(double(code::kOpenBridge));
  m.dispatch(double(code::kRevealBridge));
  m.dispatch(double(code::kCopyBridgePath));
  // Two launches for three actions: opening passes the page, revealing passes its folder, and
  // copying starts nothing. Each argument is one string with its spaces and semicolon intact.
  EXPECT_EQ(m.launcher.opened, (std::vector<std::string>{m.bridge_path, m.folder.path() + "my pages"}));
  EXPECT_EQ(m.world.runtime().clipboard().text(), m.bridge_path);
  // Copying is the only one of the three that toasts, as its result cannot be seen otherwise.
  EXPECT_EQ(m.alerts.alerts, std::vector<std::string>{m.text("Bridge", "copiedToClipboard")});
  EXPECT_TRUE(m.messages().empty());
}

// Opening needs both a page and an open server, so it appears twice, each time with one of them
// lacking. Revealing and copying are tested for the page alone.
TEST(MenuActions, WithoutABridgePageOrAppServerNothingStarts) {
  struct Case {
    int code;
    bool page;
    bool server;
    const char* section;
    const char* key;
  };
  const std::vector<Case> cases{
      {code::kOpenBridge, false, true, "Bridge", "notFound"},
      {code::kOpenBridge, true, false, "Bridge", "allowedIsOff"},
      {code::kRevealBridge, false, true, "Bridge", "notFound"},
      {code::kCopyBridgePath, false, true, "Bridge", "notFound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    MenuWorld m;
    // The path "gone.html" is set but never written: a page that was selected once and has
    // vanished since, not an empty path.
    m.bridge_path = c.page ? m.folder.write("bridge.html", "<!--Bridge V7-->") : m.folder.path() + "gone.html";
    // A negative socket means that the server is closed; 3 is just some number that is not
    // negative.
    m.socket = c.server ? 3 : -1;
    m.world.runtime().clipboard().set_text("kept");
    m.dispatch(double(c.code));
    // A missing page is named with the folder it was looked for in.
    const std::string expected = std::string(c.key) == "notFound"
                                     ? "No Bridge found.\n\nThe program looked for the file \"gone.html\" in the folder \"" +
                                           m.folder.path() + "\"."
                                     : m.text(c.section, c.key);
    EXPECT_EQ(m.messages(), std::vector<std::string>{expected});
    EXPECT_TRUE(m.launcher.opened.empty());
    EXPECT_EQ(m.world.runtime().clipboard().text(), "kept");
  }
}

TEST(MenuActions, WebPagesOpenTheirAddressesAndRefuseOptionsOfTheOpener) {
  MenuWorld m;
  // An opener would read an address with a leading dash as an option. Of the four codes sent below
  // this one is refused with a toast, and the other three are launched in order.
  m.services->addresses.outside_extensions_b = "--help";
  for (int each : {208, 209, 210, 302}) m.dispatch(double(each));
  // A default object supplies the expected addresses, since only one field of the services' set
  // was changed.
  const ui::main_window::MenuAddresses a;
  EXPECT_EQ(m.launcher.opened,
            (std::vector<std::string>{a.official_extensions, a.outside_extensions_a, a.druvo_deck_store}));
  ASSERT_EQ(m.alerts.alerts.size(), 1u);
  EXPECT_NE(m.alerts.alerts[0].find("cannot be opened"), std::string::npos);

  m.launcher.fail = true;
  m.dispatch(double(code::kOfficialExtensions));
  // The launcher's own error text reaches the user. The last toast is read because the one for the
  // refused address is still in the list.
  EXPECT_EQ(m.alerts.alerts.back(), "xdg-open is not installed");
}

// The program must exist, be executable and find the server open. A file without the right to
// execute is reported as missing, the same as no file.
TEST(MenuActions, DruvoDeckStartsByItsArgumentVectorOrIsMissing) {
  struct Case {
    const char* name;
    bool installed;
    bool executable;
    bool server;
    const char* key;  // the message, or null when it starts
  };
  const std::vector<Case> cases{
      {"not installed", false, false, true, "isMissing"},
      {"not a program", true, false, true, "isMissing"},
      {"server closed", true, true, false, "allowedIsOff"},
      {"starts", true, true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuWorld m;
    m.socket = c.server ? 3 : -1;
    std::string program;
    if (c.installed) program = m.folder.write("DRUVO Deck/DRUVO Deck", "#!/bin/sh\n", c.executable);
    m.dispatch(double(code::kOpenDruvoDeck));
    if (c.key) {
      EXPECT_TRUE(m.launcher.started.empty());
      const std::string expected = std::string(c.key) == "isMissing"
                                       ? "\"DRUVO Deck\" is missing from the DRUVO Deck Folder.\n\nThe program "
                                         "looked for the file \"DRUVO Deck\" in the folder \"" +
                                             m.folder.path() + "DRUVO Deck/\"."
                                       : m.text("Bridge", c.key);
      EXPECT_EQ(m.messages(), std::vector<std::string>{expected});
    } else {
      // One argument vector with one element: the path has spaces in it and must not be split. The
      // working folder is the one above the program's own folder.
      EXPECT_EQ(m.launcher.started, std::vector<std::vector<std::string>>{{program}});
      EXPECT_EQ(m.launcher.started_in, std::vector<std::string>{m.folder.path()});
      EXPECT_TRUE(m.messages().empty());
    }
  }
}

TEST(MenuActions, TheLanAddressComesFromTheInterfacesNotTheClipboard) {
  for (const std::string address : {"192.168.1.20", ""}) {
    SCOPED_TRACE(address);
    MenuWorld m;
    m.launcher.address = address;
    // A decoy: an action that read the address out of copied text would find a different one here
    // and fail both runs.
    m.world.runtime().clipboard().set_text("Windows IP Configuration\r\n   IPv4 Address. . . : 10.9.9.9\r\n");
    m.dispatch(double(code::kLanAddress));
    // An empty address is how the launcher reports that the look-up found nothing.
    if (!address.empty()) {
      EXPECT_EQ(m.world.runtime().clipboard().text(), address);
      EXPECT_EQ(m.alerts.alerts, std::vector<std::string>{m.text("generalAlerts", "lapIPCopied")});
    } else {
      EXPECT_EQ(m.world.runtime().clipboard().text(),
                "Windows IP Configuration\r\n   IPv4 Address. . . : 10.9.9.9\r\n")
          << "a failed look-up leaves the user's clipboard alone";
      EXPECT_EQ(m.alerts.alerts, std::vector<std::string>{m.text("generalAlerts", "lanIPFail")});
    }
    EXPECT_TRUE(m.launcher.started.empty()) << "no program runs to learn it";
  }
}

TEST(MenuActions, BackupsAskForTheirFileAndACancelChangesNothing) {
  MenuWorld m;
  m.dialogs->push_answer({false, ""});
  m.dispatch(double(code::kSaveBackup));
  m.dialogs->push_answer({false, ""});
  m.dispatch(double(code::kLoadBackup));
  // Stops the test here if a dialog is missing, because the next lines index both entries.
  ASSERT_EQ(m.dialogs->asked().size(), 2u);
  EXPECT_EQ(m.dialogs->asked()[0].kind, rt::DialogKind::SaveFile);
  EXPECT_EQ(m.dialogs->asked()[1].kind, rt::DialogKind::OpenFile);
  // A cancelled load must not end the run.
  EXPECT_TRUE(m.world.instances().running());
}

}  // namespace
