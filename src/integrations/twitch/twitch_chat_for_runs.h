// The Twitch chat connection as the chat commands of runs reach it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/commands/command_services.h"
#include "integrations/twitch/twitch_chat.h"

namespace integrations::twitch {

class TwitchChatForRuns final : public engine::RunTwitchChat {
 public:
  // Read at each use: start-up makes the connection after the runs' services.
  TwitchChatForRuns(const std::unique_ptr<TwitchChat>& chat, double& twitch_allow_whisper)
      : chat_(chat), allow_whisper_(twitch_allow_whisper) {}
  bool chat_open() const override { return chat_ && chat_->open(); }
  void send_chat_line(std::string_view line) override {
    if (chat_) chat_->send(line);
  }
  std::string default_chat_login() const override { return chat_ ? chat_->default_chat_login() : std::string(); }
  void allow_whispers(bool allow) override { allow_whisper_ = allow ? 1 : 0; }
  rt::Value twitch_info(std::string_view login, const rt::Value& type) const override {
    return chat_ ? chat_->twitch_info(login, type) : rt::Value();
  }

 private:
  const std::unique_ptr<TwitchChat>& chat_;
  double& allow_whisper_;
};

}  // namespace integrations::twitch
