/*
 * Gathers what the trigger editor needs from the subsystems and opens it on one button. The key
 * tables come from the runs, and the accounts and OBS data from the integrations. Rewards are
 * fetched through a callback that the editor receives with its services.
 */
#include "app/trigger_editor_opener.h"

#include <memory>

#include "app/subsystems.h"
#include "integrations/twitch/helix_calls.h"
#include "ui/windows/trigger_editor/trigger_editor.h"

namespace app {

bool open_trigger_editor(Subsystems& subsystems, core::CoreState& core, ui::deck_editor::ObjDeckEditor& editor,
                         const ui::deck_editor::ButtonAddress& button) {
  namespace te = ui::trigger_editor;
  integrations::Integrations& in = subsystems.integrations;
  te::Services services{editor.target(), button};
  services.keyboard_buttons = subsystems.runs.key_names.keyboard_buttons;
  services.keypress_list = subsystems.runs.key_names.keypress_list;
  services.twitch_connection = &in.twitch_connection;
  services.obs_connection_data = &in.obs_connection_data;
  // The callback below shares ownership of this object, which therefore lives as long as any copy
  // of the callback, beyond the return of this function.
  auto calls = std::make_shared<integrations::twitch::HelixCalls>(in.helix, editor.context().runtime(), core,
                                                                  subsystems.interface.alerts, in.twitch_connection);
  services.load_rewards = [calls](const rt::Value& account) { (void)calls->get_rewards(account, false); };
  return te::open(ui::frame::Opener(editor, editor.allow_click), subsystems.context, std::move(services)) != nullptr;
}

}  // namespace app
