// Twitch chat lines (IRC with IRCv3 tags) into triggers, toasts and answers.
// The parser owns no socket: it returns what the chat connection must do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "integrations/twitch/twitch_events.h"

namespace integrations::twitch {

// What the chat connection does after a line.
struct ChatLineOutcome {
  // Lines to send, without CR LF (the PONG to a PING).
  std::vector<std::string> send;
  // A CAP line: the connection shows life.
  bool alive = false;
  // The login was refused: close without reconnecting (the toast is shown).
  bool login_failed = false;
};

// The pieces of one line, viewing into it.
struct ChatLinePieces {
  std::string_view tags;  // "@a=1;b=2 :" or ":" or ""
  std::string_view middle;
  std::string_view command;
  std::string_view channel;  // without its "#"
  std::string_view message;
};

// Longest line read; a longer one is dropped.
inline constexpr std::size_t kMaxChatLine = 16 * 1024;

ChatLinePieces split_chat_line(std::string_view line);

// `scr_IRCdataparse`: the value of the tag named exactly `name` in the tag
// text, "" when absent. Tags are compared as whole names, so "user-id" never
// reads "reply-parent-user-id".
std::string_view scr_IRCdataparse(std::string_view tags, std::string_view name);

// `scr_parse_twitchchat`: one line without its CR LF. `server_name` is the
// chat host the PONG names.
ChatLineOutcome scr_parse_twitchchat(const TwitchEventServices& s, std::string_view line,
                                     std::string_view server_name);

}  // namespace integrations::twitch
