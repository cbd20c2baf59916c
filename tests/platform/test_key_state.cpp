// The physical key state: the window's keys where no X display is reachable,
// and the X server's keymap where one is (a private Xvfb driven by XTest).
#include <gtest/gtest.h>
#include <poll.h>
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

// Polls, a frame a look, until the server shows the keys as expected (XTest
// and the keymap query travel on different connections).
bool eventually(platform::KeyState& keys, int virtual_key, bool down) {
  for (int i = 0; i < 100; ++i) {
    keys.next_frame();
    keys.refresh();
    if (keys.key_down(virtual_key) == down) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

TEST(X11KeyState, ReadsTheServersKeymapAndPointer) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server;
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

namespace taps {

// Key presses as the frames read them: each frame begins on the key state,
// reads the keymap and counts the key's moves from up to down.
// The way a frame begins: the key state looks at its socket itself, or the
// program's begin step polls it beside the window's and says when it found
// it idle (frames without hotkeys read no keymap then).
enum class FrameLook { Itself, PolledBesideNoKeymap };

class FrameReader {
 public:
  FrameReader(platform::KeyState& keys, int virtual_key, FrameLook look = FrameLook::Itself)
      : keys_(keys), virtual_key_(virtual_key), look_(look) {}
  void frame() {
    if (look_ == FrameLook::Itself) {
      keys_.next_frame();
      keys_.refresh();
    } else {
      ASSERT_GE(keys_.socket(), 0);
      pollfd sockets[] = {{keys_.socket(), POLLIN, 0}, {quiet_[0], POLLIN, 0}};
      ASSERT_GE(poll(sockets, 2, 0), 0);
      if (sockets[0].revents == 0)
        keys_.next_frame_seen_idle();
      else
        keys_.next_frame();
    }
    const bool down = keys_.key_down(virtual_key_);
    if (down && !down_) ++presses_;
    down_ = down;
  }
  int presses() const { return presses_; }
  bool down() const { return down_; }

 private:
  platform::KeyState& keys_;
  int virtual_key_;
  FrameLook look_;
  // The other socket of the poll: a pipe nothing is written to.
  struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
      close(fds[0]);
      close(fds[1]);
    }
    int operator[](int i) const { return fds[i]; }
  } quiet_;
  bool down_ = false;
  int presses_ = 0;
};

constexpr int kF9 = 0x78;

// Taps of 5 ms, far shorter than a frame, twenty in a row: some with no
// frame between them, some with one or a few. However the frames fall, each
// tap reads as one press, none is lost and none counts twice.
void taps_read_once_each(FrameLook look) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server;
  std::unique_ptr<platform::InputSynthesizer> synthesizer = server.connect();
  std::unique_ptr<platform::KeyState> keys = synthesizer ? platform::open_x11_key_state(server.display()) : nullptr;
  if (!synthesizer || !keys) GTEST_SKIP() << "Xvfb did not start";
  const unsigned long f9 = platform::keysym_for_virtual_key(kF9);

  constexpr int kTaps = 20;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    FrameReader reader(*keys, kF9, look);
    for (int tap = 0; tap < kTaps; ++tap) {
      synthesizer->key(f9, true);
      std::this_thread::sleep_for(5ms);
      synthesizer->key(f9, false);
      for (int f = 0; f < (run * 7 + tap * 3) % 4; ++f) reader.frame();
    }
    // The server takes the taps in its own time: the frames go on until all
    // have shown, however long a busy machine takes.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (reader.presses() < kTaps && std::chrono::steady_clock::now() < deadline) {
      reader.frame();
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(reader.presses(), kTaps);
    // Nothing more comes, and the key is up.
    for (int f = 0; f < 10; ++f) {
      reader.frame();
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(reader.presses(), kTaps);
    EXPECT_FALSE(reader.down());
  }
}

TEST(X11KeyState, EveryTapShorterThanAFrameReadsAsOnePressHoweverTheFramesFall) {
  taps_read_once_each(FrameLook::Itself);
}

TEST(X11KeyState, TapsReadAsOnePressEachAlsoWhenTheFramePollsTheSocketBesideAnother) {
  taps_read_once_each(FrameLook::PolledBesideNoKeymap);
}

// A held key reads down in every frame from its press to its release, and
// the key's press shows once however many frames it is held; let go and
// pressed again between two frames, it reads up once in between.
TEST(X11KeyState, AHeldKeyIsOnePressAndAQuickRepressBetweenFramesIsAnother) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server;
  std::unique_ptr<platform::InputSynthesizer> synthesizer = server.connect();
  std::unique_ptr<platform::KeyState> keys = synthesizer ? platform::open_x11_key_state(server.display()) : nullptr;
  if (!synthesizer || !keys) GTEST_SKIP() << "Xvfb did not start";
  const unsigned long f9 = platform::keysym_for_virtual_key(kF9);
  FrameReader reader(*keys, kF9);

  synthesizer->key(f9, true);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!reader.down() && std::chrono::steady_clock::now() < deadline) {
    reader.frame();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(reader.down());
  for (int f = 0; f < 20; ++f) {
    reader.frame();
    EXPECT_TRUE(reader.down());
  }
  EXPECT_EQ(reader.presses(), 1);

  // Up and down again with no frame between: the keymap shows it held all
  // along, the raw events tell the second press.
  synthesizer->key(f9, false);
  synthesizer->key(f9, true);
  while (reader.presses() < 2 && std::chrono::steady_clock::now() < deadline) {
    reader.frame();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(reader.presses(), 2);
  EXPECT_TRUE(reader.down());
  synthesizer->key(f9, false);
  while (reader.down() && std::chrono::steady_clock::now() < deadline) {
    reader.frame();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_FALSE(reader.down());
  EXPECT_EQ(reader.presses(), 2);
}

}  // namespace taps

}  // namespace
