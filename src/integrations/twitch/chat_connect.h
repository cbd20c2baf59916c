// Twitch chat and PubSub as the scheduler sees them, in their least form
// until the chat subsystem lands: the chat service's fixed names, the host
// marks, and connect requests that go nowhere yet.
#pragma once

#include <functional>
#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace integrations::twitch {

// Names the chat service defines; kept with the chat connection's settings.
struct ChatServiceNames {
  std::string server_name = "tmi.twitch.tv";
  std::string tags_capability = "twitch.tv/tags";
  std::string commands_capability = "twitch.tv/commands";
};

class TwitchChat {
 public:
  explicit TwitchChat(rt::Runtime& runtime);
  virtual ~TwitchChat();
  TwitchChat(const TwitchChat&) = delete;
  TwitchChat& operator=(const TwitchChat&) = delete;

  // `host_check_list`: display name to its host (1) or raid (0) mark.
  rt::Handle host_check_list() const { return host_check_list_; }
  ChatServiceNames names;

  // `twitch_connect`: a left-out or undefined wish counts as false.
  virtual void twitch_connect(const rt::Value& pubsub_wanted, const rt::Value& chat_wanted = {});
  // The PubSub step of twitch_connect; start-up sets it.
  std::function<void()> connect_pubsub;

 private:
  rt::Runtime& runtime_;
  rt::Handle host_check_list_;
};

}  // namespace integrations::twitch
