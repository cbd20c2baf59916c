// The begin step of obj_main: drawing throttle, Tab moves, click states,
// mouse and time keys, cursor, deck grid rows, the scheduler's drain and the
// hotkeys read from the key state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/begin_step.h"
#include "app/begin_step_main.h"
#include "app/subsystems.h"
#include "model/decks/button_index.h"
#include "support/program_harness.h"
#include "platform/key_state.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "runtime/graphics/window_keys.h"
#include "runtime/json/json.h"
#include "runtime/side.h"
#include "test_scheduler_world.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(BeginStepThrottle, UnfocusedWindowDrawsOnlyEarlyInEachHalfSecond) {
  struct Case {
    bool focused;
    double time;
    double fps;
    bool drawn;
  };
  const Case cases[] = {
      {true, 26, 60, true},     {true, 499, 60, true},   {false, 25, 60, true},  {false, 525, 60, true},
      {false, 26, 60, false},   {false, 499, 60, false}, {false, 0, 60, true},   {false, 26, 0, true},
      {false, 150, 10, true},   {false, 151, 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::drawing_throttle(c.focused, c.time, c.fps), c.drawn)
        << (c.focused ? "focused " : "unfocused ") << c.time << " ms at " << c.fps << " fps";
}

TEST(BeginStepTabMove, MovesToTheFoundBoxOrOnlyEndsThePendingMove) {
  struct Case {
    double found;
    std::int64_t box_after;  // -1: the focus stays
  };
  const Case cases[] = {{2, 2}, {0, 0}, {-5, 3}, {-2, 0}, {999999, -1}, {-1, -1}};
  for (const Case& c : cases) {
    rt::Runtime runtime;
    ui::Context state{runtime};
    const std::int64_t window = 0x12345;
    state.text_box_id = (std::int64_t{7} << 24) | window;
    state.text_box_tab = window;
    state.text_box_tab_min = c.found;
    state.text_box_tab_max = 11;
    state.text_cursor = {1, 4};
    ui::apply_tab_move(state);
    EXPECT_EQ(state.text_box_tab, -1);
    if (c.box_after < 0) {
      EXPECT_EQ(state.text_box_id, (std::int64_t{7} << 24) | window) << c.found;
      EXPECT_EQ(state.text_cursor, (std::array<double, 2>{1, 4}));
    } else {
      EXPECT_EQ(state.text_box_id, (c.box_after << 24) | window) << c.found;
      EXPECT_EQ(state.text_cursor, (std::array<double, 2>{11, 11}));
    }
  }
}

