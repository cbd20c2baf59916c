// The main window's menu actions, tray and keys in the running program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/obj_main.h"
#include "app/window_openers.h"
#include "app/ws_test_client.h"
#include "platform/desktop.h"
#include "ui/frame/window.h"
#include "runtime/graphics/display.h"
#include "runtime/containers/lists.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/program_harness.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/about/about.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/main_window/side_menu.h"

namespace {

using test_support::ProgramHarness;
using ::testing::HasSubstr;

// Starts the program with its app server on a free port and with minimising to the tray switched
// on, and lets a test pick a menu entry by its code.
struct MenuProgram {
  MenuProgram() {
    test_support::HeldPort free;
    // Holding a port finds a free number. It must be released before start, or the program could
    // not listen on it.
    port = free.port();
    free.release();
    // Numbers are stored as quoted reals with six decimals, so port 8080 is written as
    // "8080.000000". The file must be there before start, which reads it.
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\nminimize_totray=\"1.000000\"\r\n");
    // ASSERT macros can't be used in a constructor, so the result is kept and each test asserts it
    // first.
    started = harness.start();
  }
  // The code goes into the context first because the event takes no argument. The action runs
  // inside user_event, so its effects can be checked at once, without a frame.
  void pick(double code) {
    harness.subsystems().context.show_menu_option = code;
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  }
  ProgramHarness harness;
  int port = 0;
  bool started = false;
};

// A modal dialog stops the frames; the app client is answered all the same.
TEST(MainWindowMenuProgram, AnAppClientIsAnsweredWhileAModalDialogIsOpen) {
  MenuProgram program;
  ASSERT_TRUE(program.started);
  bool in_dialog = false;
  rt::Runtime& runtime = program.harness.runtime();
  // The client calls this while it waits. Outside the dialog it steps whole frames. Inside it,
  // stepping a frame would hide the very thing under test, so it runs the dialog backend's modal
  // work instead.
  app_test::WsTestClient client(program.port, [&] {
    if (in_dialog)
      runtime.dialogs().backend().run_modal_work();  // only what a modal dialog runs
    else
      program.harness.step_frames(1);
  });
  ASSERT_TRUE(client.open());
  // The handshake is finished with normal frames, so that the request sent during the dialog is
  // the one thing left to answer.
  client.send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  ASSERT_TRUE(client.receive());

  std::optional<std::string> answered;
  // The callback runs while the dialog is open. It sets in_dialog back before it returns, so later
  // waits step frames again.
  program.harness.dialogs().set_open_rounds(1, [&](int) {
    in_dialog = true;
    client.send(R"({"rq":"GetVersion","id":"during"})");
    answered = client.receive(200);
    in_dialog = false;
  });
  // Taken just before the pick, and compared after it to prove that the answer came without a
  // frame.
  const std::int64_t frames = runtime.instances().frame_count();
  // Without a page the open-file dialog comes at once.
  std::filesystem::remove(program.harness.path("bridge/bridge.html"));
  program.pick(ui::main_window::menu_code::kSelectBridge);
  ASSERT_EQ(program.harness.dialogs().asked().size(), 1u);
  EXPECT_EQ(program.harness.dialogs().asked()[0].kind, rt::DialogKind::OpenFile);
  EXPECT_EQ(runtime.instances().frame_count(), frames) << "no frame ran while the dialog was open";
  // This fails both when no answer came and when the dialog's callback never ran.
  ASSERT_TRUE(answered);
  EXPECT_THAT(*answered, HasSubstr(R"("id": "during")"));
  EXPECT_FALSE(client.closed_by_server(5));
}

TEST(MainWindowMenuProgram, TheTrayHidesAndShowsTheProgram) {
  MenuProgram program;
  ASSERT_TRUE(program.started);
  platform::Desktop& desktop = program.harness.runtime().desktop();
  // A tray choice is carried out by the program in the next frame, hence the step after each one.
  desktop.tray_choice(platform::TrayChoice::Toggle);
  program.harness.step_frames(1);
  EXPECT_FALSE(desktop.window_visible());
  // Visibility is held in three places, the desktop, the main object and the display, and they
  // must change together.
  EXPECT_FALSE(program.harness.main().visible());
  // The program's window itself goes and comes back.
  rt::Display& display = program.harness.runtime().display();
  EXPECT_FALSE(display.window_visible());
  ASSERT_EQ(desktop.balloons().size(), 1u);
  desktop.tray_choice(platform::TrayChoice::Show);
  program.harness.step_frames(1);
  EXPECT_TRUE(desktop.window_visible());
  EXPECT_TRUE(program.harness.main().visible());
  EXPECT_TRUE(display.window_visible());
  desktop.tray_choice(platform::TrayChoice::Quit);
  // Quitting may take more than one frame, so a few are allowed before the program must have
  // stopped.
  program.harness.step_frames(10);
  EXPECT_FALSE(program.harness.running());
}

