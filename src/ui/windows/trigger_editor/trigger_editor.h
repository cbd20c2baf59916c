// The trigger editor (`obj_triggers`): the triggers of one button of the
// deck open in the deck editor, one row per trigger record in a scrolled
// list, each with its header (type name, move up and down, Delete) and the
// fields of its type; an add row whose menu appends a new record of any of
// the 23 types; Cancel and Save.
//
// It edits a private copy of the button's triggers list. Save folds every
// hotkey's modifiers into `extrakeys` and hands the list to the button in
// the deck editor's working copy as one undo step (the trigger flag of
// `functions` follows); the deck store's save then rebuilds the trigger
// index, so the saved triggers fire.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/drop_down.h"
#include "ui/widgets/rows_view.h"
#include "ui/windows/deck_editor/button_target.h"

namespace ui::trigger_editor {

// Where things stand, from the body's corner.
inline constexpr double kWidth = 720, kHeight = 600;
// The list: rows from kFirstRowTop between the columns; only the band
// kBandTop..kBandBottom shows and takes the mouse.
inline constexpr double kRowLeft = 20, kRowRight = 682;
inline constexpr double kFirstRowTop = 20, kBandTop = 15, kBandBottom = 530;
inline constexpr double kAddRowHeight = 30;
// The scroll range leaves this much of the list in view at its end.
inline constexpr double kListPage = 400;
inline constexpr double kWheelStep = 25;
// A record of no type the editor knows takes a band of its own, empty.
inline constexpr double kUnknownBandHeight = 41;
inline constexpr int kLoadRewardsEvent = 1;

// What each of the window's popup menus answers for.
enum class MenuKind : std::int64_t {
  AddTrigger = 0,
  ObsConnection = 1,
  Key = 2,
  ProgramEvent = 3,
  Reward = 4,
  ObsEvent = 5,
  EventKind = 6,
};

struct Services {
  deck_editor::ButtonTarget& target;
  deck_editor::ButtonAddress button;
  // `keyboard_buttons` and `keypress_list` (engine/input/key_names.h).
  rt::Handle keyboard_buttons = rt::kNoHandle;
  rt::Handle keypress_list = rt::kNoHandle;
  // Read when used: the linked Twitch accounts and the OBS connections.
  const rt::Handle* twitch_connection = nullptr;
  const rt::Handle* obs_connection_data = nullptr;
  // Asks Twitch for every reward of the account under this key; a missing
  // scope tells the user and sends nothing.
  std::function<void(const rt::Value& account_key)> load_rewards{};
};

class ObjTriggers final : public frame::ToolWindow {
 public:
  ObjTriggers(Context& context, Services services);
  std::string object_name() const override { return "obj_triggers"; }

  // The records being edited, in display order; the window's own list.
  rt::Handle triggers = rt::kNoHandle;
  // Pixels the list is moved up by.
  double position_y = 0;

  // The list's band, bar and wheel.
  RowsView rows_view() const;

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_user_event(int index) override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void draw_content() override;
  bool picture_inputs(frame::PictureInputs& inputs) const override;
  void write_back() override;

 private:
  friend class RowPass;
  // The rows, the add row and the bar; a row's Delete ends the frame's
  // list there (the rows below it have moved up).
  void draw_list();
  void draw_add_row(double top, const Caller& row_caller);
  void apply_menu_choice();
  // Opens a menu for the record's row.
  void ask(MenuKind kind, rt::Handle record, menus::MenuList list, bool key_capture = false);
  // User event 1: asks for the rewards of every partner or affiliate account.
  void load_rewards();

  Services s_;
  text_box::BoxOwner boxes_;
  MenuAsks asks_;
  // The record whose row opened the menu now open; a record gone by the
  // answer gets nothing.
  rt::Handle asking_record_ = rt::kNoHandle;
  // The text a display-only box shows (a key's name, an event kind's).
  rt::Handle shown_ = rt::kNoHandle;
};

// Opens the editor on the deck editor's button (depth -200), on a copy of
// its triggers; null when the button is gone.
ObjTriggers* open(const frame::Opener& opener, Context& context, Services services);

}  // namespace ui::trigger_editor
