#include "app/twitch_window_host.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "app/subsystems.h"
#include "core/core_state.h"
#include "integrations/twitch/helix_calls.h"
#include "runtime/containers/maps.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"
#include "ui/frame/window.h"

namespace app {

namespace {

constexpr const char* kPictureDemand = "Profile Picture";
// An account's picture is a small avatar: a larger body, or a header that
// claims more, is no picture of ours.
constexpr std::uint64_t kLargestPicture = 4 * 1024 * 1024;
constexpr int kLargestPictureSide = 2048;

// The address came from Twitch: it is only ever fetched over HTTP(S), never
// read as a file, whatever it says. The picture draws nothing until its
// reply has come and decoded.
double load_picture(rt::Runtime& runtime, Subsystems& g, const std::string& address) {
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return -1;
  rt::Display& display = runtime.display();
  const rt::Handle sprite = display.sprite_create_empty();
  if (!g.network.http || !runtime.maps().exists(g.network.http_demands)) return static_cast<double>(sprite);
  const std::int64_t id = g.network.http->http_get_at_most(address, kLargestPicture);
  const rt::Handle demand = runtime.maps().create();
  runtime.maps().set(demand, "type", kPictureDemand);
  runtime.maps().set(demand, "sprite", static_cast<double>(sprite));
  runtime.maps().set_map(g.network.http_demands, static_cast<double>(id), demand);
  return static_cast<double>(sprite);
}

}  // namespace

void route_profile_pictures(net::HttpReplyRouter& router, rt::Runtime& runtime) {
  router.set_handler(kPictureDemand, [&runtime](const net::HttpReply& reply) {
    if (!reply.final) return;
    rt::MapStore& maps = runtime.maps();
    rt::Display& display = runtime.display();
    // The window may have closed and freed the picture meanwhile.
    const auto sprite = static_cast<rt::Handle>(maps.find(reply.demand, "sprite").real());
    if (!display.sprite_exists(sprite)) return;
    if (std::fabs(maps.find(reply.reply, rt::http_key::kHttpStatus).real() - 200) > 0.00001) return;
    if (maps.find(reply.reply, rt::http_key::kStatus).real() < 0) return;
    const std::string body = maps.find(reply.reply, rt::http_key::kResult).to_text();
    // Refused from its header before any pixel memory is taken.
    rt::DecodeLimits limits;
    limits.max_side = kLargestPictureSide;
    limits.max_pixels = std::int64_t{kLargestPictureSide} * kLargestPictureSide;
    rt::Image image;
    // A picture the decoder refuses stays empty: the row shows no avatar.
    if (body.size() > kLargestPicture ||
        !rt::load_image_memory(reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), image, nullptr,
                               limits))
      return;
    display.sprite_replace(sprite, image, 1);
  });
}

bool open_twitch_window(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, const ui::frame::Opener& opener) {
  integrations::Integrations& in = g.integrations;
  net::Network& network = g.network;
  if (!in.twitch_linking || !in.twitch_chat || !network.connections || !g.timers) return false;
  net::Connections& connections = *network.connections;
  ui::twitch::TwitchWindowServices services{
      core,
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
        // Closed for good here: the one reconnection is the one below.
        connections.scr_close_socket(connections.twitch_pubsub_socket, true);
        runtime.maps().set(g.runs.global_variable, "twitch_pubsub_connected", rt::Value::boolean(false));
        g.timers->scr_add_priority_queue(core::TimerAction::ReconnectPubSub,
                                         static_cast<double>(g.timers->current_time() + 2000));
        return true;
      },
      g.settings.auto_connect_twitch_chat,
      [&runtime, &g](const std::string& address) { return load_picture(runtime, g, address); },
      [&runtime](double picture) {
        if (picture >= 0) runtime.display().sprite_delete(static_cast<rt::Handle>(picture));
      },
      {in.reward_windows, std::make_shared<integrations::twitch::HelixCalls>(in.helix, runtime, core,
                                                                              g.interface.alerts, in.twitch_connection)},
  };
  return ui::twitch::open_twitch_window(opener, g.context, std::move(services)) != nullptr;
}

}  // namespace app
