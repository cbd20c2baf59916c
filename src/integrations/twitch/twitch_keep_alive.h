// What the Twitch connections send to keep alive: the chat's capability
// request (which the server answers) and its PONG, and PubSub's PING.
#pragma once

#include <string>

#include "integrations/twitch/chat_connect.h"

namespace integrations::twitch {

// "CAP REQ :<tags> <commands>" with its line end.
std::string chat_capability_request(const ChatServiceNames& names);
// "PONG :<server>", without a line end.
std::string chat_pong(const ChatServiceNames& names);
// { "type": "PING" }, spaced as the program writes JSON values.
std::string pubsub_ping();

}  // namespace integrations::twitch
