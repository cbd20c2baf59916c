// The OBS connections window: up to five rows of the user's OBS connections
// at a time, each with its name, protocol, address, port, password and
// options, and Connect, Disconnect and Delete; an add row; Cancel and Save.
//
// The rows edit the live list of connections in place, and Connect and
// Disconnect act at once. Save checks the list and, when it passes, keeps
// it (json/obsinfo.json, sockets carried to the names, automatic connects);
// Cancel, the close icon and Escape read the list back from the file.
//
// The window reaches OBS only through the OBS records and connector of the
// integration (integrations/obs/obs_connection_records.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/drop_down.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/rows_view.h"

namespace integrations::obs {
struct ObsServices;
class ObsConnector;
}  // namespace integrations::obs

namespace ui::obs_window {

// The window's targets; texts and toasts come from the Context.
struct ObsWindowServices {
  const integrations::obs::ObsServices& obs;
  integrations::obs::ObsConnector& connector;
  // The app server's port, which no OBS connection may use.
  const double& tuvimpanel_port;
};

// Where things stand, from the body's corner.
inline constexpr double kWidth = 870, kHeight = 590;
inline constexpr double kRowPitch = 90;
inline constexpr int kVisibleRows = 5;
inline constexpr double kRowLeft = 40, kRowRight = 825, kRowTop = 40;
// A row's box: kRowTop + slot * pitch down to kRowTop - 6 + (slot + 1) * pitch.
inline constexpr double kRowBottomGap = 6;
inline constexpr double kScrollBarX = 827, kScrollBarWidth = 16;
// The bar is four pitches long, though five rows show.
inline constexpr double kScrollBarPitches = 4;
inline constexpr double kBottomButtonsUp = 60, kCancelX = 40, kSaveX = 690;
inline constexpr double kBottomButtonWidth = 100, kBottomButtonHeight = 28;
// The add icon stands half a pitch below the row's top, less 11.
inline constexpr double kAddIcon = 9, kAddIconX = 406, kAddIconTop = 29;
// The protocol field and its wider press zone (both open to the menu).
inline constexpr double kProtocolZoneLeft = 496, kProtocolZoneRight = 614;
inline constexpr double kProtocolBoxX = 540, kProtocolBoxRight = 615;
// The Connect or Disconnect button and Delete, in the row's left column.
inline constexpr double kButtonX = 45, kButtonWidth = 130, kButtonHeight = 25;
inline constexpr double kDeleteY = 45, kConnectY = 85;
// Text boxes: the name box and the row's four field boxes.
inline constexpr double kBoxHeight = 23;
inline constexpr double kNarrowBoxWidth = 75, kWideBoxWidth = 160;
inline constexpr double kCheckboxX = 624;

class ObjObsConnectionData final : public frame::ToolWindow {
 public:
  ObjObsConnectionData(Context& context, ObsWindowServices services);
  std::string object_name() const override { return "obj_obs_connection_data"; }

  // The list index shown in the first row; a fraction while the scroll bar
  // is dragged.
  double position_y = 0;
  double box_height = kRowPitch;
  // Each record's name when the window opened, in list order; undefined for
  // a record added since, which no open connection bears.
  std::vector<rt::Value> old_name;
  // After a drawn frame: how many rows were drawn.
  int count = 0;

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_user_event(int index) override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void refit() override;
  void draw_content() override;
  bool picture_inputs(frame::PictureInputs& inputs) const override;
  void write_back() override;

 private:
  // One row at a slot; false when a deletion ended the rows of this frame.
  bool draw_row(int slot, double index);
  void draw_row_band(int slot, double index) const;
  void draw_row_fields(int slot, double index, rt::Handle record);
  bool draw_row_actions(int slot, double index, rt::Handle record);
  void draw_add_row(int slot, double index);
  // True when a press closed the window.
  bool draw_cancel_and_save();
  // The rows' band, bar and wheel.
  RowsView rows_view() const;
  void delete_row(std::size_t index);
  std::size_t connection_count() const;
  rt::Handle record_at(std::size_t index) const;
  // A box of the record at `index` in the row at `slot`: number `field` of
  // the record's ten.
  text_box::BoxLayout row_box(const PlacedField& place, double index, int field, int slot, int style,
                              bool editable) const;

  ObsWindowServices s_;
  text_box::BoxOwner boxes_;
  // The protocol menus ask for their rows' records (the field is the
  // record's map: a choice for a record gone meanwhile changes nothing).
  MenuAsks asks_;
};

// Opens the window in front of the main window (depth -100).
inline ObjObsConnectionData* open(const frame::Opener& opener, Context& context, ObsWindowServices services) {
  return frame::open_window<ObjObsConnectionData>(opener, -100, context, services);
}

}  // namespace ui::obs_window
