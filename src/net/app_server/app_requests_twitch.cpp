// Requests that share the program's Twitch side with a client.
#include <vector>

#include "model/connections/twitch_account_keys.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {

void app_get_twitch_list(AppRequest& r) {
  AppServerServices& s = r.server.services();
  rt::MapStore& maps = s.runtime.maps();
  const rt::Handle list = maps.exists(s.twitch_connection) ? maps.deep_copy(s.twitch_connection) : maps.create();
  // Tokens let a client act as the streamer on Twitch: only a client that
  // answered the password challenge, or a program or local page of this
  // machine on a server without a password, gets them.
  const bool secrets = r.server.trusted(r.socket);
  for (rt::Value key = maps.first(list); !key.is_undefined(); key = maps.next(list, key)) {
    if (!maps.is_map(list, key)) continue;
    const rt::Handle account = maps.find(list, key).handle();
    maps.remove(account, model::twitch_account_keys::channel_points);
    if (!secrets) maps.remove(account, model::twitch_account_keys::token);
    std::vector<rt::Value> listens;
    for (rt::Value field = maps.first(account); !field.is_undefined(); field = maps.next(account, field))
      if (field.is_string() && field.string().starts_with("listen")) listens.push_back(field);
    for (const rt::Value& field : listens) maps.set(account, field, false);
  }
  maps.set(list, "clientId", s.settings.twitch_client_id);
  maps.set_map(r.reply, "twitch_list", list);
}

void app_pubsub_message(AppRequest& r) {
  AppServerServices& s = r.server.services();
  if (s.parse_pubsub_message && s.runtime.maps().is_map(r.request, "Data"))
    s.parse_pubsub_message(s.runtime.maps().find(r.request, "Data").handle());
}

}  // namespace net
