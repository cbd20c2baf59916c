// The OBS connections window keeps its picture: a frame in which nothing it
// shows changed runs no drawing pass, though its rows store their check
// boxes in every pass, and every kind of change it shows, a connection's
// link among them, draws it anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "obs_window_world.h"
#include "ui/picture_checks.h"

namespace obs_window_test {
namespace {

// Compares the window's count of drawing passes with the pixels on the screen. ObsPictureWorld
// stores two connections and opens the window in its constructor, so a test starts with a window
// that already hears. It then goes to the shared picture checks, which take it through passes()
// and pixels().
constexpr const char* kTwoStored =
    R"({ "default": [ { "name": "Main", "ip": "127.0.0.1", "port": 4455, "password": "", "protocol_type": "OBSws5", )"
    R"("auto_connect": true, "nonblocking": true, "get_source_data": true, "renamed": true }, )"
    R"({ "name": "studio", "ip": "192.168.1.20", "port": 4444, "password": "", "protocol_type": "OBSws4", )"
    R"("auto_connect": false, "nonblocking": true, "get_source_data": false, "renamed": true } ] })";

struct ObsPictureWorld : ObsWindowWorld {
  ObsPictureWorld() {
    stored(kTwoStored);
    open();
  }
  long long passes() const { return window->picture_passes(); }
  std::vector<std::uint32_t> pixels() { return world.screen().pixels; }
};

TEST(ObsWindowPicture, AnUnchangedWindowRunsNoPassAndLooksTheSame) {
  ObsPictureWorld w;
  ui_test::expect_unchanged_window_runs_no_pass(w);
}

TEST(ObsWindowPicture, EachKindOfChangeDrawsItAnewAndShowsIt) {
  using Case = ui_test::PictureChange<ObsPictureWorld>;
  // For the cases that need nothing done before the change itself.
  const auto none = [](ObsPictureWorld&) {};
  // Each case holds a name, a preparation and the change under test. The typed key needs a
  // preparation: the click that focuses the box alters the picture as well, so it must be over
  // before the key is judged.
  const std::vector<Case> cases = {
      {"the pointer over Save", none,
       [](ObsPictureWorld& w) {
         const Point p = w.save_button();
         w.world.move(p.x, p.y);
       }},
      {"a check box ticked by a click", none, [](ObsPictureWorld& w) { w.click(w.checkbox(1, 0)); }},
      {"the wheel", none,
       [](ObsPictureWorld& w) {
         // Two records are enough to scroll, since the list moves on until its last connection
         // stands alone.
         w.world.input().inject_wheel(-1);
         w.world.step();
       }},
      {"a key typed into a box", [](ObsPictureWorld& w) { w.click(w.ip_box(1)); },
       [](ObsPictureWorld& w) { w.type("9"); }},
      {"a record's value written by the program", none,
       [](ObsPictureWorld& w) { w.maps().set(w.record(1), "ip", "10.0.0.1"); }},
      {"a check box's value written by the program", none,
       [](ObsPictureWorld& w) { w.maps().set(w.record(1), "auto_connect", rt::Value::boolean(1)); }},
      {"a connection going live", none, [](ObsPictureWorld& w) { w.live("studio", 12); }},
      {"a connection on its way", none, [](ObsPictureWorld& w) { w.pending("studio", 13); }},
      {"a connection added by the add row", none, [](ObsPictureWorld& w) { w.click(w.add_icon(2)); }},
      {"the window's place", none, [](ObsPictureWorld& w) { w.window->x += 7; }},
  };
  // The link cases write only to the maps of live and waiting connections, not to a record, so the
  // picture has to follow those maps too.
  ui_test::expect_each_change_draws_anew(cases);
}

}  // namespace
}  // namespace obs_window_test
