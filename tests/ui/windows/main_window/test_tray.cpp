/*
 * Sends tray events to the main window's handler as maps with a number under "Type" and checks
 * what the window does. Hiding and showing must keep three records in step: the tray state, the
 * desktop window and the flag of the alerts, besides the visibility of the instances. Shutdowns,
 * update checks and calls to the front are counted through hooks, so an unwanted call shows as
 * well as a missing one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "menu_world.h"
#include "platform/desktop.h"
#include "support/held_tray_icon.h"
#include "runtime/containers/maps.h"
#include "ui/windows/main_window/tray.h"

namespace {

using platform::TrayChoice;
using ui::main_window::TrayServices;
using ui::main_window::TrayState;

class Plain final : public rt::Instance {};

// The services are built from the menu world and the tray state, so those two must be declared
// first: members are initialised in the order of declaration.
struct TrayWorld {
  main_window_test::MenuWorld m;
  TrayState state;
  TrayServices services{m.world.context(), m.alerts, state};
  Plain* shown = nullptr;
  Plain* hidden = nullptr;
  int shutdowns = 0;
  int update_checks = 0;
  int fronts = 0;
  bool editor_open = false;

  explicit TrayWorld(double minimize_totray, bool on_a_tray = true) {
    // Without this icon the desktop has no tray to hide in, which the handler must notice even
    // when minimize_totray is on.
    if (on_a_tray) m.world.runtime().desktop().set_tray_icon(std::make_unique<test_support::HeldTrayIcon>());
    services.minimize_totray = minimize_totray;
    services.version = "2.4.1";
    services.shutdown = [this] { ++shutdowns; };
    services.check_for_updates = [this] { ++update_checks; };
    services.deck_editor_open = [this] { return editor_open; };
    shown = &m.world.instances().create<Plain>();
    hidden = &m.world.instances().create<Plain>();
    // Already invisible before any hiding, to show that showing the window again restores what was
    // visible and does not simply turn everything on.
    hidden->set_visible(false);
    platform::WindowHooks hooks;
    hooks.bring_to_front = [this] { ++fronts; };
    m.world.runtime().desktop().set_window_hooks(hooks);
  }
  // The sender owns the map and destroys it right after the call, so the handler has to finish
  // with it before it returns. The type is a double, which lets fractions be sent.
  void send(double type) {
    rt::MapStore& maps = m.world.runtime().maps();
    const rt::Handle event = maps.create();
    maps.set(event, "Type", type);
    ui::main_window::tray_event(services, event);
    maps.destroy(event);
  }
  bool desktop_visible() { return m.world.runtime().desktop().window_visible(); }
  std::size_t balloons() { return m.world.runtime().desktop().balloons().size(); }
};

TEST(Tray, EachTypeDoesItsPart) {
  struct Case {
    const char* name;
    double minimize_totray;
    bool on_a_tray;
    std::vector<double> types;
    double window_visible;
    bool main_visible;  // the instance that was visible
    std::size_t balloons;
    int fronts;
    int shutdowns;
    int update_checks;
  };
  const std::vector<Case> cases{
      {"toggle off does nothing", 0, true, {2}, 1, true, 0, 0, 0, 0},
      {"toggle hides with a balloon", 1, true, {2}, 0, false, 1, 1, 0, 0},
      {"toggle twice shows again", 1, true, {2, 2}, 1, true, 1, 2, 0, 0},
      {"close hides without front", 1, true, {4}, 0, false, 1, 0, 0, 0},
      {"close quits without the tray", 0, true, {4}, 1, true, 0, 0, 1, 0},
      {"close quits where no tray holds the icon", 1, false, {4}, 1, true, 0, 0, 1, 0},
      {"quit", 1, true, {7}, 1, true, 0, 0, 1, 0},
      {"update check while shown", 1, true, {8}, 1, true, 0, 1, 0, 1},
      {"update check shows", 1, true, {4, 8}, 1, true, 1, 1, 0, 1},
      {"show while shown", 0, true, {10}, 1, true, 0, 1, 0, 0},
      {"show after hiding", 1, true, {2, 10}, 1, true, 1, 2, 0, 0},
      {"unknown types", 1, true, {0, 1, 3, 5, 11, 2.5, -2, 1e300}, 1, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayWorld t(c.minimize_totray, c.on_a_tray);
    for (double type : c.types) t.send(type);
    EXPECT_EQ(t.state.window_visible, c.window_visible);
    EXPECT_EQ(t.desktop_visible(), c.window_visible != 0);
    EXPECT_EQ(t.m.alerts.window_visible, c.window_visible != 0);
    EXPECT_EQ(t.shown->visible(), c.main_visible);
    EXPECT_FALSE(t.hidden->visible()) << "an instance invisible before hiding stays so";
    EXPECT_EQ(t.balloons(), c.balloons);
    EXPECT_EQ(t.fronts, c.fronts);
    EXPECT_EQ(t.shutdowns, c.shutdowns);
    EXPECT_EQ(t.update_checks, c.update_checks);
  }
}

TEST(Tray, TheBalloonAndTheInformation) {
  TrayWorld t(1);
  t.send(2);
  ASSERT_EQ(t.balloons(), 1u);
  EXPECT_EQ(t.m.world.runtime().desktop().balloons()[0].title, "DRUVO Core");
  EXPECT_EQ(t.m.world.runtime().desktop().balloons()[0].text, "Minimized to Tray");
  // Type 6 shows the version from the services in a message, and type 9 launches the documentation
  // address.
  t.send(6);
  EXPECT_EQ(t.m.messages(), std::vector<std::string>{"DRUVO Version 2.4.1\nWebsite druvo.app"});
  t.send(9);
  EXPECT_EQ(t.m.launcher.opened, std::vector<std::string>{t.services.documentation_address});
}

TEST(Tray, QuitAsksOnlyWhileADeckIsEdited) {
  struct Case {
    bool editor_open;
    std::vector<rt::DialogAnswer> answers;
    int shutdowns;
    std::size_t questions;
  };
  for (double type : {4.0, 7.0}) {
    for (const Case& c : std::vector<Case>{{false, {}, 1, 0}, {true, {{false, ""}}, 0, 1}, {true, {{true, "1"}}, 1, 1}}) {
      // With the option off, closing quits instead of hiding, so types 4 and 7 must ask and answer
      // alike: no question without an open editor, No keeps the program running, Yes shuts it down
      // once.
      TrayWorld t(0);
      t.editor_open = c.editor_open;
      for (const auto& answer : c.answers) t.m.dialogs->push_answer(answer);
      t.send(type);
      EXPECT_EQ(t.shutdowns, c.shutdowns);
      // The text of the first question is read below, so a wrong count has to stop the test here.
      ASSERT_EQ(t.m.dialogs->asked().size(), c.questions);
      if (c.questions) {
        EXPECT_EQ(t.m.dialogs->asked()[0].text, t.m.text("generalAlerts", "quitWithoutSaving"));
      }
    }
  }
}

// The second toggle shows the window again, yet the list holds only the later toast: the one
// raised while hidden has not been delivered by then.
TEST(Tray, ToastsWaitWhileHidden) {
  TrayWorld t(1);
  t.send(2);
  t.m.alerts.scr_alert("hidden");
  t.send(2);
  t.m.alerts.scr_alert("shown");
  EXPECT_EQ(t.m.alerts.alerts, std::vector<std::string>{"shown"});
}

}  // namespace
