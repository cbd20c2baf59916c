// A row's actions in the OBS connections window: the protocol menu, the
// name box, Connect or Disconnect, and Delete, as the row's connection
// stands (live or on its way, saved, or added since the window opened).
#include "integrations/integrations.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/obs/obs_connection_records.h"
#include "model/connections/obs_connection_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/menus/popup_menu.h"
#include "ui/paint/colour.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/obs/obs_window.h"

namespace ui::obs_window {

namespace {

namespace keys = model::obs_connection_keys;
namespace obs = integrations::obs;

constexpr double kFaded = 0.3;
constexpr double kHighlightAlpha = 0.4;
constexpr int kNameMaxChars = 10;
constexpr int kUnlockedNameStyle = 1, kLockedNameStyle = 3;
constexpr std::int64_t kBoxWindowPart = 0xFFFFF;

menus::MenuList protocol_menu(const Context& ui) {
  menus::MenuList list;
  // The versions are the protocols' own names: not translated.
  list.add("OBS websocket 5.0.0", 0.0);
  list.add("OBS websocket 4.9.1", 1.0);
  list.add(ui.text("OBS", "autoDetect"), 2.0);
  return list;
}

}  // namespace

void ObjObsConnectionData::delete_row(std::size_t index) {
  if (index >= old_name.size()) return;
  if (!obs::delete_obs_connection(s_.obs, index, old_name[index])) return;
  old_name.erase(old_name.begin() + static_cast<std::ptrdiff_t>(index));
  // The boxes' numbers follow the records: a box of this window that kept
  // the focus would now stand for the next record's field.
  Context& ui = context();
  if (ui.text_box_id != kNoWidget && (ui.text_box_id & kBoxWindowPart) == box_window_id()) ui.text_box_id = kNoWidget;
}

bool ObjObsConnectionData::draw_row_actions(int slot, double index, rt::Handle record) {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = s_.obs.runtime.maps();
  const double top = y + box_height * slot;
  const auto at = static_cast<std::size_t>(index);
  const rt::Value name = maps.find(record, keys::name);
  const rt::Value old = at < old_name.size() ? old_name[at] : rt::Value();

  // The press zone starts left of the field, at its label.
  const DropDownZone protocol{HitBox::open(x + kProtocolZoneLeft, top + 42, x + kProtocolZoneRight, top + 65),
                              x + kProtocolBoxX,
                              top + 42,
                              x + kProtocolBoxRight,
                              top + 65,
                              kWhite,
                              kHighlightAlpha};
  (void)drop_down(ui, caller(), *this, asks_, static_cast<std::int64_t>(record), protocol,
                  [&ui] { return protocol_menu(ui); });

  constexpr PlacedField kNamePlace{.x = 270, .y = 42, .width = kWideBoxWidth, .max_chars = kNameMaxChars};
  text_box::BoxLayout name_box = row_box(kNamePlace, index, 0, slot, kLockedNameStyle, true);

  const obs::ObsLink link = obs::obs_link(s_.obs, old);
  if (link != obs::ObsLink::Idle) {
    // A connect on its way cannot be called back: it ends, either way,
    // within the connect time-out.
    if (link == obs::ObsLink::Pending) d.set_alpha(kFaded);
    if (draw_basic_button(ui, caller(), x + kButtonX, top + kConnectY, kButtonWidth, kButtonHeight,
                          text("OBS", "disconnect")) &&
        link == obs::ObsLink::Live)
      obs::disconnect_obs(s_.obs, old);
    d.set_alpha(1);
    name_box.editable = false;
    name_box.style = kLockedNameStyle;
    text_box::scr_text_box_from_map(ui, boxes_, record, keys::name, name_box);
    d.set_alpha(kFaded);
    (void)draw_basic_button(ui, caller(), x + kButtonX, top + kDeleteY, kButtonWidth, kButtonHeight,
                            text("Menu", "delete"));
    d.set_alpha(1);
    return true;
  }

  // A record from a hand-edited file without the lock keeps its name.
  const bool locked = !maps.has(record, keys::renamed) || maps.find(record, keys::renamed).truthy();
  name_box.editable = !locked;
  name_box.style = locked ? kLockedNameStyle : kUnlockedNameStyle;
  text_box::scr_text_box_from_map(ui, boxes_, record, keys::name, name_box);

  if (old != name) {
    d.set_alpha(kFaded);
    if (draw_basic_button(ui, caller(), x + kButtonX, top + kConnectY, kButtonWidth, kButtonHeight,
                          text("OBS", "connect")))
      ui.alert(text("OBS", "saveBeforeConnect"));
    d.set_alpha(1);
  } else if (draw_basic_button(ui, caller(), x + kButtonX, top + kConnectY, kButtonWidth, kButtonHeight,
                               text("OBS", "connect"))) {
    s_.connector.scr_connect_obs(name);
  }

  if (name == rt::Value(obs::kMainObsConnection)) return true;
  if (!draw_basic_button(ui, caller(), x + kButtonX, top + kDeleteY, kButtonWidth, kButtonHeight,
                         text("Menu", "delete")))
    return true;
  delete_row(at);
  return false;
}

}  // namespace ui::obs_window
