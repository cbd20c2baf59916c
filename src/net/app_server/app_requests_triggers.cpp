// Requests that fire triggers and press or release buttons, as their real
// sources and DRUVO Deck would.
#include <cmath>

#include "engine/triggers/trigger_runs.h"
#include "model/decks/trigger_types.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {
namespace {

// The trigger type of presses on DRUVO Deck.
constexpr int kDeckPressTrigger = 23;

// Hands the request's Data to the trigger engine, which frees it. A Type
// that names no trigger type, or Data that is no object, fires nothing.
void fire(AppRequest& r, const rt::Value& channel_id) {
  AppServerServices& s = r.server.services();
  rt::MapStore& maps = s.runtime.maps();
  const rt::Value type = maps.find(r.request, "Type");
  if (!type.is_number() || type.real() != std::floor(type.real()) || type.real() < 0 ||
      type.real() >= model::kTriggerTypeCount || !maps.is_map(r.request, "Data"))
    return;
  const rt::Handle data = maps.take(r.request, "Data");
  s.triggers.scr_trigger_system(static_cast<engine::TriggerType>(static_cast<int>(type.real())), data, channel_id);
}

}  // namespace

void app_send_test_trigger(AppRequest& r) {
  AppServerServices& s = r.server.services();
  const rt::MapStore& maps = s.runtime.maps();
  rt::Value channel(s.settings.test_channel_id);
  if (maps.exists(s.twitch_connection) && maps.size(s.twitch_connection) > 0)
    channel = maps.first(s.twitch_connection);
  fire(r, channel);
}

void app_send_trigger(AppRequest& r) { fire(r, rt::Value()); }

void app_trigger_button(AppRequest& r) {
  AppServerServices& s = r.server.services();
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle data = maps.create();
  maps.set(data, "trigger_type", kDeckPressTrigger);
  // A companion app's press is the streamer's.
  s.triggers.scr_trigger_button(maps.find(r.request, "ButtonId"), data, -1, false, rt::Side::Streamer);
  maps.destroy(data);
}

void app_release_button(AppRequest& r) {
  AppServerServices& s = r.server.services();
  s.triggers.scr_trigger_button(s.runtime.maps().find(r.request, "ButtonId"), -1, -1, true, rt::Side::Streamer);
}

}  // namespace net
