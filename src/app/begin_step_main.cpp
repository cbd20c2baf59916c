#include "app/begin_step_main.h"

#include <utility>

#include "app/begin_step.h"
#include "app/globals.h"
#include "engine/triggers/trigger_runs.h"
#include "platform/key_state.h"
#include "runtime/runtime.h"

namespace app {

BeginStepKeep::BeginStepKeep() = default;
BeginStepKeep::~BeginStepKeep() = default;

void obj_main_begin_step(Globals& g, BeginStepKeep& keep, bool deck_editor_open) {
  rt::Runtime& runtime = rt::current();
  if (!keep.keys) keep.keys = platform::open_key_state(runtime.input());

  InterfaceState state;
  state.update_visual = g.update_visual > 0.5;
  state.text_left_click = static_cast<int>(g.text_left_click);
  state.text_right_click = static_cast<int>(g.text_right_click);
  state.current_cursor = g.current_cursor;
  state.last_cursor = g.obj_main.last_cursor;
  state.text_add_char = std::move(g.text_add_char);
  state.text_action = g.text_action;
  state.text_box_id = static_cast<std::int64_t>(g.text_box_id);
  state.text_box_tab = static_cast<std::int64_t>(g.text_box_tab);
  state.text_box_tab_min = g.text_box_tab_min;
  state.text_box_tab_max = g.text_box_tab_max;
  state.text_cursor = keep.text_cursor;
  state.LMBDoubleTap = g.LMBDoubleTap;
  state.total_height = g.obj_main.total_height;
  state.hold_extra_button = keep.hold_extra_button;
  state.interface_zoom = g.obj_main.interface_zoom;
  state.window_width = g.obj_main.window_width;
  state.bigger = g.obj_main.bigger;
  state.kv_start_time = g.obj_main.kv_start_time;

  BeginStepLinks links;
  links.interface = &state;
  links.scheduler = g.scheduler.get();
  links.triggers = g.triggers.get();
  links.keys = keep.keys.get();
  links.global_variable = &g.global_variable;
  links.main_json = &g.main_json;
  links.trigger_hotkey_list = &g.trigger_hotkey_list;
  links.deck_editor_open = deck_editor_open;

  // Written back even when an action of the scheduler throws, so the frame's
  // state stays whole for the crash handler.
  struct WriteBack {
    Globals& g;
    BeginStepKeep& keep;
    InterfaceState& state;
    ~WriteBack() {
      g.update_visual = state.update_visual ? 1 : 0;
      g.text_left_click = state.text_left_click;
      g.text_right_click = state.text_right_click;
      g.current_cursor = state.current_cursor;
      g.obj_main.last_cursor = state.last_cursor;
      g.text_add_char = std::move(state.text_add_char);
      g.text_action = state.text_action;
      g.text_box_id = static_cast<double>(state.text_box_id);
      g.text_box_tab = static_cast<double>(state.text_box_tab);
      keep.text_cursor = state.text_cursor;
      g.LMBDoubleTap = state.LMBDoubleTap;
      g.obj_main.total_height = state.total_height;
      keep.hold_extra_button = state.hold_extra_button;
      keep.m_x = state.m_x;
      keep.m_y = state.m_y;
    }
  } write_back{g, keep, state};
  run_begin_step(runtime, links);
}

}  // namespace app
