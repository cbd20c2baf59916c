// The OBS pickers: a text box on the scene, source, filter or source type
// with a menu icon of what the command's OBS connection has reported (the
// source types: what the declaration offers); and the Check Settings
// buttons, which ask OBS what a source or filter has set now.
#include <string>

#include "integrations/obs/obs_resource_menu.h"
#include "integrations/obs/obs_settings_fetch.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"
#include "ui/windows/command_editor/parameters/picker_kinds.h"
#include "ui/windows/command_editor/parameters/picker_services.h"

namespace ui::command_editor::parameters {

namespace {

namespace obs = integrations::obs;

constexpr int kSceneStyle = 7, kSourceStyle = 8, kFilterStyle = 9, kTypeStyle = 0;

// The menu icon at the box's right end; true on a press. Without an OBS
// connection chosen it is grey and takes no press.
bool obs_menu_icon(FieldCall& call, bool active) {
  Context& ui = call.ui();
  const double x = call.box.x + call.box.w - 26, y = call.box.y + 21;
  if (active) return draw_icon(ui, call.caller(), x, y, kPickerMenuIcon, kWhite, "");
  if (const Assets* assets = ui.assets())
    ui.display().draw_sprite_ext(assets->sprite(SpriteId::icon), kPickerMenuIcon, x, y, 1, 1, 0, kDisabledIcon.runtime(), 1);
  return false;
}

rt::Value obsid_of(const FieldCall& call) {
  return call.ui().runtime().maps().find(call.record, model::command_keys::obsid);
}

bool has_connection(const FieldCall& call) {
  const rt::Value obsid = obsid_of(call);
  return obsid.is_string() && !obsid.string().empty();
}

// The record's value of parameter `number`'s text slot ("b" + number).
rt::Value text_slot(const FieldCall& call, int number) {
  return call.ui().runtime().maps().find(call.record, "b" + std::to_string(number));
}

// One OBS picker: its box, its icon, and on a press the connection's list.
// The pick is written under the declaring entry's value key.
void obs_picker(FieldCall& call, int style, MenuExpect expect, obs::ObsResourceKind kind, bool parent_before) {
  draw_label(call);
  picker_box(call, 2, 20, 28, 23, style);
  if (!obs_menu_icon(call, has_connection(call))) return;
  const PickerServices& services = call.frame.services.pickers;
  const rt::Value parent = parent_before ? text_slot(call, call.i - 1) : rt::Value("");
  std::optional<obs::ObsResourceMenu> menu;
  if (services.connections)
    menu = obs::scr_obs_resource_menu(call.ui().runtime(), *services.connections, services.obs_connection_list,
                                      obsid_of(call), static_cast<double>(kind), parent);
  open_menu(call, expect, call.parameter.value_key,
            obs_menu_list(menu.value_or(obs::ObsResourceMenu{{"Empty", obs::kObsResourceNothing, false, {}}})));
}

// The message of a fetch that sent nothing; empty once sent.
std::string fetch_message(Context& ui, obs::SettingsFetch outcome) {
  switch (outcome) {
    case obs::SettingsFetch::Sent:
      return {};
    case obs::SettingsFetch::NoSource:
      return ui.text("CommandsAlerts", "noSource");
    case obs::SettingsFetch::NoFilter:
      return ui.text("CommandsAlerts", "noFilter");
    case obs::SettingsFetch::NotConnected:
      return ui.text("OBS", "notConnected");
  }
  return {};
}

// The button left of and below the field's place, which takes no width.
void settings_fetch(FieldCall& call, bool filter) {
  Context& ui = call.ui();
  if (!draw_basic_button(ui, call.caller(), call.box.x - 170, call.box.y + 50, 160, 24,
                         ui.text("CommandsLabels", "checkSettings")))
    return;
  const rt::MapStore& maps = ui.runtime().maps();
  const rt::Value source = maps.find(call.record, model::command_keys::b0);
  const std::optional<rt::Value> filter_name =
      filter ? std::optional<rt::Value>(maps.find(call.record, model::command_keys::b1)) : std::nullopt;
  const integrations::obs::ObsServices* services = call.frame.services.pickers.obs;
  const obs::SettingsFetch outcome = services ? obs::obs_fetch_settings(*services, obsid_of(call), source, filter_name)
                                              : obs::SettingsFetch::NotConnected;
  if (const std::string message = fetch_message(ui, outcome); !message.empty())
    ui.dialogs().show_message_async(message, rt::Side::Program);
}

}  // namespace

menus::MenuList obs_menu_list(const obs::ObsResourceMenu& menu) {
  menus::MenuList list;
  for (const obs::ObsMenuEntry& entry : menu) {
    if (entry.heading)
      list.sub_menu(entry.text, obs_menu_list(entry.layer));
    else
      list.add(entry.text, entry.code);
  }
  return list;
}

void obs_scene_field(FieldCall& call) {
  obs_picker(call, kSceneStyle, MenuExpect::ObsScene, obs::ObsResourceKind::Scenes, false);
}

// The source that comes first in its command has no scene before it: the
// menu then offers every scene's sources.
void obs_source_field(FieldCall& call) {
  obs_picker(call, kSourceStyle, MenuExpect::ObsSource, obs::ObsResourceKind::Sources,
             call.parameter.value_key != model::command_keys::b0);
}

void obs_filter_field(FieldCall& call) {
  obs_picker(call, kFilterStyle, MenuExpect::ObsScene, obs::ObsResourceKind::Filters, true);
}

// The source types are the declaration's own: the icon works without a connection.
void source_type_field(FieldCall& call) {
  draw_label(call);
  picker_box(call, 2, 20, 28, 23, kTypeStyle);
  if (!obs_menu_icon(call, true)) return;
  open_menu(call, MenuExpect::OptionText, call.parameter.value_key,
            option_menu(call.ui().runtime().maps(), call.parameter.options));
}

void source_settings_fetch_field(FieldCall& call) { settings_fetch(call, false); }
void filter_settings_fetch_field(FieldCall& call) { settings_fetch(call, true); }

}  // namespace ui::command_editor::parameters