TEST(BeginStepDeckGrid, RowsForWindowWidthsIncludingNarrowOnes) {
  struct Case {
    double width;
    double bigger;
    std::size_t decks;
    double rows;
  };
  const Case cases[] = {
      {900, 1, 7, 3}, {900, 1, 6, 3}, {900, 1, 0, 1}, {250, 0, 5, 6}, {1166, 0, 9, 2},
      // Too narrow for one column: one column, never a division by zero.
      {80, 0, 5, 6}, {0, 0, 5, 6}, {-5000, 1, 3, 4}, {std::nan(""), 0, 2, 3},
      {-std::numeric_limits<double>::infinity(), 0, 2, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::deck_grid_rows(c.width, c.bigger, c.decks), c.rows) << c.width << " wide, " << c.decks << " decks";
}

// The window's keys, counting the readings taken and logging the calls
// that begin a frame (F) and take a reading (R).
struct CountedKeys : platform::KeyState {
  explicit CountedKeys(rt::Input& input) : window(input) {}
  void next_frame() override { calls += 'F'; }
  void refresh() override {
    ++readings;
    calls += 'R';
    window.refresh();
  }
  bool key_down(int virtual_key) const override { return window.key_down(virtual_key); }
  void pointer_position(int& x, int& y) const override { window.pointer_position(x, y); }
  rt::WindowKeyState window;
  int readings = 0;
  std::string calls;
};

struct BeginStepWorld : scheduler_test::World {
  ui::Context state{runtime};
  ui::main_window::MainWindowState main_window;
  CountedKeys keys{runtime.input()};
  model::Decks decks;
  rt::Handle& main_json = decks.main_json;
  rt::Handle& hotkeys = decks.trigger_hotkey_list;
  app::BeginStep step{state, main_window, scheduler, triggers, decks, global_variable, 0, &keys, false};

  BeginStepWorld() {
    main_json = runtime.lists().create();
    hotkeys = runtime.lists().create();
  }
  // One frame: input events in, then the begin step.
  void frame() {
    runtime.input().begin_frame();
    app::run_begin_step(runtime, step);
  }
  void frame_at(std::int64_t ms) {
    if (ms > now()) clock->advance_ms(ms - now());
    frame();
  }
  rt::Handle add_hotkey(int key, const rt::Value& extrakeys, const rt::Value& button_id) {
    rt::Handle group = rt::kNoHandle;
    for (std::size_t g = 0; g < runtime.lists().size(hotkeys); ++g) {
      const rt::Handle candidate = runtime.lists().get(hotkeys, static_cast<std::ptrdiff_t>(g)).handle();
      const rt::Handle first = runtime.lists().get(candidate, 0).handle();
      if (runtime.maps().find(first, "key") == rt::Value(key)) group = candidate;
    }
    if (group == rt::kNoHandle) {
      group = runtime.lists().create();
      runtime.lists().add(hotkeys, static_cast<double>(group));
      runtime.lists().mark_list(hotkeys, static_cast<std::ptrdiff_t>(runtime.lists().size(hotkeys) - 1));
    }
    const rt::Handle record = add_record(group, button_id);
    runtime.maps().set(record, "key", key);
    if (!extrakeys.is_undefined()) runtime.maps().set(record, "extrakeys", extrakeys);
    runtime.maps().set(record, "on", 0);
    return record;
  }
  // "P:id" for a press, "R:id" for a release, in order.
  std::vector<std::string> hotkey_runs() const {
    std::vector<std::string> runs;
    for (const test_support::StartedRun& run : triggers.started())
      runs.push_back((run.release ? "R:" : "P:") + run.button_id.to_text());
    return runs;
  }
};

TEST(BeginStepFrame, ClickStatesTextInputAndDoubleTapAreSettled) {
  BeginStepWorld world;
  world.state.text_left_click = 2;
  world.state.text_right_click = 1;
  world.state.text_add_char = "abc";
  world.state.text_action = 5;
  world.state.LMBDoubleTap = true;
  world.frame();
  EXPECT_EQ(world.state.text_left_click, 1);
  EXPECT_EQ(world.state.text_right_click, 1);
  EXPECT_EQ(world.state.text_add_char, "");
  EXPECT_EQ(world.state.text_action, 0);
  EXPECT_FALSE(world.state.LMBDoubleTap);
  world.state.text_left_click = 0;
  world.frame();
  EXPECT_EQ(world.state.text_left_click, 0);
}

TEST(BeginStepFrame, MouseInInterfaceUnitsRoundsHalvesToEven) {
  struct Case {
    double zoom;
    int x, y;
    double m_x, m_y;
  };
  const Case cases[] = {{1.25, 101, 2, 126, 2}, {0.5, 5, 7, 2, 4}, {1, 640, 480, 640, 480}};
  for (const Case& c : cases) {
    BeginStepWorld world;
    world.state.interface_zoom = c.zoom;
    world.runtime.input().inject_mouse_move(c.x, c.y);
    world.frame();
    EXPECT_EQ(world.state.m_x, c.m_x) << c.zoom;
    EXPECT_EQ(world.state.m_y, c.m_y) << c.zoom;
  }
}

// With the last frame's stores kept or not, alike: a key another writer
// changed is put back however little it changed.
class BeginStepGlobals : public ::testing::TestWithParam<bool> {};

TEST_P(BeginStepGlobals, TimeAndMouseKeysOfTheGlobalVariableMap) {
  BeginStepWorld world;
  app::GlobalsStored kept;
  if (GetParam()) world.step.globals_stored = &kept;
  world.step.kv_start_time = 1000000;
  world.runtime.input().inject_mouse_move(33, 44);
  world.frame_at(12345);
  rt::MapStore& maps = world.runtime.maps();
  EXPECT_EQ(maps.find(world.global_variable, "since_2020"), rt::Value(1000012));
  EXPECT_EQ(maps.find(world.global_variable, "elapsed_time"), rt::Value(12.345));
  EXPECT_EQ(maps.find(world.global_variable, "mouse_x"), rt::Value(33));
  EXPECT_EQ(maps.find(world.global_variable, "mouse_y"), rt::Value(44));

  // A run may write those keys between frames; the next frame puts the
  // program's values back, also where they equal what the run left by ==.
  world.runtime.input().inject_mouse_move(1, 0);
  struct Case {
    const char* key;
    rt::Value left;  // undefined: the key removed
    rt::Value after;
  };
  const Case cases[] = {
      {"mouse_x", true, 1},
      {"mouse_x", "1", 1},
      {"mouse_x", rt::Value::int64(1), 1},
      {"mouse_x", rt::Value(), 1},
      {"mouse_y", -0.0, 0},
      {"mouse_y", false, 0},
      {"mouse_y", rt::Value::null(), 0},
      {"since_2020", 1000012.5, 1000012},
      {"since_2020", "1000012", 1000012},
      {"since_2020", rt::Value(), 1000012},
      {"mouse_x", 1, 1},
  };
  std::int64_t at = 12345;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " left as " + c.left.to_text());
    // Frames with nothing new first: the keys stay as the program left them.
    world.frame_at(at += 16);
    world.frame_at(at += 16);
    EXPECT_EQ(maps.find(world.global_variable, "elapsed_time"), rt::Value(at / 1000.0));
    if (c.left.is_undefined())
      maps.remove(world.global_variable, c.key);
    else
      maps.set(world.global_variable, c.key, c.left);
    world.frame_at(at += 16);
    const rt::Value found = maps.find(world.global_variable, c.key);
    EXPECT_TRUE(found.is_real());
    EXPECT_EQ(found, c.after);
    EXPECT_FALSE(std::signbit(found.real()));
  }
  // The mouse moves, then the time passes a second: each is stored.
  world.runtime.input().inject_mouse_move(7, 8);
  world.frame_at(at += 16);
  EXPECT_EQ(maps.find(world.global_variable, "mouse_x"), rt::Value(7));
  EXPECT_EQ(maps.find(world.global_variable, "mouse_y"), rt::Value(8));
  world.frame_at(14000);
  EXPECT_EQ(maps.find(world.global_variable, "since_2020"), rt::Value(1000014));
  EXPECT_EQ(maps.find(world.global_variable, "elapsed_time"), rt::Value(14.0));
}

