// A map-backed box shares the text its map holds and knows it again by that
// copy from frame to frame: a text the map is given anew, whatever its
// size, is shown, measured and edited as it now stands, exactly as a box
// drawn over it from the start shows it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;

// Long enough that its line feeds are counted once and known again.
std::string long_text() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(1000 + i) + " of the pasted body\n";
  return text;
}

ui::text_box::BoxLayout value_box() {
  ui::text_box::BoxLayout layout;
  layout.x = 10;
  layout.y = 10;
  layout.width = 200;
  layout.height = 100;
  layout.scroll_bars = 1;
  return layout;
}

struct MapBoxWorld {
  explicit MapBoxWorld(const std::string& text, bool focused) {
    map = t.world.runtime().maps().create();
    t.world.runtime().maps().set(map, "value", text);
    t.window->boxes.assign(1, value_box());
    t.window->maps = {{map, "value"}};
    if (focused) {
      t.context().text_box_id = ui::text_box::box_key(7, 0);
      t.context().text_cursor = {0, 0};
    }
  }
  std::string value() { return t.world.runtime().maps().find(map, "value").string(); }
  TextBoxWorld t;
  rt::Handle map = rt::kNoHandle;
};

TEST(TextBoxSharedText, ATextTheMapIsGivenAnewIsShownMeasuredAndEditedAsItStands) {
  const std::string text = long_text();
  struct Case {
    const char* change;
    std::function<std::string(std::string)> make;
  };
  const std::vector<Case> cases = {
      {"an equal copy", [](std::string s) { return s; }},
      {"a byte of the first line, same size", [](std::string s) {
         s[0] = 'L';
         return s;
       }},
      {"the line feeds after the third line gone",
       [](std::string s) {
         for (std::size_t at = s.find('\n', s.find('\n', s.find('\n') + 1) + 1) + 1; at < s.size(); ++at)
           if (s[at] == '\n') s[at] = ' ';
         return s;
       }},
      {"a wide second line", [](std::string s) { return s.insert(s.find('\n'), std::string(600, 'w')); }},
      {"cut to its first line", [](std::string s) { return s.substr(0, s.find('\n')); }},
  };
  for (const bool focused : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.change) + (focused ? ", focused" : ", not focused"));
      const std::string now = c.make(text);
      MapBoxWorld w(text, focused);
      w.t.world.step(3);
      w.t.world.runtime().maps().set(w.map, "value", now);
      w.t.world.step(3);
      MapBoxWorld fresh(now, focused);
      fresh.t.world.step(6);
      EXPECT_TRUE(w.t.world.screen().pixels == fresh.t.world.screen().pixels) << "the box shows what it showed before";
      if (!focused) continue;
      w.t.type("!");
      EXPECT_EQ(w.value(), "!" + now);
    }
  }
}

}  // namespace
