// The gallery in a real SDL window on a private X server, edited by real key
// and mouse events (XTest), the clipboard crossing the X selection both
// ways, and the frame the window shows read back from the server. Events
// reach the program when its frames take them: every wait steps frames until
// the state shows, up to a generous number of frames.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/golden.h"
#include "ui/text_box/text_box.h"
#include "druvo_process.h"
#include "gallery.h"
#include "x_session.h"

namespace {

using ui_test::GalleryWindow;
using ui_test::x11::Key;

// Frames come as fast as they can, and the server's key repeat waits a few
// milliseconds: the bound is far above what either takes.
constexpr int kFrameBound = 20000;

class XInput final : public ui_test::GalleryInput {
 public:
  XInput(ui_test::GalleryWorld& gallery, ui_test::x11::XClient& x, std::string display)
      : g_(gallery), x_(x), display_(std::move(display)), window_(gallery.world.display().window_handle()) {}

  // Steps frames until done() holds; a test failure naming `what` if it
  // does not within the bound.
  bool step_until(const std::function<bool()>& done, const std::string& what) {
    for (int frame = 0; frame < kFrameBound; ++frame) {
      if (done()) return true;
      g_.world.step();
    }
    if (done()) return true;
    ADD_FAILURE() << "no " << what << " within " << kFrameBound << " frames";
    return false;
  }

  void click(int x, int y) override {
    int left = 0, top = 0;
    x_.origin(window_, left, top);
    rt::Input& input = g_.world.input();
    x_.move_pointer(left + x, top + y);
    step_until([&] { return input.mouse_x() == x && input.mouse_y() == y; }, "pointer at the click");
    x_.button(1, true);
    step_until([&] { return input.mouse_down(rt::MouseButton::Left); }, "left button down");
    x_.button(1, false);
    step_until([&] { return !input.mouse_down(rt::MouseButton::Left); }, "left button up");
  }

  void type(const std::string& text) override {
    std::string expected = g_.window->text();
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const bool altgr = c == '@';
      const int keycode = altgr ? x_.keycode('q') : x_.keycode(c);
      ASSERT_NE(keycode, 0) << "no key types '" << c << "'";
      const int code = altgr ? 'Q' : c == '.' ? 190 : std::toupper(static_cast<unsigned char>(c));
      if (altgr) hold(x_.keycode(Key::AltGr), rt::vk::kRightAlt, true);
      x_.key(keycode, true);
      expected += c;
      // A doubled character: the key held until the server repeats it.
      const bool doubled = i + 1 < text.size() && text[i + 1] == c;
      if (doubled) {
        expected += c;
        ++i;
      }
      step_until([&] { return g_.window->text() == expected; },
                 std::string("'") + c + (doubled ? "' typed and repeated" : "' typed"));
      hold(keycode, code, false);
      if (altgr) hold(x_.keycode(Key::AltGr), rt::vk::kRightAlt, false);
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
    ASSERT_EQ(code, rt::vk::kEnd) << "the gallery presses no other key";
    hold(x_.keycode(Key::End), code, true);
    hold(x_.keycode(Key::End), code, false);
  }

  void another_program_copies(const std::string& text) override {
    other_ = std::make_unique<ui_test::x11::ClipboardOwner>(display_, text);
  }

  const ui_test::x11::ClipboardOwner* other_program() const { return other_.get(); }

 private:
  // A key goes down or up and the program's input shows it.
  void hold(int keycode, int code, bool down) {
    x_.key(keycode, down);
    rt::Input& input = g_.world.input();
    step_until([&] { return input.key_down(code) == down; },
               "key " + std::to_string(code) + (down ? " down" : " up"));
  }

  ui_test::GalleryWorld& g_;
  ui_test::x11::XClient& x_;
  std::string display_;
  std::uint64_t window_;
  std::unique_ptr<ui_test::x11::ClipboardOwner> other_;
};

// The gallery's window on a server of its own, on the screen and focused.
class XvfbGallery : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
    x_client = std::make_unique<ui_test::x11::XClient>(server.display());
    x_client->use_test_layout(ui_test::kGalleryRepeatedKey);
    ui_test::x11::open_sdl_windows_on(server);
    world = std::make_unique<ui_test::GalleryWorld>();
    ASSERT_FALSE(world->world.display().headless());
    world->world.take_desktop_events(true);
    window = world->world.display().window_handle();
    ASSERT_NE(window, 0u);
    input = std::make_unique<XInput>(*world, *x_client, server.display());
    ASSERT_TRUE(input->step_until([&] { return x_client->viewable(window); }, "window on the screen"));
    x_client->focus(window);
  }

  ui_test::x11::XvfbServer server;
  std::unique_ptr<ui_test::x11::XClient> x_client;
  std::unique_ptr<ui_test::GalleryWorld> world;
  std::uint64_t window = 0;
  std::unique_ptr<XInput> input;
};