INSTANTIATE_TEST_SUITE_P(Frame, BeginStepGlobals, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "LastStoresKept" : "EveryKeyLookedUp";
                         });

TEST(BeginStepFrame, CursorAskedForWhileDrawingIsSetOnceInTheNextFrame) {
  BeginStepWorld world;
  rt::Display& display = world.runtime.display();
  world.state.current_cursor = -21;  // a widget is hovered
  world.frame();
  EXPECT_EQ(display.cursor(), rt::Cursor::Hand);
  EXPECT_EQ(world.state.last_cursor, -21);
  EXPECT_EQ(world.state.current_cursor, 0);
  // Still hovered: no change to hand over. The hover ends: back to the arrow.
  display.set_cursor(rt::Cursor::Move);
  world.state.current_cursor = -21;
  world.frame();
  EXPECT_EQ(display.cursor(), rt::Cursor::Move);
  world.frame();
  EXPECT_EQ(display.cursor(), rt::Cursor::Arrow);
  EXPECT_EQ(world.state.last_cursor, 0);
}

TEST(BeginStepFrame, DeckRowsFollowTheDeckCountAndTheSchedulerIsDrained) {
  BeginStepWorld world;
  for (int i = 0; i < 7; ++i) world.runtime.lists().add(world.main_json, 0);
  world.state.window_width = 900;
  world.main_window.bigger = 1;
  world.timers.scr_add_priority_queue(app::TimerAction::DelayedTriggerButton, 100, "acct");
  world.frame_at(99);
  EXPECT_EQ(world.main_window.total_height, 3);
  EXPECT_THAT(world.started_buttons(), IsEmpty());
  world.frame_at(100);
  EXPECT_THAT(world.started_buttons(), ElementsAre("acct"));
}