// Every window the main menu names has its row in the program's table, so
// no pick toasts that its window is missing.
TEST(MainWindowMenuProgram, EveryWindowOfTheMenuOpens) {
  namespace code = ui::main_window::menu_code;
  MenuProgram program;
  ASSERT_TRUE(program.started);
  // These codes are looked up without opening their windows; one of them is then picked for real
  // below.
  for (const int window : {code::kSettings, code::kObsWindow, code::kTwitchWindow, code::kYouTubeWindow,
                           code::kVariableViewer, code::kOngoingButtons, code::kAbout})
    EXPECT_NE(app::find_window_opener(window), nullptr) << window;
  program.pick(code::kYouTubeWindow);
  program.harness.step_frames(2);
  for (const std::string& alert : program.harness.alerts())
    EXPECT_THAT(alert, ::testing::Not(::testing::HasSubstr("not available yet")));
  EXPECT_TRUE(program.harness.running());
}

// The program's table of windows: a pick from a menu arrives with the input
// taken and the menu's hand-back armed; the window holds the input all the
// same until it closes.
TEST(MainWindowMenuProgram, AboutOpensFromTheWindowTableAndHoldsTheInputUntilItCloses) {
  MenuProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_NE(app::find_window_opener(ui::main_window::menu_code::kAbout), nullptr);
  // The check in the other direction: a row whose code no menu action knows could not be reached
  // from a menu.
  for (const app::WindowOpener& row : app::window_openers())
    EXPECT_NE(ui::main_window::find_menu_action(row.code), nullptr) << row.code;
  program.harness.step_frames(2);
  // A reference to the live field, so the later reads show what the program has done to it.
  double& main_hears = program.harness.subsystems().interface.main_window.allow_click;
  main_hears = 0;
  // Together with the 0 above, this is the state a menu leaves behind: input taken, and an alarm
  // of one frame that would give it back.
  program.harness.main().set_alarm(ui::frame::kInputAlarm, 1);
  program.pick(ui::main_window::menu_code::kAbout);
  rt::InstanceSystem& instances = program.harness.runtime().instances();
  ASSERT_TRUE(instances.exists<ui::about::ObjAboutWindow>());
  // Three frames outlast the alarm of 1, so a window that did not hold the input would have let it
  // go by now.
  program.harness.step_frames(3);
  EXPECT_EQ(main_hears, 0);
  instances.first<ui::about::ObjAboutWindow>()->close();
  program.harness.step_frames(2);
  EXPECT_EQ(main_hears, 1);
}

