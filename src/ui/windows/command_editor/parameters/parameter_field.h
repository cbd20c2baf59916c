// The parameter fields of the command rows: one field per parameter of a
// row, drawn and edited in the command editor's draw pass by the kind its
// declaration names ("ud" + i). The declaring entry is the command type's
// catalogue entry or, for an extension command, the Bridge's definition;
// its keys are read once per entry into a ParameterDescriptor.
//
// Adding a kind: write `void my_field(FieldCall& call)` in a file of its
// family beside this one, declare it in that family's header (included by
// field_table.cpp), and point the kind's row of kFieldTable at it. A kind
// without a field of its own falls back to a one-line text box on its
// value key. What a field needs of the program beyond its row comes in
// CommandEditorServices (call.frame.services).
//
// What a field may rely on: the label rule (draw_label), the click rule
// (call.frame.caller: the row's, which hears only inside the rows' band),
// the field id (call.field_id()), and the editor state the fields share
// (call.frame.state). A field that opens a menu goes through open_menu(),
// handing it the value key, so that a row an extension declares gets the
// pick where its definition says; the editor's user event 15 applies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/catalogue/parameter_kind.h"
#include "runtime/sound/sound_mixer.h"
#include "runtime/value.h"
#include "ui/menus/menu_list.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/command_editor/menu_choices.h"

namespace rt {
class MapStore;
}
namespace model {
class CommandHistory;
}
namespace ui::frame {
class Window;
}
namespace ui::command_editor {
struct CommandEditorServices;
}

namespace ui::command_editor::parameters {

// What the declaration says of parameter i.
struct ParameterDescriptor {
  std::optional<model::ParameterKind> kind;  // none: 3, 12, any other number, or missing
  std::string label;                         // "ud_n" + i
  std::string value_key;                     // "ud_t" + i; empty when the entry names none
  double width = 0;                          // "ud_m" + i, the share of the row
  rt::Handle options = rt::kNoHandle;        // "ud_o" + i, the option map
  std::optional<rt::Value> fallback;         // "ud_d" + i, when declared
};

struct EntryParameters {
  std::vector<ParameterDescriptor> parameters;  // by parameter number, "amount" of them
};

// The descriptors of the entries seen so far. An entry is never changed
// once stored (the catalogue is built at start, a Bridge definition comes
// as a new map) and handles are never reused, so a handle's descriptors
// hold for good; those of entries that are gone are dropped now and then.
class ParameterDescriptors {
 public:
  const EntryParameters& of(const rt::MapStore& maps, rt::Handle entry);

 private:
  std::unordered_map<rt::Handle, EntryParameters> entries_;
};

// The editor's pending menu exchange: the parameter menus are a part of
// the editor's menus.
using MenuExpect = model::CommandMenu;

// The answer code every parameter menu is opened under (the editor's
// MenuAsks tells its menus apart by it).
inline constexpr std::int64_t kParameterMenuField = -10;

// The command editor's state that the fields share, one member of it.
struct FieldEditorState {
  // The menu a field opened and what its pick fills: the row, and the
  // value key (or, where a kind says so, the parameter number).
  MenuExpect show_menu_expect = MenuExpect::None;
  std::ptrdiff_t modify_command = -1;
  rt::Value modify_box;
  // A text area's height drag (of the row at modify_command): under way, its anchor.
  bool expanding_box = false;
  double drag_y = 0;
  // The instance a field opened last (a menu, the colour picker).
  std::int64_t inst = 0;
  // The field id of the sound field whose test plays; -1 for none.
  std::int64_t audio_from = -1;
  // The stream of the test sound (the editor's test_audio plays it).
  std::optional<rt::SoundStreamId> test_stream;
  text_box::BoxOwner boxes;
  ParameterDescriptors descriptors;
  // The easings' names by number (`smooth_type`), made when first shown.
  rt::Handle smooth_type = rt::kNoHandle;

  // While a height drag is under way, the row follows the mouse: its
  // "xpan" is m_y - drag_y, kept within 0..400. True when the row's height changed.
  bool follow_height_drag(rt::Runtime& runtime, rt::Handle commands, double m_y);
  // When the editor goes: frees what the fields made.
  void release(rt::Runtime& runtime);
};

// What every field of one draw pass shares.
struct FieldFrame {
  Context& ui;
  Caller caller;          // the rows' caller: hears only inside the band
  frame::Window& window;  // the command editor, the opener of menus
  MenuAsks& asks;
  FieldEditorState& state;
  model::CommandHistory& history;
  const CommandEditorServices& services;  // what the editor reaches besides its list
  std::optional<rt::SoundId>& test_audio;
};

struct FieldBox {
  double x = 0, y = 0, w = 0, h = 0;
};

// One call: parameter i of the record at row `count`.
struct FieldCall {
  FieldFrame& frame;
  std::ptrdiff_t count;
  rt::Handle record;
  int i;
  FieldBox box;
  rt::Handle entry;
  const ParameterDescriptor& parameter;
  const std::string& label;

  // The key of the row's boxes (see draw_parameter).
  std::int64_t row_key;

  // row_key x 100 + 10 + i: the field's text box and slider keep their state under it.
  std::int64_t field_id() const { return row_key * 100 + 10 + i; }
  Context& ui() const { return frame.ui; }
  const Caller& caller() const { return frame.caller; }
};

using FieldFunction = void (*)(FieldCall& call);

// The field of a kind; never null (a kind without its own field gets the fallback).
FieldFunction field_function(model::ParameterKind kind);

// Parameter i of the record at row `count`, in the box, as `entry`
// declares it. `label` replaces the declared label where the row's own
// wording differs (the chat message's channel). A parameter whose kind
// names none draws nothing and reacts to nothing.
// `row_key` keys the row's boxes, so that they stay with the row when it
// moves; a row that never moves may leave it to its place, `count`.
void draw_parameter(FieldFrame& frame, std::ptrdiff_t count, rt::Handle record, int i, const FieldBox& box,
                    rt::Handle entry, const std::string* label = nullptr, std::optional<std::int64_t> row_key = {});

// Shared by the kinds.

// The label in font 3 on its one-pixel shadow at the box's top left; font 1 after.
void draw_label(FieldCall& call);
// A one-line text box on the value key at x + 2, `width` wide (w - 4
// unless given), 23 high, line breaks refused.
void draw_line_box(FieldCall& call, double top, int style, bool editable, std::optional<double> width = {});
// An editable box on the value key, at the layout's place; the list counts
// as changed when the user edits it.
void draw_edit_box(FieldCall& call, text_box::BoxLayout layout);
// A box that only shows map[key] (the record's value, or a name table's
// entry for it), under the field's id.
void draw_shown_box(FieldCall& call, rt::Handle map, const rt::KeyView& key, const FieldBox& place, int style,
                    std::string_view forbidden = "\n");
// Writes `value` under the value key; the list counts as changed when it differs.
void store_value(FieldCall& call, const rt::Value& value);
// The value under the value key (undefined without one).
rt::Value stored_value(const FieldCall& call);
// Opens `list` at the mouse for this field: the pick fills the record at
// `count` under `box` (the value key, or the parameter number), as
// `expect` says.
menus::ObjShowMenu& open_menu(FieldCall& call, MenuExpect expect, rt::Value box, menus::MenuList list);

// The pick of the last parameter menu, for the editor's user event 15;
// nothing for another menu's answer.
std::optional<MenuPick> parameter_pick(const FieldEditorState& state, const DropDownAnswer& answer);

}  // namespace ui::command_editor::parameters
