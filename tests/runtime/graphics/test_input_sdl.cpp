// Input as it arrives from SDL: the events the window system delivers are
// pushed into SDL's queue and must come out as the same state injection gives.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"

namespace {

using rt::MouseButton;
namespace vk = rt::vk;

TEST(VirtualKeys, SdlKeysMapToWindowsCodes) {
  struct Case {
    SDL_Keycode keycode;
    SDL_Scancode scancode;
    bool num_lock;
    int code;
  } cases[] = {
      {SDLK_a, SDL_SCANCODE_A, false, 65},
      {SDLK_a, SDL_SCANCODE_Q, false, 65},           // French layout: the A is where the US Q is
      {SDLK_COMMA, SDL_SCANCODE_M, false, 188},      // French layout: the comma is where the US M is
      {0x0444, SDL_SCANCODE_A, false, 65},           // Russian layout: by place
      {SDLK_AMPERSAND, SDL_SCANCODE_1, false, 49},   // French digit row is still the digits
      {SDLK_0, SDL_SCANCODE_0, false, 48},
      {SDLK_F1, SDL_SCANCODE_F1, false, 112},
      {SDLK_F12, SDL_SCANCODE_F12, false, 123},
      {SDLK_F13, SDL_SCANCODE_F13, false, 124},
      {SDLK_F24, SDL_SCANCODE_F24, false, 135},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, false, 37},
      {SDLK_UP, SDL_SCANCODE_UP, false, 38},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, 39},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, false, 40},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, false, 13},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, 13},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, 8},
      {SDLK_TAB, SDL_SCANCODE_TAB, false, 9},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 27},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, false, 32},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, false, 46},
      {SDLK_HOME, SDL_SCANCODE_HOME, false, 36},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, 34},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 160},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, 163},
      {SDLK_RALT, SDL_SCANCODE_RALT, false, 165},
      {SDLK_MODE, SDL_SCANCODE_MODE, false, 165},    // AltGr on some X layouts
      {SDLK_KP_7, SDL_SCANCODE_KP_7, true, 103},
      {SDLK_KP_7, SDL_SCANCODE_KP_7, false, 36},     // Home without Num Lock
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, 46},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, true, 107},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, 186},
      {SDLK_PAUSE, SDL_SCANCODE_PAUSE, false, 19},
      {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, false, 179},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rt::virtual_key_from_sdl(c.keycode, c.scancode, c.num_lock), c.code)
        << SDL_GetScancodeName(c.scancode) << " keycode " << c.keycode;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  static void push_key(Uint32 type, SDL_Keycode keycode, SDL_Scancode scancode, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = keycode;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = KMOD_NUM;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
  }
  static void push_button(Uint32 type, Uint8 sdl_button, int x, int y, Uint8 clicks) {
    SDL_Event event{};
    event.type = type;
    event.button.button = sdl_button;
    event.button.x = x;
    event.button.y = y;
    event.button.clicks = clicks;
    SDL_PushEvent(&event);
  }

  rt::Runtime runtime;
  rt::Input& input = runtime.input();
};

TEST_F(SdlInputTest, KeyboardEventsBecomeFrameState) {
  push_key(SDL_KEYDOWN, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  push_key(SDL_KEYDOWN, SDLK_KP_4, SDL_SCANCODE_KP_4);
  push_key(SDL_KEYDOWN, SDLK_KP_4, SDL_SCANCODE_KP_4, 1);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "4", sizeof text.text.text);
  SDL_PushEvent(&text);
  EXPECT_EQ(input.pump_sdl_events(), 4);
  input.begin_frame();
  EXPECT_TRUE(input.key_pressed(vk::kControl));
  EXPECT_TRUE(input.key_pressed(vk::kLeftControl));
  EXPECT_TRUE(input.key_pressed(100));  // keypad 4 with Num Lock
  EXPECT_EQ(input.frame_text(), "4");
  EXPECT_EQ(input.last_key(), 100);

  push_key(SDL_KEYUP, SDLK_KP_4, SDL_SCANCODE_KP_4);
  input.pump_sdl_events();
  input.begin_frame();
  EXPECT_TRUE(input.key_released(100));
  EXPECT_TRUE(input.key_down(vk::kControl));
}

// A pointer moved all through a modal dialog, whose frames take no input,
// comes out as where it ended; a press between moves keeps its own place.
TEST_F(SdlInputTest, MovesInARowCountWhereTheyEndAndAPressBetweenThemKeepsItsPlace) {
  const auto push_move = [](int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  };
  for (int i = 0; i < 1000; ++i) push_move(i, 2 * i);
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 999, 1998, 1);
  for (int i = 0; i < 10; ++i) push_move(20 + i, 30 + i);
  EXPECT_EQ(input.pump_sdl_events(), 1011);
  input.begin_frame();
  EXPECT_TRUE(input.mouse_pressed(MouseButton::Left));
  EXPECT_EQ(input.mouse_x(), 999);
  EXPECT_EQ(input.mouse_y(), 1998);
  input.begin_frame();
  EXPECT_TRUE(input.mouse_down(MouseButton::Left));
  EXPECT_EQ(input.mouse_x(), 29);
  EXPECT_EQ(input.mouse_y(), 39);
}