// With the last frame's rows kept, every frame still has the rows of its
// own inputs, whichever of them changed, and writes them again.
TEST(BeginStepFrame, KeptDeckRowsFollowEachOfTheirInputs) {
  BeginStepWorld world;
  app::DeckGridRows kept;
  world.step.grid_rows = &kept;
  const struct {
    double width, bigger;
    int decks;
  } frames[] = {{900, 1, 7}, {900, 1, 7}, {1300, 1, 7}, {1300, 0, 7}, {1300, 0, 12},
                {1300, 0, 0}, {100, 0, 12}, {100, 0, 12}, {900, 1, 7}};
  for (const auto& f : frames) {
    world.state.window_width = f.width;
    world.main_window.bigger = f.bigger;
    world.runtime.lists().clear(world.main_json);
    for (int i = 0; i < f.decks; ++i) world.runtime.lists().add(world.main_json, 0);
    world.main_window.total_height = -1;  // whatever a frame's draw left
    world.frame();
    EXPECT_EQ(world.main_window.total_height,
              app::deck_grid_rows(f.width, f.bigger, static_cast<std::size_t>(f.decks)))
        << "frame " << &f - frames;
  }
}

// ---- Hotkeys ----

TEST(BeginStepHotkeys, CtrlF1PressesOnceAndReleasesEvenAfterCtrlWasLetGo) {
  BeginStepWorld world;
  const rt::Handle record = world.add_hotkey(rt::vk::kF1, 1, "b1");
  rt::Input& input = world.runtime.input();
  input.inject_key_down(rt::vk::kControl);
  input.inject_key_down(rt::vk::kF1);
  world.frame();
  EXPECT_EQ(world.runtime.maps().find(record, "on"), rt::Value(1));
  world.frame();  // held: no repeat
  input.inject_key_up(rt::vk::kControl);
  world.frame();
  input.inject_key_up(rt::vk::kF1);
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), ElementsAre("P:b1", "R:b1"));
  EXPECT_EQ(world.runtime.maps().find(record, "on"), rt::Value(0));
  EXPECT_EQ(world.triggers.started()[0].event_json, R"({ "trigger_type": 7.0 })");
  EXPECT_EQ(world.triggers.started()[1].event_json, R"({ "Trigger Type": 7.0 })");
}

// The key state's mark of the press it shows, for a key the program
// pressed itself; 0 for every other.
struct MarkedKeys : CountedKeys {
  using CountedKeys::CountedKeys;
  unsigned char synthesized_press_mark(int virtual_key) const override {
    return virtual_key == marked_key ? mark : 0;
  }
  int marked_key = -1;
  unsigned char mark = 0;
};

// A hotkey the program pressed for a viewer's run runs on the viewer's
// side, press and release, however long the key is held; the same key
// typed on the keyboard afterwards is the streamer's.
TEST(BeginStepHotkeys, AHotkeyTheProgramPressedRunsOnThePressingRunsSideUntilItsRelease) {
  BeginStepWorld world;
  MarkedKeys keys(world.runtime.input());
  app::HotkeyPressSides sides;
  world.step.keys = &keys;
  world.step.hotkey_sides = &sides;
  world.add_hotkey(rt::vk::kF1, 0, "b1");
  rt::Input& input = world.runtime.input();
  keys.marked_key = rt::vk::kF1;
  keys.mark = rt::key_press_mark(rt::Side::Stranger);
  input.inject_key_down(rt::vk::kF1);
  world.frame();
  keys.mark = 0;  // only the frame that shows the press has its mark
  world.frame();
  input.inject_key_up(rt::vk::kF1);
  world.frame();
  input.inject_key_down(rt::vk::kF1);
  world.frame();
  input.inject_key_up(rt::vk::kF1);
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), ElementsAre("P:b1", "R:b1", "P:b1", "R:b1"));
  std::vector<rt::Side> run_sides;
  for (const test_support::StartedRun& run : world.triggers.started()) run_sides.push_back(run.side);
  EXPECT_THAT(run_sides, ElementsAre(rt::Side::Stranger, rt::Side::Stranger, rt::Side::Streamer, rt::Side::Streamer));
}

