// The texts the keep-alives send, byte for byte: the peers answer them, so
// a changed byte is a dropped connection.
#include <gtest/gtest.h>

#include <string>

#include "integrations/obs/obs_keep_alive.h"
#include "integrations/twitch/twitch_keep_alive.h"
#include "net/app_server/app_keep_alive.h"
#include "net/sockets/connections.h"

namespace {

// A connection kind that is neither Obs4 nor Obs5 must yield an empty string here, not a fallback
// request.
TEST(KeepAliveTexts, EachProtocolSendsItsExactText) {
  const integrations::twitch::ChatServiceNames names;
  // This second set changes the server and both capabilities, so a builder that wrote the usual
  // names as constants would pass the rows with `names` and fail the ones with `other`.
  integrations::twitch::ChatServiceNames other;
  other.server_name = "irc.example";
  other.tags_capability = "a/tags";
  other.commands_capability = "a/commands";
  const struct {
    const char* what;
    // Held as an owned string, so the comparison is of contents and length, line ending included:
    // the capability request carries its own \r\n, while the pong and the pings stand without one.
    std::string sent;
    std::string expected;
  } cases[] = {
      {"OBS 4", std::string(integrations::obs::keep_alive_text(net::ConnectionKind::Obs4)),
       R"({"request-type":"GetStats","message-id":"Ping"})"},
      {"OBS 5", std::string(integrations::obs::keep_alive_text(net::ConnectionKind::Obs5)),
       R"({"op":6,"d":{"requestId":{"id":"Ping"},"requestType":"GetStats"}})"},
      {"OBS still detecting", std::string(integrations::obs::keep_alive_text(net::ConnectionKind::ObsDetecting)), ""},
      {"chat on the OBS chain", std::string(integrations::obs::keep_alive_text(net::ConnectionKind::TwitchChat)), ""},
      {"app client", std::string(net::kAppClientPing), R"({"upd":"Ping"})"},
      {"chat capabilities", integrations::twitch::chat_capability_request(names),
       "CAP REQ :twitch.tv/tags twitch.tv/commands\r\n"},
      {"chat capabilities, other names", integrations::twitch::chat_capability_request(other),
       "CAP REQ :a/tags a/commands\r\n"},
      {"chat pong", integrations::twitch::chat_pong(names), "PONG :tmi.twitch.tv"},
      {"chat pong, other server", integrations::twitch::chat_pong(other), "PONG :irc.example"},
      {"PubSub", integrations::twitch::pubsub_ping(), R"({ "type": "PING" })"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run names each text that changed.
  for (const auto& c : cases) EXPECT_EQ(c.sent, c.expected) << c.what;
}

}  // namespace
