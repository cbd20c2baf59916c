#include "app/begin_step.h"

#include <poll.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "app/scheduler.h"
#include "engine/triggers/trigger_runs.h"
#include "platform/key_state.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/side.h"
#include "ui/windows/main_window/main_window.h"

namespace app {

namespace {

constexpr double kEpsilon = 0.00001;

constexpr int kHoldCtrl = 1;
constexpr int kHoldAlt = 2;
constexpr int kHoldShift = 4;

// The global variable map's keys the begin step writes every frame.
const rt::FixedKey kSince2020("since_2020");
const rt::FixedKey kElapsedTime("elapsed_time");
const rt::FixedKey kMouseX("mouse_x");
const rt::FixedKey kMouseY("mouse_y");

void fire_hotkey(rt::Runtime& runtime, engine::Triggers& triggers, const rt::Value& button_id, bool release,
                 rt::Side side) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle event = maps.create();
  // The release event names its type with a space and capitals.
  maps.set(event, release ? "Trigger Type" : "trigger_type", model::id_of(model::TriggerType::Hotkey));
  triggers.scr_trigger_button(button_id, event, -1, release, side);
  maps.destroy(event);
}

// Quiet frames in a row before the wait for the next frame watches the X
// connections: while the pointer moves (a game played beside the program)
// they are busy every frame, and a wait that ends early costs a wake-up.
constexpr int kQuietFramesBeforeWatching = 30;

// The key state's X connection and the window's are looked at in one poll,
// or not at all after a wait that watched them and saw nothing come: every
// frame asks both whether anything came, and most frames nothing did.
void take_key_events(platform::KeyState& keys, rt::Runtime& runtime, KeySocketsQuiet* quiet) {
  rt::Input& input = runtime.input();
  rt::InstanceSystem& instances = runtime.instances();
  const int sockets[] = {keys.socket(), input.x11_socket()};
  if (sockets[0] < 0 || sockets[1] < 0) {
    keys.next_frame();
    return;
  }
  bool keys_quiet = false, window_quiet = false;
  if (quiet && instances.wait_watched_quiet()) {
    keys_quiet = window_quiet = true;
  } else {
    pollfd looks[] = {{sockets[0], POLLIN, 0}, {sockets[1], POLLIN, 0}};
    if (poll(looks, 2, 0) >= 0) {
      keys_quiet = looks[0].revents == 0;
      window_quiet = looks[1].revents == 0;
    }
  }
  if (window_quiet) input.x11_socket_seen_idle();
  if (keys_quiet)
    keys.next_frame_seen_idle();
  else
    keys.next_frame();
  if (!quiet) return;
  quiet->frames = keys_quiet && window_quiet ? std::min(quiet->frames + 1, kQuietFramesBeforeWatching) : 0;
  if (quiet->frames >= kQuietFramesBeforeWatching) instances.watch_open_in_next_wait(sockets);
}

}  // namespace

rt::Side HotkeyPressSides::of(int code, bool is_down, unsigned char mark) {
  if (code < 0 || code >= static_cast<int>(marks.size())) return model::run_side_of(model::TriggerType::Hotkey);
  const auto at = static_cast<std::size_t>(code);
  // A press shown after the key was up, or the program's own shown while
  // it was held, says whose the key is from now on.
  if (is_down && (!down[at] || mark != 0)) marks[at] = mark;
  down[at] = is_down;
  return rt::side_of_key_press_mark(marks[at]);
}

bool drawing_throttle(bool focused, double current_time, double fps) {
  if (focused) return true;
  // fps 0 gives an infinite period and a frame that is drawn.
  const double d = std::fmod(current_time, 500.0) - 1.5 * (1000.0 / fps);
  return !(d > kEpsilon + kEpsilon);
}

double deck_grid_rows(double window_width, double bigger, std::size_t deck_count) {
  return ui::main_window::grid_rows(window_width, bigger, deck_count);
}