TEST(BeginStepHotkeys, ModifierPressedAfterTheKeyFiresInItsFrameAndWrongModifiersNever) {
  BeginStepWorld world;
  world.add_hotkey(rt::vk::kF1, 1, "ctrl-f1");
  rt::Input& input = world.runtime.input();
  input.inject_key_down(rt::vk::kF1);
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), IsEmpty());
  input.inject_key_down(rt::vk::kRightControl);  // either Ctrl counts
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), ElementsAre("P:ctrl-f1"));
  input.inject_key_up(rt::vk::kF1);
  input.inject_key_up(rt::vk::kRightControl);
  world.frame();
  world.triggers.clear_logs();

  input.inject_key_down(rt::vk::kControl);
  input.inject_key_down(rt::vk::kShift);
  input.inject_key_down(rt::vk::kF1);
  world.frame();
  EXPECT_EQ(world.state.hold_extra_button, 5);
  EXPECT_THAT(world.hotkey_runs(), IsEmpty());
}

TEST(BeginStepHotkeys, RecordsOfOneKeyMatchTheirOwnModifiers) {
  BeginStepWorld world;
  world.add_hotkey(rt::vk::kF1, 0, "plain");
  world.add_hotkey(rt::vk::kF1, 1, "ctrl");
  world.add_hotkey(rt::vk::kF1, rt::Value(), "no-modifiers-key");
  rt::Input& input = world.runtime.input();
  input.inject_key_down(rt::vk::kF1);
  world.frame();
  input.inject_key_up(rt::vk::kF1);
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), ElementsAre("P:plain", "R:plain"));
}

TEST(BeginStepHotkeys, NothingFiresWhileTheDeckEditorIsOpenAndTheReleaseComesAfter) {
  BeginStepWorld world;
  world.add_hotkey('A', 0, "a");
  rt::Input& input = world.runtime.input();
  input.inject_key_down('A');
  world.frame();
  world.step.deck_editor_open = true;
  input.inject_key_up('A');
  world.frame();
  input.inject_key_down('A');
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), ElementsAre("P:a"));
  input.inject_key_up('A');
  world.frame();
  world.step.deck_editor_open = false;
  world.frame();
  EXPECT_THAT(world.hotkey_runs(), ElementsAre("P:a", "R:a"));
}

TEST(BeginStepHotkeys, ModifiersAreNotReadWithoutHotkeys) {
  BeginStepWorld world;
  world.state.hold_extra_button = 3;
  world.runtime.input().inject_key_down(rt::vk::kShift);
  world.frame();
  EXPECT_EQ(world.state.hold_extra_button, 3);
  EXPECT_EQ(world.keys.readings, 0) << "no keymap is read while no hotkey exists";
  world.add_hotkey(rt::vk::kF1, 0, "a");
  world.frame();
  EXPECT_EQ(world.keys.readings, 1);
}

// The runs read the same key state between begin steps: each frame begins
// on it, hotkeys or none, the deck editor open or not, and before the
// hotkeys' reading.
TEST(BeginStepHotkeys, EveryFrameBeginsOnTheKeyStateBeforeAnyReading) {
  BeginStepWorld world;
  world.frame();
  EXPECT_EQ(world.keys.calls, "F");
  world.add_hotkey(rt::vk::kF1, 0, "a");
  world.frame();
  EXPECT_EQ(world.keys.calls, "FFR");
  world.step.deck_editor_open = true;
  world.frame();
  EXPECT_EQ(world.keys.calls, "FFRF");
}

}  // namespace

// ---- Over the program's subsystems ----