TEST(MainWindowMenuProgram, CtrlNAddsOneDeckWhateverHoldsTheKeysAndHoweverQuickItIsTyped) {
  // Key events by batch: each batch comes between two frames.
  using Batches = std::vector<std::vector<std::pair<int, bool>>>;
  constexpr int Ctrl = rt::vk::kControl, N = 'N';
  // One event batch, then a frame: Ctrl goes down, N goes down while Ctrl is held, and both come
  // up together.
  const Batches by_hand = {{{Ctrl, true}}, {{N, true}}, {{N, false}, {Ctrl, false}}};
  struct Case {
    const char* what;
    std::function<void(ProgramHarness&)> before;
    Batches keys;
  };
  // The first rows change what holds the keys, the last two change the timing. With all four
  // events in one batch, neither key is down any more when the frame runs, so the press itself has
  // to be noticed. In the script's row Ctrl is up again by then, though it was down when N was
  // pressed.
  const std::vector<Case> cases = {
      {"nothing", {}, by_hand},
      {"a text box has the keys", [](ProgramHarness& h) { h.subsystems().context.text_box_id = 7; }, by_hand},
      {"a popup menu is open",
       [](ProgramHarness& h) {
         ui::menus::MenuList list;
         list.add("Save DRUVO Backup", 400.0);
         ui::menus::open_menu(h.subsystems().context, std::move(list), h.main());
       },
       by_hand},
      {"a window in front holds the main window's input, as the deck editor does",
       [](ProgramHarness& h) {
         h.subsystems().interface.main_window.allow_click = 0;
         h.main().set_alarm(ui::frame::kInputAlarm, -1);
       },
       by_hand},
      {"all four keys between two frames", {}, {{{Ctrl, true}, {N, true}, {N, false}, {Ctrl, false}}}},
      {"as a script types it, letting go of Ctrl first",
       {},
       {{{Ctrl, true}}, {{N, true}, {Ctrl, false}, {N, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program for each case, so that an open menu, a text box's hold or an added deck
    // doesn't reach the next one.
    ProgramHarness harness{"app/main_window_decks"};
    ASSERT_TRUE(harness.start());
    harness.step_frames(2);
    // Rows with nothing to prepare leave the function empty, and calling an empty std::function
    // would throw.
    if (c.before) c.before(harness);
    harness.step_frames(1);
    rt::ListStore& lists = harness.runtime().lists();
    const std::size_t before = lists.size(harness.subsystems().decks.main_json);
    rt::Input& input = harness.runtime().input();
    for (const auto& batch : c.keys) {
      // No frame runs inside a batch, so the program gets its events all at once, in the order
      // written.
      for (const auto& [code, down] : batch) down ? input.inject_key_down(code) : input.inject_key_up(code);
      harness.step_frames(1);
    }
    // The extra frames give a second, unwanted deck time to appear. The count must be exactly one
    // higher, neither missed nor doubled.
    harness.step_frames(3);
    EXPECT_EQ(lists.size(harness.subsystems().decks.main_json), before + 1);
  }
}

TEST(MainWindowMenuProgram, DeckCodesReachTheDeckOperations) {
  ProgramHarness harness{"app/main_window_decks"};
  ASSERT_TRUE(harness.start());
  harness.step_frames(2);
  rt::ListStore& lists = harness.runtime().lists();
  const std::size_t before = lists.size(harness.subsystems().decks.main_json);
  harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kAddDeck);
  harness.main().user_event(app::ObjMainEvent::MenuAction);
  // Checked without stepping a frame, as the menu event adds the deck before it returns.
  EXPECT_EQ(lists.size(harness.subsystems().decks.main_json), before + 1);
  harness.subsystems().interface.main_window.selected_deck = 0;
  // The answer must be queued before the event, because the question is asked and answered within
  // it.
  harness.dialogs().push_answer({false, ""});  // No to the delete question
  harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kDeleteDeck);
  harness.main().user_event(app::ObjMainEvent::MenuAction);
  EXPECT_EQ(lists.size(harness.subsystems().decks.main_json), before + 1);
  // One dialog in all shows that adding a deck asked nothing and that deleting asked once.
  ASSERT_EQ(harness.dialogs().asked().size(), 1u);
  EXPECT_EQ(harness.dialogs().asked()[0].kind, rt::DialogKind::Question);
}

TEST(MainWindowMenuProgram, TheSideMenuIconsRunTheDeckOperations) {
  ProgramHarness harness{"app/main_window_decks"};
  ASSERT_TRUE(harness.start());
  harness.step_frames(2);
  rt::ListStore& lists = harness.runtime().lists();
  const rt::Handle decks = harness.subsystems().decks.main_json;
  const std::size_t before = lists.size(decks);
  auto& window = harness.subsystems().interface.main_window;
  // The same callbacks that the side menu's icons use, called here directly without mouse or
  // drawing.
  const ui::main_window::SideMenuActions actions = harness.main().side_menu_actions();
  actions.add_deck();
  EXPECT_EQ(lists.size(decks), before + 1);
  window.selected_deck = 0;
  actions.move_right();
  // Moving the deck right takes the selection along, from index 0 to 1, so the delete below
  // concerns the same deck.
  EXPECT_EQ(window.selected_deck, 1);
  harness.dialogs().push_answer({false, ""});
  actions.delete_deck();
  // The dialog also proves that the delete got as far as its question, since the answer No leaves
  // no other trace.
  ASSERT_EQ(harness.dialogs().asked().size(), 1u);
  EXPECT_THAT(harness.dialogs().asked()[0].text, HasSubstr("Do you wish to delete this deck?"));
}

}  // namespace