void fire_hotkeys(rt::Runtime& runtime, model::Decks& decks, const platform::KeyState& keys,
                  engine::Triggers& triggers, ui::Context& context, HotkeyPressSides* sides) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  const rt::Handle trigger_hotkey_list = decks.trigger_hotkey_list;
  if (!lists.exists(trigger_hotkey_list)) return;
  const std::size_t groups = lists.size(trigger_hotkey_list);
  if (groups == 0) return;
  context.hold_extra_button = (keys.key_down(rt::vk::kControl) ? kHoldCtrl : 0) +
                            (keys.key_down(rt::vk::kAlt) ? kHoldAlt : 0) +
                            (keys.key_down(rt::vk::kShift) ? kHoldShift : 0);
  model::HotkeyIndex& index = decks.hotkey_index;
  if (!index.built_for(trigger_hotkey_list, groups)) index.build(runtime, trigger_hotkey_list);
  model::HotkeyIndex::KeysDown held;
  for (const int code : index.keys())
    if (keys.key_down(code)) held.set(static_cast<std::size_t>(code));
  for (const std::uint32_t g : index.look(held, context.hold_extra_button)) {
    // A run started here may rebuild the index and free these lists.
    if (!lists.exists(trigger_hotkey_list) || g >= lists.size(trigger_hotkey_list)) return;
    const rt::Handle group = lists.get(trigger_hotkey_list, static_cast<std::ptrdiff_t>(g)).handle();
    if (!lists.exists(group)) continue;
    const std::size_t records = lists.size(group);
    if (records == 0) continue;
    const rt::Handle first = lists.get(group, 0).handle();
    if (!maps.exists(first)) continue;
    const rt::Value key = maps.find(first, "key");
    const bool down = key.is_number() && keys.key_down(static_cast<int>(key.real()));
    const int code = key.is_number() ? static_cast<int>(key.real()) : -1;
    const rt::Side side = sides ? sides->of(code, down, keys.synthesized_press_mark(code))
                                       : model::run_side_of(model::TriggerType::Hotkey);
    for (std::size_t r = 0; r < records; ++r) {
      if (!lists.exists(group) || r >= lists.size(group)) break;
      const rt::Handle record = lists.get(group, static_cast<std::ptrdiff_t>(r)).handle();
      if (!maps.exists(record)) continue;
      const bool on = maps.find(record, "on").truthy();
      if (down) {
        const rt::Value wanted = maps.find(record, "extrakeys");
        // A held hotkey does not repeat.
        if (on || !wanted.is_number() || wanted.real() != static_cast<double>(context.hold_extra_button)) continue;
        maps.set(record, "on", 1);
        fire_hotkey(runtime, triggers, maps.find(record, "button_id"), false, side);
      } else if (on) {
        maps.set(record, "on", 0);
        fire_hotkey(runtime, triggers, maps.find(record, "button_id"), true, side);
      }
    }
  }
}

void run_begin_step(rt::Runtime& runtime, const BeginStep& step) {
  ui::Context& context = step.context;
  rt::InstanceSystem& instances = runtime.instances();
  rt::Input& input = runtime.input();
  const std::int64_t now = instances.current_time();

  context.update_visual =
      step.pictures_loaded && drawing_throttle(input.window_focused(), static_cast<double>(now), instances.fps());
  // A frame that is not drawn leaves the last one on screen.
  instances.set_drawing(context.update_visual);
  context.begin_frame();

  // Every frame, hotkeys or not: the runs read the same keys, and a press
  // counts in the frame after it came, never in a later one.
  if (step.keys) take_key_events(*step.keys, runtime, step.sockets_quiet);
  int screen_x = input.mouse_x(), screen_y = input.mouse_y();
  if (step.keys) step.keys->pointer_position(screen_x, screen_y);
  // The keys that keep their value over most frames are stored only when
  // it changed. Replacing a child the user nested under one of these keys
  // may free the map itself (a cycle): the stores after it see it gone.
  rt::MapStore& maps = runtime.maps();
  const double since_2020 = step.kv_start_time + static_cast<double>(now / 1000);
  const double mouse_x = static_cast<double>(screen_x), mouse_y = static_cast<double>(screen_y);
  const rt::MapStore::RealStore globals[] = {
      {kSince2020, since_2020, false},
      {kElapsedTime, static_cast<double>(now) / 1000.0, true},
      {kMouseX, mouse_x, false},
      {kMouseY, mouse_y, false},
  };
  GlobalsStored* stored = step.globals_stored;
  // Nothing else wrote the map since the last frame's stores, and of the
  // time and the mouse only the elapsed time moved, as in most frames.
  const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
  if (stored && stored->revision != 0 && same(stored->since_2020, since_2020) && same(stored->mouse_x, mouse_x) &&
      same(stored->mouse_y, mouse_y) && maps.revision(step.global_variable) == stored->revision)
    maps.set_reals_if_exists(step.global_variable, std::span(globals).subspan(1, 1));
  else
    maps.set_reals_if_exists(step.global_variable, globals);
  if (stored) *stored = {maps.revision(step.global_variable), since_2020, mouse_x, mouse_y};

  rt::ListStore& lists = runtime.lists();
  const double window_width = context.window_width, bigger = step.main_window.bigger;
  const std::size_t deck_count = lists.size_if_exists(step.decks.main_json);
  DeckGridRows* rows = step.grid_rows;
  if (!rows) {
    step.main_window.total_height = deck_grid_rows(window_width, bigger, deck_count);
  } else {
    if (!rows->known || rows->window_width != window_width || rows->bigger != bigger || rows->deck_count != deck_count)
      *rows = {true, window_width, bigger, deck_count, deck_grid_rows(window_width, bigger, deck_count)};
    step.main_window.total_height = rows->rows;
  }

  step.scheduler.drain();

  if (step.deck_editor_open || !step.keys) return;
  // Reading the desktop's keymap is a round trip to the X server every
  // frame; without hotkeys nothing would look at it.
  if (lists.size_if_exists(step.decks.trigger_hotkey_list) == 0) return;
  step.keys->refresh();
  fire_hotkeys(runtime, step.decks, *step.keys, step.triggers, context, step.hotkey_sides);
}

}  // namespace app