namespace {

TEST(BeginStepMain, WorksOnTheContextTheProgramOwns) {
  rt::Runtime runtime;
  core::CoreState core;
  auto clock = std::make_unique<rt::ManualClock>();
  rt::ManualClock& manual = *clock;
  runtime.instances().set_clock(std::move(clock));

  app::Subsystems g{runtime};
  g.runs.global_variable = runtime.maps().create();
  test_support::install_services(runtime, core, g);
  test_support::make_scheduler(runtime, core, g);
  g.decks.main_json = runtime.lists().create();
  g.decks.trigger_hotkey_list = runtime.lists().create();
  const rt::Handle group = runtime.lists().create();
  runtime.lists().add(g.decks.trigger_hotkey_list, static_cast<double>(group));
  runtime.lists().mark_list(g.decks.trigger_hotkey_list, 0);
  const rt::Handle record = runtime.maps().create();
  runtime.maps().set(record, "key", 'K');
  runtime.maps().set(record, "extrakeys", 0);
  runtime.maps().set(record, "button_id", "k-button");
  runtime.lists().add(group, static_cast<double>(record));
  runtime.lists().mark_map(group, 0);

  ui::Context& state = g.context;
  state.text_left_click = 2;
  state.current_cursor = -21;
  state.text_box_id = (std::int64_t{1} << 24) | 5;
  state.text_box_tab = 5;
  state.text_box_tab_min = 4;
  state.text_box_tab_max = 9;
  state.window_width = 250;
  state.interface_zoom = 2;
  g.timers->scr_add_priority_queue(app::TimerAction::DelayedTriggerButton, 0, "acct");
  manual.advance_ms(2500);
  runtime.input().inject_mouse_move(10, 20);
  runtime.input().inject_key_down('K');
  runtime.input().begin_frame();

  app::BeginStepKeep keep;
  app::obj_main_begin_step(runtime, g, keep, false);
  EXPECT_EQ(state.text_left_click, 1);
  EXPECT_EQ(state.last_cursor, -21);
  EXPECT_EQ(state.current_cursor, 0);
  EXPECT_EQ(state.text_box_id, (std::int64_t{4} << 24) | 5);
  EXPECT_EQ(state.text_box_tab, -1);
  EXPECT_EQ(state.text_cursor, (std::array<double, 2>{9, 9}));
  EXPECT_EQ(state.m_x, 20);
  EXPECT_EQ(state.m_y, 40);
  EXPECT_EQ(g.interface.main_window.total_height, 1);
  EXPECT_EQ(runtime.maps().find(g.runs.global_variable, "elapsed_time"), rt::Value(2.5));
  // The scheduler's entry and the hotkey each started their button.
  std::vector<std::string> started;
  for (const auto& run : static_cast<test_support::RecordingTriggers&>(*g.runs.triggers).started())
    started.push_back(run.button_id.to_text());
  EXPECT_THAT(started, ::testing::UnorderedElementsAre("acct", "k-button"));
}

}  // namespace

namespace {

TEST(BeginStepFrame, AFrameNotToBeDrawnTurnsDrawingOffUntilOneIs) {
  BeginStepWorld world;
  rt::InstanceSystem& instances = world.runtime.instances();
  for (int i = 0; i < 70; ++i) instances.run_frame();  // a measured rate of 60
  ASSERT_GT(instances.fps(), 0);
  world.runtime.input().inject_focus(false);
  world.frame_at(1800);  // late in its half second: not drawn
  EXPECT_FALSE(world.state.update_visual);
  EXPECT_FALSE(instances.drawing());
  world.frame_at(2010);
  EXPECT_TRUE(world.state.update_visual);
  EXPECT_TRUE(instances.drawing());
}

// The windows draw through the interface's pictures; a program whose
// pictures did not load goes on running its decks without drawing.
TEST(BeginStepFrame, WithoutTheInterfacesPicturesNoFrameIsDrawnEvenWithTheFocus) {
  BeginStepWorld world;
  rt::InstanceSystem& instances = world.runtime.instances();
  for (int i = 0; i < 70; ++i) instances.run_frame();
  world.runtime.input().inject_focus(true);
  world.step.pictures_loaded = false;
  world.frame_at(2010);
  EXPECT_FALSE(world.state.update_visual);
  EXPECT_FALSE(instances.drawing());
}

TEST(BeginStepFrame, APressAtAZoomedPositionHitsWhatWasDrawnThere) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  BeginStepWorld world;
  rt::Display& display = world.runtime.display();
  ASSERT_TRUE(display.open_window(200, 100, "zoom"));
  world.state.interface_zoom = 2;
  world.runtime.input().inject_mouse_move(50, 30);
  world.frame();
  ASSERT_EQ(world.state.m_x, 100);
  ASSERT_EQ(world.state.m_y, 60);
  EXPECT_EQ(display.gui_width(), 400);
  EXPECT_EQ(display.gui_height(), 200);

