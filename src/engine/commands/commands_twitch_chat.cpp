// The Twitch chat commands: a chat message, an announcement, joining and
// leaving a channel (each one line on the chat connection), whether
// whispers are read, and a field of a linked account. None waits for
// Twitch's answer.
#include <string>

#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/executor/conditions.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"

namespace engine {

namespace {

using model::CommandType;

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The chat connection when it is open; without one a chat command does
// nothing and shows nothing, and the run goes on.
RunTwitchChat* open_chat(CommandCall& call) {
  RunTwitchChat* chat = call.services.twitch_chat;
  return chat && chat->chat_open() ? chat : nullptr;
}

// "b1" when its stored text is not empty (tested before inserts are
// expanded), lowered; else the default chat account's login.
std::string channel_or_default(CommandCall& call, const RunTwitchChat& chat) {
  if (!call.args.raw("b1").to_text().empty()) return ascii_lower(call.args.text("b1"));
  return chat.default_chat_login();
}

CommandResult send_chat_message(CommandCall& call) {
  RunTwitchChat* chat = open_chat(call);
  if (!chat) return CommandResult::go_on();
  const std::string channel = channel_or_default(call, *chat);
  if (call.args.raw("b1").to_text().empty() && channel.empty()) return CommandResult::go_on();
  chat->send_chat_line("PRIVMSG #" + channel + " :" + call.args.text("b0"));
  return CommandResult::go_on();
}

// "v1" as runs compare values: "2" as text picks the same colour as 2.
std::string announcement_colour(const rt::Value& colour) {
  static constexpr const char* kColours[] = {".announce", ".announceblue", ".announcegreen", ".announceorange",
                                             ".announcepurple"};
  for (int i = 0; i < 5; ++i)
    if (compare_values(colour, Comparison::Equal, rt::Value(i))) return kColours[i];
  return kColours[0];
}

CommandResult send_announcement(CommandCall& call) {
  RunTwitchChat* chat = open_chat(call);
  if (!chat) return CommandResult::go_on();
  const std::string channel = channel_or_default(call, *chat);
  if (call.args.raw("b1").to_text().empty() && channel.empty()) return CommandResult::go_on();
  chat->send_chat_line("PRIVMSG #" + channel + " :" + announcement_colour(call.args.raw("v1")) + " " +
                       call.args.text("b0"));
  return CommandResult::go_on();
}

CommandResult join_channel(CommandCall& call) {
  if (RunTwitchChat* chat = open_chat(call)) chat->send_chat_line("JOIN #" + call.args.text("b0"));
  return CommandResult::go_on();
}

CommandResult leave_channel(CommandCall& call) {
  if (RunTwitchChat* chat = open_chat(call)) chat->send_chat_line("PART #" + call.args.text("b0"));
  return CommandResult::go_on();
}

CommandResult open_whispers(CommandCall& call) {
  if (call.services.twitch_chat) call.services.twitch_chat->allow_whispers(call.args.raw("v0").truthy());
  return CommandResult::go_on();
}

CommandResult twitch_connection_info(CommandCall& call) {
  RunTwitchChat* chat = call.services.twitch_chat;
  if (!chat) return CommandResult::go_on();
  std::string login = call.args.box("b0").to_text();
  if (login == "mainTwitchAccount" || login.empty()) {
    std::string main_login = chat->default_chat_login();
    if (!main_login.empty()) login = std::move(main_login);
  }
  const rt::Value info = chat->twitch_info(login, call.args.raw("v0"));
  if (info.is_undefined()) {
    if (!login.empty()) call.services.alerts.scr_alert("Account " + ascii_lower(login) + " not found.");
    return CommandResult::go_on();
  }
  (void)scr_set_variable(call_scope(call), call.args.text("b1"), info);
  return CommandResult::go_on();
}

}  // namespace

void register_twitch_chat_commands(CommandRegistry& registry) {
  constexpr std::string_view kFamily = "Twitch chat";
  registry.add(CommandType::TwitchSendChatMessage, send_chat_message, kFamily);
  registry.add(CommandType::TwitchSendAnnouncement, send_announcement, kFamily);
  registry.add(CommandType::TwitchJoinChannel, join_channel, kFamily);
  registry.add(CommandType::TwitchLeaveChannel, leave_channel, kFamily);
  registry.add(CommandType::TwitchOpenWhispers, open_whispers, kFamily);
  registry.add(CommandType::GetTwitchConnectionInfo, twitch_connection_info, kFamily);
}

}  // namespace engine
