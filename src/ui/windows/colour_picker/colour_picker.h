// The colour picker: a small tool window in which the user picks one colour
// on a hue and saturation field and a value bar, or types it as hue,
// saturation, value, red, green, blue or a hexadecimal code, then saves or
// cancels. Save writes the colour straight into what the picker was opened
// for: the deck editor's background colour (with an undo step), the channel
// points window's reward colour, or a colour parameter of the command
// editor's command. It reaches those windows only through its Services.
//
// An opener opens it with open_colour_picker(): the opener goes deaf, the
// picker starts with the opener's colour in its boxes, and the opener hears
// again two frames after the picker closed, however it closed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/colour_picker/colour_picker_state.h"

namespace ui::colour_picker {

// Where Save writes the colour.
enum class ResultKind : int { deck_background = 0, reward_colour = 1, command_parameter = 2 };

// What the picker reaches outside itself. A target that is not open reads
// as kNoHandle (or false), and the picker then writes nothing.
struct Services {
  // Localized texts by section and key.
  std::function<std::string(std::string_view section, std::string_view key)> text;
  // The developer log, and a toast for the user.
  std::function<void(std::string_view line)> log;
  std::function<void(std::string_view text)> alert;

  // The open deck editor's working copy of its deck, and its undo step,
  // recorded before the picker changes the copy.
  std::function<rt::Handle()> deck_json;
  std::function<void()> record_deck_undo;
  // Sets the open channel points window's reward colour; false when none is open.
  std::function<bool(double colour)> set_reward_colour;
  // The open command editor's list of commands being edited.
  std::function<rt::Handle()> edited_commands;
  // The command catalogue: one entry map per command type id.
  std::function<rt::Handle()> command_list;
  // The app clients by name (tuvimpanel_connection): the DRUVO Bridge's
  // entry holds the definitions of the extension commands.
  std::function<rt::Handle()> app_clients;
};

// What an opener hands the picker.
struct Opening {
  double colour = 0;  // the colour number being edited
  ResultKind type = ResultKind::deck_background;
  // A colour parameter: the command's position in the command editor's
  // list, and the parameter's number (as in "ud_t2").
  double modify_command = 0;
  double modify_box = 0;
};

class ObjColorPicker final : public frame::ToolWindow {
 public:
  ObjColorPicker(Context& context, Services services);
  std::string object_name() const override { return "obj_colorpicker"; }

  // The colour being chosen, a colour number.
  double color = 0;
  ResultKind type = ResultKind::deck_background;
  double modify_command = 0;
  double modify_box = 0;
  // What a held left button picks.
  Picking color_select = Picking::nothing;
  // The box that had the focus in the last drawn frame, -1 for none.
  int last_box_id = -1;
  // The crosshair's offset in the field, as last drawn.
  double xx = 0, yy = 0;
  // The seven boxes' texts and the six numbers behind them.
  text_box::BoxOwner boxes;

  // Refills every box from the colour two frames after the focus left them.
  static constexpr int kRefreshAlarm = 0;

  // The seven boxes' texts from the colour (user event 0).
  void fill_boxes_from_colour();
  Corner corner() const { return {x, y}; }

 protected:
  void on_create() override;
  void on_alarm(int index) override;
  void on_user_event(int index) override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  int hand_back_frames() const override { return 2; }
  void draw_content() override;
  void write_back() override;

 private:
  // The numbers the user chose give way to the colour's own.
  void reset_boxes();
  void take_typed_values();
  void write_deck_background();
  void write_command_parameter();
  // The key under which the command stores parameter modify_box, or nothing
  // (with a toast where the user should know).
  std::optional<std::string> parameter_key(rt::Handle command);
  std::string text(std::string_view section, std::string_view key) const;
  void skip(std::string_view why);

  Services services_;
};

// The picker opens at `depth` with the opener's colour in its boxes. It
// opens on a click in the opener's colour field, so an opener that takes no
// input now opens nothing (null).
ObjColorPicker* open_colour_picker(const frame::Opener& opener, double depth, Context& context, Services services,
                                   const Opening& opening);

}  // namespace ui::colour_picker
