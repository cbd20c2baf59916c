#include "app/twitch_window_host.h"

#include <memory>

#include "app/subsystems.h"
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "integrations/twitch/helix_calls.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/frame/window.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace app {

namespace {

// A picture from a file is there at once; a web address gives a picture
// that draws nothing until it has come.
double load_picture(rt::Runtime& runtime, const std::string& address) {
  if (address.empty()) return -1;
  rt::Display& display = runtime.display();
  if (address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0)
    return static_cast<double>(display.sprite_create_empty());
  const rt::Handle sprite = display.sprite_add(address, 1, 0, 0);
  return sprite == rt::kNoHandle ? -1 : static_cast<double>(sprite);
}

ui::colour_picker::Services picker_services(core::CoreState& core) {
  ui::colour_picker::Services services;
  services.text = [&core](std::string_view section, std::string_view key) {
    return core::src_lan_message(core, section, key);
  };
  services.log = [&core](std::string_view line) { core.dev_log.log(std::string(line)); };
  return services;
}

}  // namespace

bool open_twitch_window(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, const ui::frame::Opener& opener) {
  integrations::Integrations& in = g.integrations;
  net::Network& network = g.network;
  if (!in.twitch_linking || !in.twitch_chat || !network.connections || !g.timers) return false;
  net::Connections& connections = *network.connections;
  ui::twitch::TwitchWindowServices services{
      core,
      g.interface.alerts,
      *g.interface.launcher,
      *in.twitch_linking,
      {runtime, core, g.interface.alerts, in.twitch_connection, g.runs.global_variable, in.any_pubsub_listen},
      static_cast<int>(network.ports.oauth_pages),
      [&connections] { return connections.twitch_chat_socket >= 0; },
      [&in] { in.twitch_chat->twitch_connect(1, 1); },
      [&connections] {
        connections.scr_close_socket(connections.twitch_chat_socket, true);
        connections.scr_close_socket(connections.twitch_pubsub_socket, true);
        connections.twitch_chat_socket = -1;
      },
      [&connections, &g, &runtime] {
        if (connections.twitch_pubsub_socket < 0) return false;
        connections.scr_close_socket(connections.twitch_pubsub_socket, false);
        runtime.maps().set(g.runs.global_variable, "twitch_pubsub_connected", rt::Value::boolean(false));
        g.timers->scr_add_priority_queue(core::TimerAction::ReconnectPubSub,
                                         static_cast<double>(g.timers->current_time() + 2000));
        return true;
      },
      g.settings.auto_connect_twitch_chat,
      [&runtime](const std::string& address) { return load_picture(runtime, address); },
      [&runtime](double picture) {
        if (picture >= 0) runtime.display().sprite_delete(static_cast<rt::Handle>(picture));
      },
      {core, in.reward_windows,
       std::make_shared<integrations::twitch::HelixCalls>(in.helix, runtime, core, g.interface.alerts,
                                                          in.twitch_connection),
       [&core] { return picker_services(core); }},
  };
  return ui::twitch::open_twitch_window(opener, g.context, std::move(services)) != nullptr;
}

}  // namespace app
