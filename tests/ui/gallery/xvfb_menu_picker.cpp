// The menu and colour picker scene in a real SDL window on a private X
// server, driven by real key and mouse events (XTest), and the frames the
// window shows read back from the server. Every wait steps frames until the
// state shows, up to a generous number of frames.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/golden.h"
#include "menu_picker_scene.h"
#include "x_session.h"

namespace {

using ui_test::x11::Key;

constexpr int kSceneFrameBound = 20000;

class XSceneInput final : public ui_test::SceneInput {
 public:
  XSceneInput(ui_test::ScenesWorld& world, ui_test::x11::XClient& x)
      : w_(world), x_(x), window_(world.display().window_handle()) {}

  bool step_until(const std::function<bool()>& done, const std::string& what) {
    for (int frame = 0; frame < kSceneFrameBound; ++frame) {
      if (done()) return true;
      w_.step();
    }
    if (done()) return true;
    ADD_FAILURE() << "no " << what << " within " << kSceneFrameBound << " frames";
    return false;
  }

  void click(int x, int y, rt::MouseButton button) override {
    int left = 0, top = 0;
    x_.origin(window_, left, top);
    rt::Input& input = w_.input();
    x_.move_pointer(left + x, top + y);
    step_until([&] { return input.mouse_x() == x && input.mouse_y() == y; }, "pointer at the click");
    const int number = button == rt::MouseButton::Right ? 3 : 1;
    x_.button(number, true);
    step_until([&] { return input.mouse_down(button); }, "button down");
    x_.button(number, false);
    step_until([&] { return !input.mouse_down(button); }, "button up");
  }

  // Typing over a selection replaces it, so what was there before is not
  // known to stay: the text shown must end with what has been typed.
  void type(const std::string& text, const std::function<std::string()>& shown) override {
    rt::Input& input = w_.input();
    std::string typed;
    for (const char c : text) {
      const int keycode = x_.keycode(c);
      ASSERT_NE(keycode, 0) << "no key types '" << c << "'";
      const int code = std::toupper(static_cast<unsigned char>(c));
      x_.key(keycode, true);
      typed += c;
      step_until([&] { return input.key_down(code) && lower(shown()).ends_with(typed); },
                 std::string("'") + c + "' typed");
      hold(keycode, code, false);
    }
  }

  void ctrl(char letter) override {
    hold(x_.keycode(Key::Control), rt::vk::kControl, true);
    const int keycode = x_.keycode(static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
    hold(keycode, letter, true);
    hold(keycode, letter, false);
    hold(x_.keycode(Key::Control), rt::vk::kControl, false);
  }

  void key(int code) override {
    ASSERT_EQ(code, rt::vk::kEscape) << "the scene presses no other key";
    hold(x_.keycode(Key::Escape), code, true);
    hold(x_.keycode(Key::Escape), code, false);
  }

  // The frame the server shows once the program has presented it; a caret
  // may blink, so some frame of the next few must match.
  void shows(const char* golden) override {
    ::testing::AssertionResult same = ::testing::AssertionFailure();
    for (int frame = 0; frame < 60 && !same; ++frame) {
      w_.step();
      x_.sync();
      same = ui_test::matches_golden(x_.read_window(window_, ui_test::kSceneWidth, ui_test::kSceneHeight), golden,
                                     ui_test::Tolerance::GlyphEdges, ui_test::Channels::Colour);
    }
    EXPECT_TRUE(same) << golden;
  }

 private:
  static std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  void hold(int keycode, int code, bool down) {
    x_.key(keycode, down);
    rt::Input& input = w_.input();
    step_until([&] { return input.key_down(code) == down; },
               "key " + std::to_string(code) + (down ? " down" : " up"));
  }

  ui_test::ScenesWorld& w_;
  ui_test::x11::XClient& x_;
  std::uint64_t window_;
};

TEST(XvfbMenuPicker, RealMouseAndKeysChooseSearchAndSavePresentingTheHeadlessGoldens) {
  ui_test::x11::XvfbServer server;
  if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
  ui_test::x11::XClient x(server.display());
  x.use_test_layout('z');  // no key of the scene repeats
  ui_test::x11::open_sdl_windows_on(server);

  ui_test::ScenesWorld world;
  ASSERT_FALSE(world.display().headless());
  world.take_desktop_events(true);
  const std::uint64_t window = world.display().window_handle();
  ASSERT_NE(window, 0u);
  XSceneInput in(world, x);
  ASSERT_TRUE(in.step_until([&] { return x.viewable(window); }, "window on the screen"));
  x.focus(window);
  {
    SCOPED_TRACE("menu");
    ui_test::scene_menu_part(world, in);
  }
  {
    SCOPED_TRACE("picker");
    ui_test::scene_picker_part(world, in);
  }
}

}  // namespace