TEST_F(SdlInputTest, MouseEventsUseTheProgramsButtonNumbers) {
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 6, 1);
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 7, 8, 2);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = 1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // natural scrolling: the content moves the other way
  SDL_PushEvent(&wheel);
  input.pump_sdl_events();
  input.begin_frame();
  EXPECT_TRUE(input.mouse_pressed(MouseButton::Right));
  EXPECT_EQ(input.mouse_x(), 5);
  // The middle press came at another place: its frame is the next one.
  input.begin_frame();
  EXPECT_TRUE(input.mouse_pressed(MouseButton::Middle));
  EXPECT_FALSE(input.mouse_pressed(MouseButton::Left));
  EXPECT_TRUE(input.mouse_double_clicked(MouseButton::Middle));
  EXPECT_EQ(input.mouse_x(), 7);
  EXPECT_EQ(input.mouse_y(), 8);
  EXPECT_TRUE(input.wheel_down());
  EXPECT_FALSE(input.wheel_up());
}

TEST_F(SdlInputTest, QuitAndWindowCloseRequestClosingAndOtherEventsReachTheObserver) {
  std::vector<Uint8> window_events;
  input.set_sdl_event_observer([&](const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) window_events.push_back(event.window.event);
  });
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_RESIZED;
  SDL_PushEvent(&event);
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
  input.pump_sdl_events();
  EXPECT_EQ(window_events, (std::vector<Uint8>{SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_FOCUS_LOST}));
  EXPECT_FALSE(input.window_focused());
  EXPECT_FALSE(input.close_requested());

  event.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&event);
  input.pump_sdl_events();
  EXPECT_TRUE(input.close_requested());
  input.clear_close_request();

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  input.pump_sdl_events();
  EXPECT_TRUE(input.close_requested());
}

// With a window open, SDL's pump and its queue are left out of quiet frames.
class SdlWindowInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(runtime.display().open_window(64, 48, "input", &error)) << error;
    input.set_sdl_event_observer([this](const SDL_Event& event) {
      if (event.type == SDL_USEREVENT) ++user_events;
    });
    // What opening the window queued, and a quiet stretch after it.
    for (int i = 0; i < 20; ++i) input.pump_sdl_events();
  }

  static SDL_Event user_event() {
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    return event;
  }
  // Past the watch, as a thread's push is for a moment after the watch saw it.
  static void queue_unwatched() {
    SDL_Event event = user_event();
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0), 1);
  }

  rt::Runtime runtime;
  rt::Input& input = runtime.input();
  int user_events = 0;
};

TEST_F(SdlWindowInputTest, AnEventIsTakenInTheFrameAfterItWasQueued) {
  for (int quiet = 0; quiet < 8; ++quiet) {
    SCOPED_TRACE(quiet);
    for (int i = 0; i < quiet; ++i) EXPECT_EQ(input.pump_sdl_events(), 0);

    SDL_Event event = user_event();
    SDL_PushEvent(&event);
    EXPECT_EQ(input.pump_sdl_events(), 1);
    std::thread([] {
      SDL_Event other = user_event();
      SDL_PushEvent(&other);
    }).join();
    EXPECT_EQ(input.pump_sdl_events(), 1);

    // The watch saw an event that reaches the queue only after this frame looked.
    SDL_Event late{};
    late.type = SDL_USEREVENT + 1;
    SDL_PushEvent(&late);
    SDL_FlushEvent(SDL_USEREVENT + 1);
    EXPECT_EQ(input.pump_sdl_events(), 0);
    queue_unwatched();
    EXPECT_EQ(input.pump_sdl_events(), 1);
  }
  EXPECT_EQ(user_events, 8 * 3);
}

TEST_F(SdlWindowInputTest, AnEventThatPassedNoWatchIsTakenWithinAFewFrames) {
  for (int quiet = 0; quiet < 8; ++quiet) {
    SCOPED_TRACE(quiet);
    for (int i = 0; i < quiet; ++i) input.pump_sdl_events();
    const int before = user_events;
    queue_unwatched();
    int frames = 1;
    while (input.pump_sdl_events() == 0 && frames < 10) ++frames;
    EXPECT_EQ(user_events, before + 1);
    EXPECT_LE(frames, 6);
  }
}

TEST_F(SdlWindowInputTest, ASignalSdlTurnsIntoAQuitClosesWithinAFewFrames) {
  struct sigaction current {};
  sigaction(SIGINT, nullptr, &current);
  // Only SDL's own handler, installed with the events in place of the default, turns it into a quit.
  if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
    GTEST_SKIP() << "SDL handles no signals here";
  runtime.display().close_window();
  sigaction(SIGINT, nullptr, &current);
  if (current.sa_handler != SIG_DFL) GTEST_SKIP() << "the signal has a handler of its own";
  std::string error;
  ASSERT_TRUE(runtime.display().open_window(64, 48, "input", &error)) << error;
  for (int i = 0; i < 20; ++i) input.pump_sdl_events();
  for (int quiet = 0; quiet < 8; ++quiet) {
    SCOPED_TRACE(quiet);
    for (int i = 0; i < quiet; ++i) input.pump_sdl_events();
    std::raise(SIGINT);
    int frames = 1;
    input.pump_sdl_events();
    while (!input.close_requested() && frames < 10) input.pump_sdl_events(), ++frames;
    EXPECT_TRUE(input.close_requested());
    EXPECT_LE(frames, 6);
    input.clear_close_request();
  }
}

TEST(SdlInputDown, PumpingWithoutSdlDoesNothing) {
  rt::Runtime runtime;
  ASSERT_EQ(SDL_WasInit(SDL_INIT_EVENTS), 0u);
  EXPECT_EQ(runtime.input().pump_sdl_events(), 0);
}

}  // namespace
