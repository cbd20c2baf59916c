// The physical key state: the window's keys where no X display is reachable,
// and the X server's keymap where one is (a private Xvfb driven by XTest).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/input_synthesis.h"
#include "platform/key_state.h"
#include "runtime/graphics/input.h"
#include "runtime/graphics/window_keys.h"
#include "runtime/runtime.h"
#include "support/xvfb_server.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowKeyState, CountsEitherSideOfAModifierAndOnlyRealKeys) {
  rt::Runtime runtime;
  rt::WindowKeyState keys(runtime.input());
  rt::Input& input = runtime.input();
  input.inject_key_down(rt::vk::kRightShift);
  input.inject_key_down(rt::vk::kLeftAlt);
  input.inject_mouse_move(12, 34);
  input.begin_frame();
  EXPECT_TRUE(keys.key_down(rt::vk::kShift));
  EXPECT_TRUE(keys.key_down(rt::vk::kAlt));
  EXPECT_FALSE(keys.key_down(rt::vk::kControl));
  // "No key" and "any key" are not keys; codes outside 0-255 are never down.
  EXPECT_FALSE(keys.key_down(rt::vk::kNoKey));
  EXPECT_FALSE(keys.key_down(rt::vk::kAnyKey));
  EXPECT_FALSE(keys.key_down(-1));
  EXPECT_FALSE(keys.key_down(300));
  int x = 0, y = 0;
  keys.pointer_position(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
}

TEST(X11KeyState, UnreachableDisplayGivesNoneAndTheWindowStandsIn) {
  EXPECT_EQ(platform::open_x11_key_state(":987"), nullptr);
  rt::Runtime runtime;
  EXPECT_NE(rt::open_key_state(runtime.input()), nullptr);
}

// Polls until the server shows the keys as expected (XTest and the keymap
// query travel on different connections).
bool eventually(platform::KeyState& keys, int virtual_key, bool down) {
  for (int i = 0; i < 100; ++i) {
    keys.refresh();
    if (keys.key_down(virtual_key) == down) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(X11KeyState, ReadsTheServersKeymapAndPointer) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server(260);
  std::unique_ptr<platform::InputSynthesizer> synthesizer = server.connect();
  std::unique_ptr<platform::KeyState> keys = synthesizer ? platform::open_x11_key_state(server.display()) : nullptr;
  if (!synthesizer || !keys) GTEST_SKIP() << "Xvfb did not start";

  EXPECT_TRUE(eventually(*keys, rt::vk::kF1, false));
  synthesizer->key(platform::keysym_for_virtual_key(rt::vk::kF1), true);
  EXPECT_TRUE(eventually(*keys, rt::vk::kF1, true));
  EXPECT_FALSE(keys->key_down('A'));
  // Either Ctrl counts as Ctrl.
  synthesizer->key(platform::keysym_for_virtual_key(rt::vk::kRightControl), true);
  EXPECT_TRUE(eventually(*keys, rt::vk::kControl, true));
  EXPECT_TRUE(keys->key_down(rt::vk::kRightControl));
  EXPECT_FALSE(keys->key_down(rt::vk::kLeftControl));
  synthesizer->key(platform::keysym_for_virtual_key(rt::vk::kRightControl), false);
  synthesizer->key(platform::keysym_for_virtual_key(rt::vk::kF1), false);
  EXPECT_TRUE(eventually(*keys, rt::vk::kControl, false));
  EXPECT_TRUE(eventually(*keys, rt::vk::kF1, false));

  // The pointer is read again only after it moved: each move must show, also
  // when a reading of the keymap came after the move and took its motion in.
  const struct {
    int to_x, to_y;
    bool keymap_read_after;
  } moves[] = {{100, 200, false}, {300, 100, false}, {301, 100, false},
               {302, 100, true},  {40, 60, true},   {41, 60, false}};
  for (const auto& [to_x, to_y, keymap_read_after] : moves) {
    synthesizer->move_pointer(to_x, to_y);
    if (keymap_read_after) {
      std::this_thread::sleep_for(20ms);
      keys->refresh();
    }
    int x = -1, y = -1;
    for (int i = 0; i < 40 && (x != to_x || y != to_y); ++i) {
      keys->pointer_position(x, y);
      if (x != to_x || y != to_y) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(x, to_x);
    EXPECT_EQ(y, to_y);
    // Read again without a move, it stays.
    keys->pointer_position(x, y);
    EXPECT_EQ(x, to_x);
    EXPECT_EQ(y, to_y);
  }
}

}  // namespace
