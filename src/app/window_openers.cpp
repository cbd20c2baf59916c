/*
 * Maps menu codes to the functions that open their windows. A menu choice enters through
 * open_menu_window, which looks up the row and calls its function with the core state, the
 * subsystems and an opener tied to the main window's click flag. Each function picks the services
 * its window needs from the subsystems, and some return without opening anything when a service
 * has not been made.
 */
#include "app/window_openers.h"

#include <algorithm>
#include <array>

#include "app/obj_main.h"
#include "app/reset.h"
#include "app/startup.h"
#include "app/subsystems.h"
#include "app/twitch_window_host.h"
#include "core/core_state.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/integrations.h"
#include "ui/frame/window.h"
#include "ui/windows/about/about.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/obs/obs_window.h"
#include "ui/windows/ongoing_buttons/ongoing_buttons.h"
#include "ui/windows/settings/settings.h"
#include "ui/windows/variable_viewer/variable_viewer.h"
#include "ui/windows/youtube/youtube_window.h"

namespace app {

namespace {

namespace menu_code = ui::main_window::menu_code;

void open_obs_connections(WindowOpening& at) {
  integrations::Integrations& in = at.subsystems.integrations;
  // Made by start-up, before the main window takes any input.
  if (!in.obs_services || !in.obs) return;
  ui::obs_window::open(at.opener, at.subsystems.context,
                       {*in.obs_services, *in.obs, at.subsystems.settings.tuvimpanel_port});
}

void open_about(WindowOpening& at) { ui::about::open(at.opener, at.subsystems.context); }

// Opens nothing while the YouTube service is missing, since its services are read through that
// pointer.
void open_youtube(WindowOpening& at) {
  Subsystems& g = at.subsystems;
  if (!g.integrations.youtube) return;
  ui::youtube::open(at.opener, g.context,
                    {g.integrations.youtube->services(), g.integrations.live_chat, g.runs.global_variable, {}});
}

// The callbacks capture the subsystems, core state and runtime themselves rather than `at`, which
// is a local of open_menu_window and ends when that call returns.
void open_settings(WindowOpening& at) {
  Subsystems& g = at.subsystems;
  core::CoreState& core = at.core;
  rt::Runtime& runtime = g.context.runtime();
  ui::settings::open(at.opener, g.context,
                     ui::settings::Services{core, g.settings, g.network,
                                            [&runtime, &core, &g] { obj_main_reset(runtime, core, g); },
                                            [&runtime, &g] { send_update_check(runtime, g); },
                                            [&g] {
                                              // The app server is optional, so it is tested at the
                                              // time of the call, not when the window opens.
                                              if (g.network.app_server) g.network.app_server->close_clients();
                                            },
                                            g.obj_main.lan_restart});
}

void open_ongoing_buttons(WindowOpening& at) {
  Subsystems& g = at.subsystems;
  ui::ongoing_buttons::open(at.opener, g.context,
                            ui::ongoing_buttons::Services{
                                [&g]() -> engine::ButtonRunControl* {
                                  // Looked up on every call, so the window follows a replaced
                                  // trigger object. The cast gives null both when there is no
                                  // object and when it is of another type, and the window then
                                  // gets no run control.
                                  auto* runs = dynamic_cast<engine::TriggerRuns*>(g.runs.triggers.get());
                                  return runs ? &runs->runs() : nullptr;
                                },
                                g.decks.button_id_list});
}

void open_variable_viewer(WindowOpening& at) {
  ui::variable_viewer::open_from_menu(at.opener, at.subsystems.context, variable_viewer_services(at.subsystems));
}

void open_twitch(WindowOpening& at) {
  (void)open_twitch_window(at.subsystems.context.runtime(), at.core, at.subsystems, at.opener);
}

// A new menu window needs a row here and a larger array size; more rows than the size do not
// compile. Codes must stay distinct, because the lookup stops at the first match.
constexpr std::array<WindowOpener, 7> kOpeners{{
    {menu_code::kSettings, open_settings},
    {menu_code::kObsWindow, open_obs_connections},
    {menu_code::kTwitchWindow, open_twitch},
    {menu_code::kYouTubeWindow, open_youtube},
    {menu_code::kVariableViewer, open_variable_viewer},
    {menu_code::kOngoingButtons, open_ongoing_buttons},
    {menu_code::kAbout, open_about},
}};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const WindowOpener> window_openers() { return kOpeners; }

// Returns null for a code without a row. The pointer otherwise leads into the static table and
// must not be freed.
const WindowOpener* find_window_opener(int code) {
  const auto found = std::find_if(kOpeners.begin(), kOpeners.end(), [code](const WindowOpener& row) { return row.code == code; });
  return found == kOpeners.end() ? nullptr : &*found;
}

// Hands out addresses of members, not copies, so the window sees later changes to them. The
// subsystems must outlive whatever holds the result.
ui::variable_viewer::Services variable_viewer_services(Subsystems& subsystems) {
  ui::variable_viewer::Services services;
  services.global_variable = &subsystems.runs.global_variable;
  services.persistent_local = &subsystems.decks.persistent_local;
  services.button_id_list = &subsystems.decks.button_id_list;
  services.main_json = &subsystems.decks.main_json;
  return services;
}

// True means that the code has a row, not that a window opened: the OBS code gives true even when
// its services are missing and the function returned early.
bool open_menu_window(ObjMain& obj_main, core::CoreState& core, Subsystems& subsystems, int code) {
  const WindowOpener* row = find_window_opener(code);
  if (!row) return false;
  // The opener carries a reference to the main window's own click flag, the same flag the update
  // windows are given.
  const ui::frame::Opener opener(obj_main, subsystems.interface.main_window.allow_click);
  WindowOpening opening{core, subsystems, opener};
  row->open(opening);
  return true;
}

}  // namespace app