TEST_F(XvfbGallery, RealKeysMouseAndClipboardPresentTheHeadlessGolden) {
  ui_test::GalleryWorld& g = *world;
  ui_test::x11::XClient& x = *x_client;
  XInput& in = *input;

  ui_test::gallery_edit_until_copy(in);
  EXPECT_EQ(g.window->clicks, 1);
  EXPECT_TRUE(g.window->checked);
  EXPECT_EQ(g.window->text(), ui_test::kGalleryCopied);

  // Another client reads what the program copied, while the program's
  // frames answer its request.
  x.request_clipboard();
  std::optional<std::string> copied;
  in.step_until([&] { return (copied = x.clipboard_answer()).has_value(); }, "answer from the clipboard");
  EXPECT_EQ(copied.value_or("(none)"), ui_test::kGalleryCopied);

  ui_test::gallery_edit_after_copy(in);
  EXPECT_EQ(g.window->text(), ui_test::kGalleryFinalText);
  ASSERT_NE(in.other_program(), nullptr);
  EXPECT_GE(in.other_program()->requests_answered(), 1) << "the paste did not ask the other program";
  EXPECT_FALSE(g.window->box_focused());

  // The frame the server shows once the program has presented it.
  const auto shown = [&] {
    return x.read_window(window, GalleryWindow::kWidth, GalleryWindow::kHeight);
  };
  ::testing::AssertionResult same = ::testing::AssertionFailure();
  for (int frame = 0; frame < 60 && !same; ++frame) {
    g.world.step();
    x.sync();
    same = ui_test::matches_golden(shown(), ui_test::kGalleryGolden, ui_test::Tolerance::GlyphEdges,
                                   ui_test::Channels::Colour);
  }
  EXPECT_TRUE(same);
}

// Ctrl+V in a box while xclip holds a text of more than a megabyte: xclip
// hands it over in pieces without naming its size, the box takes as much as
// a paste brings, and xclip still holds the whole text afterwards.
TEST_F(XvfbGallery, ABoxTakesXclipsMegabyteTextByCtrlVAndXclipKeepsIt) {
  ASSERT_FALSE(ui_test::x11::DesktopTool::find("xclip").empty())
      << "xclip is not installed: scripts/debian-packages.txt lists it";
  ui_test::GalleryWorld& g = *world;
  ui_test::x11::XClient& x = *x_client;
  XInput& in = *input;
  int failures = 0;
  g.world.runtime().clipboard().set_failure_report([&](rt::Clipboard::Failure) { ++failures; });
  in.click(GalleryWindow::kBoxX + 100, GalleryWindow::kBoxY + 12);
  ASSERT_TRUE(g.window->box_focused());

  // One line: the box takes no line breaks.
  std::string text;
  for (int i = 0; text.size() < 1'200'000; ++i) text += std::to_string(i) + ' ';
  ui_test::x11::TempFolder scratch;
  ui_test::x11::DesktopTool xclip(server.display(), {"xclip", "-in", "-quiet", "-selection", "clipboard"},
                                  scratch.path(), text);
  ASSERT_TRUE(ui_test::x11::wait_until([&] { return x.clipboard_held() || !xclip.running(); }));
  in.ctrl('V');
  in.step_until([&] { return !g.window->text().empty(); }, "pasted text in the box");
  EXPECT_EQ(g.window->text().size(), ui::text_box::kMaxPasteBytes);
  EXPECT_TRUE(g.window->text() == text.substr(0, ui::text_box::kMaxPasteBytes));
  EXPECT_EQ(failures, 0);

  ASSERT_TRUE(xclip.running()) << "xclip ended: " << xclip.errors();
  ui_test::x11::DesktopTool reader(server.display(), {"xclip", "-out", "-selection", "clipboard"}, scratch.path());
  EXPECT_EQ(reader.wait_for_exit(ui_test::x11::kPatience), 0) << reader.errors();
  EXPECT_TRUE(reader.output() == text) << reader.output().size() << " bytes of " << text.size();
}

}  // namespace
