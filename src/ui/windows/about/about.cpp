/*
 * Supplies the fixed lines and sets the window up: creation picks one index, and refit ties the
 * size to the application window. Only the index is kept; the drawing code looks the line up
 * through random_tags().
 */
#include "ui/windows/about/about.h"

#include <cmath>
#include <string>

#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/context.h"

namespace ui::about {

namespace {

// Index 0 is the one drawn in the featured style, so reordering changes which line that is. A list
// longer than kLineCount does not compile, but a shorter one would leave empty lines that can
// still be picked.
constexpr std::array<std::string_view, kLineCount> kRandomTags = {
    "Now with 100% more buttons!",
    "Press any button. No, not that one.",
    "Made with buttons, for people who press them.",
    "Your deck called. It wants more buttons.",
    "Tested on at least one stream.",
    "No buttons were harmed in the making of this program.",
    "Runs on coffee and websockets.",
    "It's not a bug, it's a scene transition.",
    "Chat made me do it.",
    "Now in glorious 60 frames per second.",
    "Ctrl+Z will not save you here.",
    "One more button and the deck is complete.",
    "Streaming is just pressing buttons with style.",
    "Approved by the cat on the keyboard.",
    "Your scene switch is in another castle.",
    "Have you tried turning the stream off and on again?",
    "Technically a very fancy light switch.",
    "Ten out of ten chat members agree: buttons.",
    "Now with even more JSON.",
    "The deck is a lie. The buttons are real.",
    "Automating your stream, one click at a time.",
    "Works on my machine.",
    "Powered by enthusiasm and string parsing.",
    "Remember to hydrate between button presses.",
    "The raid button is not a toy.",
    "Proudly pixel-exact since the first frame.",
    "Every frame drawn with care. And rectangles.",
    "If in doubt, add another trigger.",
    "Keep calm and press the button.",
    "Thank you for streaming responsibly.",
};

}  // namespace

const std::array<std::string_view, kLineCount>& random_tags() { return kRandomTags; }

ObjAboutWindow::ObjAboutWindow(Context& context) : ToolWindow(context, frame::DragStrip::None) {
  window_name = "About";
}

void ObjAboutWindow::on_create() {
  ToolWindow::on_create();
  // The floor turns the random real into an index: 17.8 becomes 17. The drawing code takes it
  // modulo kLineCount before it reads the array.
  randomTagsNumber =
      static_cast<int>(std::floor(runtime().random().random_range(0, static_cast<double>(kLineCount))));
  context().log(std::to_string(randomTagsNumber));
}

void ObjAboutWindow::refit() {
  // Sizes and halves share their parity, so the body always starts at (50, 50).
  w_width = context().window_width - 100;
  // A 1280 x 720 application window gives 1180 x 620. Both sizes are set before the base refit, so
  // that it finds the new ones.
  w_height = context().window_height - 100;
  ToolWindow::refit();
}

}  // namespace ui::about
