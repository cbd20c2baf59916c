/*
 * Owns the map of host marks for the object's lifetime and passes a truthy PubSub wish on to the
 * callback, if one is set.
 */
#include "integrations/twitch/chat_connect.h"

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

TwitchChat::TwitchChat(rt::Runtime& runtime) : runtime_(runtime), host_check_list_(runtime.maps().create()) {}

TwitchChat::~TwitchChat() {
  // A map already gone from the store is not destroyed again.
  if (runtime_.maps().exists(host_check_list_)) runtime_.maps().destroy(host_check_list_);
}

void TwitchChat::twitch_connect(const rt::Value& pubsub_wanted, const rt::Value& /*chat_wanted*/) {
  if (pubsub_wanted.truthy() && connect_pubsub) connect_pubsub();
}

}  // namespace integrations::twitch