  // A widget draws itself around the pointer, in interface units.
  display.begin_frame();
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  display.draw_rectangle(world.state.m_x - 2, world.state.m_y - 2, world.state.m_x + 2, world.state.m_y + 2, false);
  display.present();
  // The window pixel under the pointer shows it.
  double gx = 0, gy = 0;
  display.window_to_gui(50, 30, gx, gy);
  const rt::Image screen = display.read_screen();
  const rt::Rgba under = rt::unpack_rgba(screen.pixels[static_cast<std::size_t>(gy) * screen.width + static_cast<std::size_t>(gx)]);
  EXPECT_EQ(under, (rt::Rgba{255, 0, 0, 255}));
}

}  // namespace

// ---- Hotkeys over indexed decks ----

namespace {

// Decks with hotkey triggers, indexed as start-up and every deck save index
// them; the runs the hotkeys start for real.
struct HotkeyDeckWorld : scheduler_test::World {
  ui::Context state{runtime};
  ui::main_window::MainWindowState main_window;
  CountedKeys keys{runtime.input()};
  model::Decks& decks = run_world.decks;
  app::BeginStep step{state, main_window, scheduler, triggers, decks, global_variable, 0, &keys, false};

  HotkeyDeckWorld() {
    runtime.maps().set_list(deck(0), "button_list", runtime.lists().create());
    add_button(0, "b1", R"([{"trg": 7, "key": 65, "extrakeys": 0}])");
    add_button(0, "b2", R"([{"trg": 2, "message": "hi"}, {"trg": 7, "key": 66, "extrakeys": 0}])");
    reindex();
  }
  rt::Handle deck(std::size_t d) { return runtime.lists().get(decks.main_json, static_cast<std::ptrdiff_t>(d)).handle(); }
  // A deck switched on, with no buttons, after the others.
  void add_deck() {
    rt::ListStore& lists = runtime.lists();
    const rt::Handle made = runtime.maps().create();
    runtime.maps().set(made, "on", true);
    runtime.maps().set_list(made, "button_list", lists.create());
    lists.add(decks.main_json, static_cast<double>(made));
    lists.mark_map(decks.main_json, static_cast<std::ptrdiff_t>(lists.size(decks.main_json) - 1));
  }
  void add_button(std::size_t d, const std::string& id, const std::string& triggers_json) {
    const rt::Handle button = rt::json::decode(runtime, R"({"button_id": ")" + id + R"(", "triggers": )" + triggers_json + "}");
    runtime.maps().set_list(button, "command_list", runtime.lists().create());
    runtime.maps().set_list(button, "release_list", runtime.lists().create());
    const rt::Handle buttons = runtime.maps().find(deck(d), "button_list").handle();
    runtime.lists().add(buttons, static_cast<double>(button));
    runtime.lists().mark_map(buttons, static_cast<std::ptrdiff_t>(runtime.lists().size(buttons) - 1));
  }
  rt::Handle triggers_of(std::size_t d, std::size_t b) {
    const rt::Handle buttons = runtime.maps().find(deck(d), "button_list").handle();
    return runtime.maps().find(runtime.lists().get(buttons, static_cast<std::ptrdiff_t>(b)).handle(), "triggers").handle();
  }
  rt::Handle trigger(std::size_t d, std::size_t b, std::size_t t) {
    return runtime.lists().get(triggers_of(d, b), static_cast<std::ptrdiff_t>(t)).handle();
  }
  void reindex() { model::scr_setbutton_list(runtime, decks, timers, core.dev_log); }
  void frame() {
    runtime.input().begin_frame();
    app::run_begin_step(runtime, step);
  }
  // The buttons whose runs the presses started; a start the engine declined
  // (a deck switched off) is left out.
  std::vector<std::string> pressed_runs() const {
    std::vector<std::string> started;
    for (const test_support::StartedRun& run : triggers.started())
      if (run.run != 0 && !run.release) started.push_back(run.button_id.to_text());
    return started;
  }
};

TEST(BeginStepHotkeys, TheHotkeysFollowEveryDeckChange) {
  using Change = std::function<void(HotkeyDeckWorld&)>;
  const Change switch_off = [](HotkeyDeckWorld& w) { w.runtime.maps().set(w.deck(0), "on", 0); };
  struct Case {
    const char* change_name;
    Change change;
    std::vector<int> held_before;  // down since before the change
    std::vector<int> pressed_after;
    std::vector<std::string> runs;  // buttons pressed from the change on
  };
  const Case cases[] = {
      {"a hotkey trigger added to a button",
       [](HotkeyDeckWorld& w) {
         w.runtime.lists().add(w.triggers_of(0, 1), static_cast<double>(rt::json::decode(w.runtime, R"({"trg": 7, "key": 67, "extrakeys": 0})")));
         w.runtime.lists().mark_map(w.triggers_of(0, 1), 2);
         w.reindex();
       },
       {}, {'C'}, {"b2"}},
      {"a hotkey trigger added for a key held down",
       [](HotkeyDeckWorld& w) {
         w.runtime.lists().add(w.triggers_of(0, 1), static_cast<double>(rt::json::decode(w.runtime, R"({"trg": 7, "key": 67, "extrakeys": 0})")));
         w.runtime.lists().mark_map(w.triggers_of(0, 1), 2);
         w.reindex();
       },
       {'C'}, {}, {"b2"}},
      {"a button with a hotkey added", [](HotkeyDeckWorld& w) { w.add_button(0, "b3", R"([{"trg": 7, "key": 65, "extrakeys": 0}])"); w.reindex(); },
       {}, {'A'}, {"b1", "b3"}},
      {"a hotkey trigger deleted", [](HotkeyDeckWorld& w) { w.runtime.lists().remove(w.triggers_of(0, 0), 0); w.reindex(); },
       {}, {'A', 'B'}, {"b2"}},
      {"a hotkey trigger's key changed",
       [](HotkeyDeckWorld& w) { w.runtime.maps().set(w.trigger(0, 0, 0), "key", 'B'); w.reindex(); },
       {}, {'A', 'B'}, {"b1", "b2"}},
      {"a hotkey trigger's key changed to one held down",
       [](HotkeyDeckWorld& w) { w.runtime.maps().set(w.trigger(0, 1, 1), "key", 'A'); w.reindex(); },
       {'A'}, {}, {"b1", "b2"}},
      {"a hotkey trigger's modifiers changed",
       [](HotkeyDeckWorld& w) { w.runtime.maps().set(w.trigger(0, 0, 0), "extrakeys", 1); w.reindex(); },
       {}, {'A', rt::vk::kControl}, {"b1"}},
      {"the deck switched off", switch_off, {}, {'A'}, {}},
      {"the deck switched off and on again",
       [switch_off](HotkeyDeckWorld& w) {
         switch_off(w);
         w.runtime.maps().set(w.deck(0), "on", 1);
       },
       {}, {'A'}, {"b1"}},
      {"a deck with a hotkey added",
       [](HotkeyDeckWorld& w) {
         w.add_deck();
         w.add_button(1, "b4", R"([{"trg": 7, "key": 68, "extrakeys": 0}])");
         w.reindex();
       },
       {}, {'D'}, {"b4"}},
      {"the deck deleted", [](HotkeyDeckWorld& w) { w.runtime.lists().remove(w.decks.main_json, 0); w.reindex(); },
       {}, {'A', 'B'}, {}},
  };
  for (const Case& c : cases) {
    HotkeyDeckWorld world;
    rt::Input& input = world.runtime.input();
    // Every hotkey works before the change.
    input.inject_key_down('A');
    world.frame();
    input.inject_key_up('A');
    input.inject_key_down('B');
    world.frame();
    input.inject_key_up('B');
    world.frame();
    ASSERT_THAT(world.pressed_runs(), ElementsAre("b1", "b2")) << c.change_name;
    for (const int key : c.held_before) input.inject_key_down(key);
    world.frame();
    world.triggers.end_all_runs();  // a button runs once at a time
    world.triggers.clear_logs();

    c.change(world);
    world.frame();
    for (const int key : c.pressed_after) {
      input.inject_key_down(key);
      world.frame();
    }
    EXPECT_EQ(world.pressed_runs(), c.runs) << c.change_name;
  }
}

}  // namespace
