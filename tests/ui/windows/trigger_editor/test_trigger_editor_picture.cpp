// The trigger editor keeps its picture: a frame in which nothing it shows
// changed runs no drawing pass (its rows write back only what changes), and
// every kind of change it shows draws it anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trigger_world.h"

namespace trigger_test {
namespace {

// The editor with a row of every type, the first ones in view.
struct TriggerPictureWorld : TriggerWorld {
  TriggerPictureWorld() {
    open();
    for (int trg = 0; trg < model::kEditorTriggerTypes; ++trg) add(trg);
    world.step(2);
  }
  long long passes() const { return editor_window->picture_passes(); }
  std::vector<std::uint32_t> pixels() { return world.screen().pixels; }
};

TEST(TriggerEditorPicture, AnUnchangedEditorRunsNoPassAndLooksTheSame) {
  TriggerPictureWorld w;
  w.world.step(3);
  const long long passes = w.passes();
  ASSERT_GT(passes, 0) << "the window keeps no picture";
  const std::vector<std::string> lines = w.world.draw_lines();
  const std::vector<std::uint32_t> shown = w.pixels();
  w.world.step(20);
  EXPECT_EQ(w.passes(), passes);
  EXPECT_EQ(w.world.draw_lines(), lines);
  EXPECT_EQ(w.pixels(), shown);
}

TEST(TriggerEditorPicture, EachKindOfChangeDrawsItAnewAndShowsIt) {
  struct Case {
    const char* change;
    std::function<void(TriggerPictureWorld&)> before;  // made, then settled, before the change
    std::function<void(TriggerPictureWorld&)> make;
  };
  const auto none = [](TriggerPictureWorld&) {};
  const std::vector<Case> cases = {
      {"the pointer over Save", none,
       [](TriggerPictureWorld& w) {
         w.world.move(static_cast<int>(w.editor_window->x + 632), static_cast<int>(w.editor_window->y + 570));
       }},
      {"a check box ticked by a click", none, [](TriggerPictureWorld& w) { w.click_row(92, 58); }},
      {"the wheel", none,
       [](TriggerPictureWorld& w) {
         w.world.input().inject_wheel(-1);
         w.world.step();
       }},
      {"a key typed into a box",
       [](TriggerPictureWorld& w) { w.click_row(200, 35); },  // the first row's message
       [](TriggerPictureWorld& w) {
         w.world.input().inject_key_down('X');
         w.world.type("x");
         w.world.input().inject_key_up('X');
       }},
      {"a record's value written by the program", none,
       [](TriggerPictureWorld& w) { w.maps().set(w.record(0), "message", "written"); }},
      {"a check box's value written by the program", none,
       [](TriggerPictureWorld& w) {
         const bool on = w.maps().find(w.record(0), "case_sensitive").truthy();
         w.maps().set(w.record(0), "case_sensitive", rt::Value::boolean(on ? 0 : 1));
       }},
      {"a row moved down", none, [](TriggerPictureWorld& w) { w.click_row(670, 84 - 15); }},
      {"the first row taken away", none,
       [](TriggerPictureWorld& w) { w.runtime().lists().remove(w.editor_window->triggers, 0); }},
      {"the window's place", none, [](TriggerPictureWorld& w) { w.editor_window->x += 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TriggerPictureWorld w;
    c.before(w);
    w.world.step(12);
    const long long passes = w.passes();
    const std::vector<std::uint32_t> shown = w.pixels();
    c.make(w);
    w.world.step(2);
    EXPECT_GT(w.passes(), passes);
    EXPECT_NE(w.pixels(), shown);
    w.world.step(12);
    const long long settled = w.passes();
    w.world.step(3);
    EXPECT_EQ(w.passes(), settled);
  }
}

}  // namespace
}  // namespace trigger_test
