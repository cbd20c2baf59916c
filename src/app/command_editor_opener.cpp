#include "app/command_editor_opener.h"

#include "app/subsystems.h"
#include "app/trigger_editor_opener.h"
#include "app/window_openers.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/twitch/helix.h"
#include "model/decks/button_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/trigger_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace app {

namespace {

// The stored button at this address in the program's deck list, or kNoHandle.
rt::Handle stored_button(rt::Runtime& runtime, rt::Handle decks, const ui::deck_editor::ButtonAddress& address) {
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();
  if (!lists.exists(decks)) return rt::kNoHandle;
  for (std::size_t d = 0; d < lists.size(decks); ++d) {
    if (!lists.is_map(decks, d)) continue;
    const rt::Handle deck = lists.get(decks, d).handle();
    if (maps.find(deck, model::deck_keys::unique_id).to_text() != address.deck_unique_id) continue;
    if (!maps.is_list(deck, model::deck_keys::button_list)) return rt::kNoHandle;
    const rt::Handle buttons = maps.find(deck, model::deck_keys::button_list).handle();
    for (std::size_t b = 0; b < lists.size(buttons); ++b) {
      if (!lists.is_map(buttons, b)) continue;
      const rt::Handle button = lists.get(buttons, b).handle();
      if (maps.find(button, model::button_keys::button_id) == address.button_id) return button;
    }
    return rt::kNoHandle;
  }
  return rt::kNoHandle;
}

}  // namespace

bool open_button_window(Subsystems& subsystems, core::CoreState& core, ui::deck_editor::ObjDeckEditor& editor,
                        ui::deck_editor::Action window, const ui::deck_editor::ButtonAddress& button) {
  namespace de = ui::deck_editor;
  namespace ce = ui::command_editor;
  if (window == de::Action::EditTriggers) return open_trigger_editor(subsystems, core, editor, button);
  if (window != de::Action::EditCommands && window != de::Action::EditReleaseCommands) {
    subsystems.interface.alerts.scr_alert(de::not_available_text(window));
    return false;
  }
  ce::CommandEditorServices services;
  services.core = &core;
  services.sources = {subsystems.decks.command_list, subsystems.network.tuvimpanel_connection,
                      subsystems.integrations.obs_connection_data};
  services.global_variable = subsystems.runs.global_variable;
  services.clipboard = subsystems.interface.copy_commands;
  services.dev_mode = subsystems.settings.dev_mode > 0.5;
  services.pickers = {subsystems.network.connections.get(), subsystems.integrations.obs_connection_list,
                      subsystems.integrations.obs_services.get(), subsystems.integrations.twitch_connection,
                      subsystems.integrations.youtube_connection, &subsystems.decks,
                      subsystems.settings.sprite_resize_length};
  services.key_names = subsystems.runs.key_names;
  services.toggle_variable_viewer = [&subsystems](ui::frame::ToolWindow& window, bool& allow_click,
                                                 const rt::Value& button_id) {
    ui::variable_viewer::toggle(ui::frame::Opener(window, allow_click), subsystems.context,
                                variable_viewer_services(subsystems), button_id);
  };
  rt::Runtime& runtime = editor.context().runtime();
  services.email_scope_granted = [&runtime] { return integrations::twitch::check_email_scope(runtime); };
  services.run_button = [&subsystems, &runtime](const de::ButtonAddress& address, bool release, rt::Handle list) {
    // The run takes the editor's list as it stands; the stored deck keeps
    // the button as it was saved, so a later store of the decks never
    // writes edits the user did not save.
    if (stored_button(runtime, subsystems.decks.main_json, address) == rt::kNoHandle || !subsystems.runs.triggers)
      return;
    const rt::Handle event = runtime.maps().create();
    runtime.maps().set(event, "trigger_type", model::id_of(model::TriggerType::DruvoDeck));
    subsystems.runs.triggers->trigger_button_with_list(address.button_id, event, release, list);
    runtime.maps().destroy(event);
  };
  return ce::open_command_editor(editor, std::move(services), {button, window == de::Action::EditReleaseCommands}) !=
         nullptr;
}

}  // namespace app
