// A popup menu open when the update check's answer comes: the menu closes
// without a choice and the update window reports to the menu's opener, so
// one window answers the mouse at a time and the opener hears again only
// once the update window is gone.
#include <gtest/gtest.h>

#include <string>

#include "app/startup.h"
#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "integrations/updates/updater.h"
#include "peers/update_host_peer.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "ui/frame/window.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/check_version/check_version.h"
#include "ui/windows/deck_editor/deck_editor.h"

namespace {

using test_support::ProgramHarness;
using ui::check_version::ObjCheckVersion;

TEST(UpdateMenuProgram, AMenuOpenWhenTheAnswerComesClosesAndItsOpenerWaitsForTheUpdateWindow) {
  rt::Runtime scrambler;
  test_peers::UpdateHostPeer host(
      [&scrambler](const std::string& text) { return core::scr_hide_update(scrambler.buffers(), text, true); });
  const std::string manifest = R"({"core": "1.0", "druvodeck": "1.0", "bridge": "1.0", "beta": false, "stable": "s",)"
                               R"( "x64": "{}", "x86": "{}"})";
  host.set_manifest("latest", manifest);
  host.set_manifest("previous", manifest);

  for (const bool from_deck_editor : {false, true}) {
    SCOPED_TRACE(from_deck_editor ? "the deck editor's menu" : "the main window's menu");
    ProgramHarness harness{"app/main_window_decks"};
    harness.write_file("settings.ini", "[settings]\r\nautoCheckUpdates=\"2.000000\"\r\nmost_recent=\"0\"\r\n"
                                       "update_address=\"" + host.url() + "\"\r\n");
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    app::Subsystems& g = harness.subsystems();
    rt::InstanceSystem& instances = harness.runtime().instances();
    double& main_hears = g.interface.main_window.allow_click;
    ui::deck_editor::ObjDeckEditor* editor = nullptr;
    if (from_deck_editor) {
      ASSERT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
      harness.step_frames(3);
      editor = instances.first<ui::deck_editor::ObjDeckEditor>();
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(editor->allow_click);
    }
    // The main window hears unless the deck editor took its input.
    ASSERT_EQ(main_hears > 0.5, !from_deck_editor);
    ui::menus::MenuList list;
    list.add("Rename", 1.0);
    rt::Instance& opener = from_deck_editor ? static_cast<rt::Instance&>(*editor) : harness.main();
    if (editor) {
      ui::menus::scr_show_menu(g.context, std::move(list), *editor);
    } else {
      // As the main window's own menus open.
      ui::menus::open_menu(g.context, std::move(list), harness.main());
      main_hears = 0;
    }
    harness.step_frames(1);
    ASSERT_NE(instances.first<ui::menus::ObjShowMenu>(), nullptr);

    app::send_update_check(harness.runtime(), g);
    integrations::updates::Updater& updater = *g.integrations.updater;
    ASSERT_TRUE(test_support::step_until(harness, [&] { return !updater.windows().empty(); }, 4000));
    ObjCheckVersion* window = instances.first<ObjCheckVersion>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(instances.first<ui::menus::ObjShowMenu>(), nullptr) << "the menu closed";
    EXPECT_EQ(window->master_id, opener.id());
    EXPECT_EQ(opener.alarm(ui::frame::kInputAlarm), rt::kAlarmOff) << "the menu's hand-back is cancelled";

    // Only the update window hears, for as long as it is open.
    const auto hearing = [&] {
      std::string who;
      if (main_hears > 0.5) who += "main ";
      instances.each<ui::frame::Window>([&](ui::frame::Window& w) {
        if (w.allow_click) who += w.object_name() + " ";
      });
      return who;
    };
    harness.step_frames(5);
    EXPECT_EQ(hearing(), "obj_check_version ");
    // A press away from the update window, which would close a menu left
    // open, wakes no one else.
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(2, 2);
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(3);
    EXPECT_EQ(hearing(), "obj_check_version ");
    ASSERT_EQ(instances.first<ObjCheckVersion>(), window);

    window->close_window();
    EXPECT_TRUE(updater.windows().empty());
    harness.step_frames(2);
    EXPECT_EQ(hearing(), from_deck_editor ? "obj_deck_editor " : "main ");
  }
}

}  // namespace
