// The trigger editor keeps its picture: a frame in which nothing it shows
// changed runs no drawing pass (its rows write back only what changes), and
// every kind of change it shows draws it anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trigger_world.h"
#include "ui/picture_checks.h"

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
  ui_test::expect_unchanged_window_runs_no_pass(w);
}

TEST(TriggerEditorPicture, EachKindOfChangeDrawsItAnewAndShowsIt) {
  using Case = ui_test::PictureChange<TriggerPictureWorld>;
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
  ui_test::expect_each_change_draws_anew(cases);
}

}  // namespace
}  // namespace trigger_test
