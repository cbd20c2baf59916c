/*
 * Checks the main window's key handling and the upkeep of its text surface. KeyWorld joins a menu
 * world to a MainWindowKeys whose two callbacks only count, so a test sends a key through press
 * and reads the counters or the recorded alerts. The surface test uses the same world but calls
 * keep_text_surface directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_world.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/windows/main_window/main_window_keys.h"

namespace {

using ui::main_window::MainWindowKeys;

struct KeyWorld {
  main_window_test::MenuWorld m;
  int toggles = 0;
  int adds = 0;
  // Has to be declared after m, whose context it is built from. The callbacks set in the
  // constructor capture this, so a KeyWorld must stay where it was made.
  MainWindowKeys keys{m.world.context()};
  KeyWorld() {
    keys.add_deck = [this] { ++adds; };
    keys.toggle_variable_viewer = [this] { ++toggles; };
  }
  void press(int key, bool ctrl) {
    rt::Input& input = m.world.runtime().input();
    if (ctrl) input.inject_key_down(rt::vk::kControl);
    // The step lets the input take in the injected Ctrl before the handler runs. The step after
    // the release does the same for key up, so that Ctrl does not carry over into the next press.
    m.world.step();
    ui::main_window::main_window_key_pressed(keys, key);
    if (ctrl) input.inject_key_up(rt::vk::kControl);
    m.world.step();
  }
};

// Whether the viewer opens or closes is the viewer's (its own tests).
TEST(MainWindowKeys, CtrlTabTogglesTheViewerOnlyWithCtrl) {
  KeyWorld k;
  k.press(rt::vk::kTab, false);
  EXPECT_EQ(k.toggles, 0);
  k.press(rt::vk::kTab, true);
  k.press(rt::vk::kTab, true);
  EXPECT_EQ(k.toggles, 2);
}

TEST(MainWindowKeys, NAddsADeckOnlyWithCtrl) {
  KeyWorld k;
  k.press(ui::main_window::kKeyN, false);
  EXPECT_EQ(k.adds, 0);
  k.press(ui::main_window::kKeyN, true);
  EXPECT_EQ(k.adds, 1);
}

TEST(MainWindowKeys, F4CountsTheLiveContainers) {
  KeyWorld k;
  rt::Runtime& runtime = k.m.world.runtime();
  // The world may already hold containers, so the text is checked against counts taken first: two
  // lists and one buffer more, while the destroyed map adds nothing.
  const std::size_t lists = runtime.lists().count(), maps = runtime.maps().count(),
                    buffers = runtime.buffers().count();
  runtime.lists().create();
  runtime.lists().create();
  const rt::Handle gone = runtime.maps().create();
  runtime.maps().destroy(gone);
  runtime.buffers().create(16, rt::BufferKind::Grow);
  k.press(ui::main_window::kKeyF4, false);
  EXPECT_EQ(k.m.alerts.alerts, std::vector<std::string>{"Arrays: " + std::to_string(lists + 2) + "    Objects: " +
                                                        std::to_string(maps) + "    Buffer: " +
                                                        std::to_string(buffers + 1)});
  k.press(rt::vk::kSpace, false);
  EXPECT_EQ(k.m.alerts.alerts.size(), 1u);
}

TEST(MainWindowKeys, ALostTextSurfaceIsMadeAgainAtTheWindowSize) {
  KeyWorld k;
  ui::Context& ui = k.m.world.context();
  rt::Display& display = k.m.world.display();
  ui.window_width = 640;
  ui.window_height = 480;
  ui::main_window::keep_text_surface(ui);
  const rt::Handle first = ui.text_surface;
  ASSERT_TRUE(display.surface_exists(first));
  ui::main_window::keep_text_surface(ui);
  EXPECT_EQ(ui.text_surface, first) << "a surface that exists is kept";
  display.surface_free(first);
  ui::main_window::keep_text_surface(ui);
  ASSERT_TRUE(display.surface_exists(ui.text_surface));
  EXPECT_EQ(display.surface_width(ui.text_surface), 640);
  EXPECT_EQ(display.surface_height(ui.text_surface), 480);
}

}  // namespace
