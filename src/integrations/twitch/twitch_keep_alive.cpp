#include "integrations/twitch/twitch_keep_alive.h"

namespace integrations::twitch {

std::string chat_capability_request(const ChatServiceNames& names) {
  return "CAP REQ :" + names.tags_capability + " " + names.commands_capability + "\r\n";
}

std::string chat_pong(const ChatServiceNames& names) { return "PONG :" + names.server_name; }

std::string pubsub_ping() { return R"({ "type": "PING" })"; }

}  // namespace integrations::twitch
