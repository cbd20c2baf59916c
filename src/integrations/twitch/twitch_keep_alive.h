// What the Twitch connections send to keep alive: the chat's capability
// request (which the server answers) and its PONG, and PubSub's PING.
#pragma once

#include <string>

namespace integrations::twitch {

// The title of the tray balloon that tells of a lost Twitch connection.
inline constexpr const char* kTwitchBalloonTitle = "DRUVO Core";

// Names the chat service defines; kept with the chat connection's settings.
struct ChatServiceNames {
  std::string server_name = "tmi.twitch.tv";
  std::string tags_capability = "twitch.tv/tags";
  std::string commands_capability = "twitch.tv/commands";
};

// "CAP REQ :<tags> <commands>" with its line end.
std::string chat_capability_request(const ChatServiceNames& names);
// "PONG :<server>", without a line end.
std::string chat_pong(const ChatServiceNames& names);
// { "type": "PING" }, spaced as the program writes JSON values.
std::string pubsub_ping();

}  // namespace integrations::twitch
