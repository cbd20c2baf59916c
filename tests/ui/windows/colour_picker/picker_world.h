// A WindowWorld for the colour picker: its opener stands for the deck
// editor, the channel points window or a colour parameter field, beside
// recording forms of the windows the picker writes to.
//
//   PickerWorld world;                          // 600 x 500, picker at (178, 32)
//   world.open({.colour = 33023});              // opened in this frame
//   world.step(2);                              // it hears from now on
//   world.click_at(kSaveX, kSaveY);             // relative to the picker
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "ui/frame/window.h"
#include "ui/text_box/text_box.h"
#include "ui/window_world.h"
#include "ui/windows/channel_points/reward_colour.h"
#include "ui/windows/colour_picker/colour_picker.h"
#include "ui/windows/command_editor/parameter_colour.h"
#include "ui/windows/deck_editor/deck_background.h"

namespace ui_test {

// The three kinds of opener: the deck editor's background, the channel
// points window's reward colour, a colour parameter of the command editor.
enum class ResultKind { deck_background, reward_colour, command_parameter };

// What the test's opener opens the picker for.
struct PickerOpening {
  double colour = 0;
  ResultKind type = ResultKind::deck_background;
  // A colour parameter: the command's row and the parameter's number.
  double modify_command = 0;
  double modify_box = 0;
};

// What the windows behind the picker saw.
struct PickerRecord {
  int deck_undo_steps = 0;
  std::vector<double> reward_colours;
  std::vector<std::string> alerts;
  std::vector<std::string> log_lines;
};

// The opener double stands for the windows that open the picker on a click.
class PickerWorld : public WindowWorld {
 public:
  PickerWorld() : WindowWorld(600, 500) {
    context().texts = english;
    context().set_alerts(alerts);
    context().dev_log = [r = record](std::string_view line) { r->log_lines.emplace_back(line); };
    rt::MapStore& maps = runtime().maps();
    rt::ListStore& lists = runtime().lists();
    deck = maps.create();
    maps.set(deck, "background_color", 4210752);
    commands = lists.create();
    catalogue = lists.create();
    clients = maps.create();
    step();  // the application window's size reaches the Context
  }
  ~PickerWorld() {
    runtime().maps().destroy(deck);
    runtime().lists().destroy(commands);
    runtime().lists().destroy(catalogue);
    runtime().maps().destroy(clients);
  }

  // The picker's opening as each opener hands it: the colour, and how the
  // opener applies the colour Save hands back.
  ui::colour_picker::Opening opening(const PickerOpening& of) {
    ui::colour_picker::Opening made{.colour = of.colour, .on_save = {}};
    switch (of.type) {
      case ResultKind::deck_background:
        made.on_save = [this](double colour) {
          ui::deck_editor::apply_background_colour(context(), deck_open ? deck : rt::kNoHandle, colour,
                                                   [r = record] { ++r->deck_undo_steps; });
        };
        break;
      case ResultKind::reward_colour:
        made.on_save = [this](double colour) {
          ui::channel_points::apply_reward_colour(
              context(),
              [this](double picked) {
                if (!rewards_open) return false;
                record->reward_colours.push_back(picked);
                return true;
              },
              colour);
        };
        break;
      case ResultKind::command_parameter:
        made.on_save = [this, row = of.modify_command, parameter = of.modify_box](double colour) {
          ui::command_editor::apply_parameter_colour(context(), {commands, catalogue, clients, row, parameter}, colour);
        };
        break;
    }
    return made;
  }

  // The opener opens the picker on a right press (frame N, returned); the
  // right button stays down until release(Right).
  std::int64_t press_open(const PickerOpening& opening) {
    opener->on_right_press = [this, opening](OpenerDouble& o) {
      picker = ui::colour_picker::open_colour_picker(o.opener(), -200, context(), this->opening(opening));
      id = picker ? picker->id() : 0;
    };
    const std::int64_t frame = press_opener_down();
    opener->on_right_press = nullptr;
    return frame;
  }
  // Opened in frame N, the right button let go in N + 1.
  ui::colour_picker::ObjColorPicker* open(const PickerOpening& opening) {
    press_open(opening);
    release(rt::MouseButton::Right);
    return picker;
  }
  // Opens and steps to N + 2, when the picker takes input.
  ui::colour_picker::ObjColorPicker& open_listening(const PickerOpening& opening) {
    open(opening);
    step();
    return *picker;
  }
  // The picker while it lives; its memory goes soon after it is destroyed.
  ui::colour_picker::ObjColorPicker* live() { return instances().find<ui::colour_picker::ObjColorPicker>(id); }
  bool picker_open() { return live() != nullptr; }

  // A press and release at a point of the picker, from its corner.
  void click_at(double dx, double dy) {
    const int at_x = static_cast<int>(picker->x + dx), at_y = static_cast<int>(picker->y + dy);
    move(at_x, at_y);
    press(at_x, at_y);
    release();
    picker = live();
  }
  // Gives the box the focus by a click and selects its whole text.
  void focus_box(int box) {
    static constexpr double kBoxX[] = {20, 20, 20, 130, 130, 130, 90};
    static constexpr double kBoxY[] = {230, 258, 286, 230, 258, 286, 323};
    click_at(kBoxX[box], kBoxY[box]);
    const double length = static_cast<double>(picker->boxes.text_box[static_cast<std::size_t>(box)].size());
    context().text_cursor = {length, 0};
  }
  // Text typed as the system delivers it, with its key down in the same frame.
  void type_text(const std::string& typed) {
    input().inject_key_down(kTypingKey);
    type(typed);
    input().inject_key_up(kTypingKey);
    step();
  }
  static constexpr int kTypingKey = 75;

  // The built-in English table, as the program looks its texts up.
  static std::string english(std::string_view section, std::string_view key) {
    static core::CoreState core;
    return core::src_lan_message(core, section, key);
  }

  std::shared_ptr<PickerRecord> record = std::make_shared<PickerRecord>();
  // The toasts, as the program shows them.
  struct RecordingAlerts final : core::Alerts {
    explicit RecordingAlerts(std::shared_ptr<PickerRecord> r) : record(std::move(r)) {}
    void scr_alert(std::string_view text) override { record->alerts.emplace_back(text); }
    std::shared_ptr<PickerRecord> record;
  } alerts{record};
  ui::colour_picker::ObjColorPicker* picker = nullptr;
  rt::InstanceId id = 0;
  rt::Handle deck = rt::kNoHandle;      // the deck editor's working copy
  rt::Handle commands = rt::kNoHandle;  // the command editor's commands
  rt::Handle catalogue = rt::kNoHandle;
  rt::Handle clients = rt::kNoHandle;   // the app clients by name
  bool deck_open = true;
  bool rewards_open = true;
};

// Offsets of the buttons' middles from the picker's corner.
inline constexpr double kRandomX = 158, kRandomY = 361;
inline constexpr double kCancelX = 62, kCancelY = 408;
inline constexpr double kSaveX = 183, kSaveY = 408;

}  // namespace ui_test
