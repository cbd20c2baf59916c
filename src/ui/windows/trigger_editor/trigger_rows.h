// One trigger row of the editor's list in one frame: its header (panel,
// type name, move up and down, Delete) and the fields of its type, drawn
// and handled in the same pass at the row's place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/decks/trigger_records.h"
#include "runtime/value.h"
#include "ui/assets.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"
#include "ui/widgets/placed_fields.h"

namespace ui::trigger_editor {

class ObjTriggers;

class RowPass {
 public:
  // `type` is null for a record of no type the editor knows, or no record.
  RowPass(ObjTriggers& window, const Caller& caller, double top, std::size_t index, rt::Handle record,
          const model::TriggerRecordType* type, double height);

  // The header; false when its Delete removed the row, which ends the
  // frame's list (the rows below have moved up).
  bool header();
  void fields();

 private:
  std::string text(const char* key) const;
  // A label with the program's drop shadow, in the labels' grey.
  void label(double dx, double dy, const std::string& shown) const;
  // A check box whose result is stored back as a boolean, every frame.
  void check_box(double dx, double dy, const char* key, const std::string& shown) const;
  // The empty box tinted grey over a check box that does not apply.
  void grey_cover(double dx, double dy, double frame = 0) const;
  // A text box over the record's key: id 10 x the row's index + `slot`.
  void box(int slot, const char* key, const PlacedField& field, bool editable = true, int style = 0) const;
  // A box that only shows `shown`.
  void shown_box(const std::string& shown, double dx, double dy, double width, int style) const;
  // A strictly-inside zone lit while hovered; true on the frame of a press.
  bool zone(double left, double top, double right, double bottom) const;
  void select_font(FontId font) const;

  void chat_fields();
  void role_boxes();
  void whisper_fields();
  void subscription_fields();
  void gift_fields();
  void amount_fields();
  void redemption_fields();
  void hotkey_fields();
  void interval_fields();
  void extension_fields();
  void obs_fields();
  void youtube_chat_fields();
  void youtube_range_fields();
  void program_event_fields();
  void event_kind_fields();

  ObjTriggers& w_;
  Caller caller_;
  double x_, yy_;
  std::size_t index_;
  rt::Handle map_;
  const model::TriggerRecordType* type_;
  double height_;
};

}  // namespace ui::trigger_editor
