#include "app/command_editor_opener.h"

#include "app/subsystems.h"
#include "app/trigger_editor_opener.h"
#include "app/window_openers.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/twitch/helix.h"
#include "model/decks/deck_edit.h"
#include "model/decks/trigger_types.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace app {

bool open_button_window(Subsystems& subsystems, core::CoreState& core, ui::deck_editor::ObjDeckEditor& editor,
                        ui::deck_editor::Action window, const ui::deck_editor::ButtonAddress& button) {
  namespace de = ui::deck_editor;
  namespace ce = ui::command_editor;
  if (window == de::Action::EditTriggers) return open_trigger_editor(subsystems, core, editor, button);
  if (window != de::Action::EditCommands && window != de::Action::EditReleaseCommands) return false;
  ce::CommandEditorServices services;
  services.core = &core;
  services.sources = {subsystems.decks.command_list, subsystems.network.app_clients(),
                      subsystems.integrations.obs_connection_data};
  services.global_variable = subsystems.runs.global_variable;
  services.clipboard = subsystems.interface.copy_commands;
  // Developer Special is offered for dev_mode 1 alone, not for any true value.
  services.dev_mode = subsystems.settings.dev_mode == 1;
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
  services.store_deck = [&subsystems, &core, &runtime](rt::Handle deck) {
    model::DeckServices decks = deck_services(runtime, core, subsystems);
    return model::store_working_deck(decks, subsystems.decks, deck);
  };
  services.run_button = [&subsystems, &runtime](const rt::Value& button_id, bool release) {
    if (!subsystems.runs.triggers) return;
    const rt::Handle event = runtime.maps().create();
    runtime.maps().set(event, "trigger_type", model::id_of(model::TriggerType::DruvoDeck));
    subsystems.runs.triggers->scr_trigger_button(button_id, event, -1, release, rt::Side::Streamer);
    runtime.maps().destroy(event);
  };
  // An OBS rename reaches every open command editor's lists as it reaches
  // the decks.
  subsystems.decks.editor_command_lists = [&runtime](const std::function<void(rt::Handle commands)>& visit) {
    runtime.instances().each<ce::ObjEditCommands>(
        [&](ce::ObjEditCommands& open) { open.history().for_each_list(visit); });
  };
  return ce::open_command_editor(editor, std::move(services), {button, window == de::Action::EditReleaseCommands}) !=
         nullptr;
}

}  // namespace app
