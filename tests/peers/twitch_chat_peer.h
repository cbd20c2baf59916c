// A fake Twitch chat on loopback: IRC lines over a secure WebSocket (TLS
// with the test certificate for "localhost"). It answers the login as the
// chat service does (001 for the right token, the NOTICE "Login
// authentication failed" for a wrong one), acknowledges capability
// requests unless told to go silent, echoes JOIN, and sends whatever a test
// pushes: PRIVMSG with tags, USERNOTICE, WHISPER, host lines, PING,
// RECONNECT, several lines in one message or a line cut across messages.
// Each client is served on the peer's own thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "peers/loopback_peers.h"

namespace test_peers {

class TwitchChatPeer {
 public:
  // The token the peer takes ("oauth:" left out).
  explicit TwitchChatPeer(const TestCertificate& certificate, std::string token = "good-token");
  ~TwitchChatPeer();
  TwitchChatPeer(const TwitchChatPeer&) = delete;
  TwitchChatPeer& operator=(const TwitchChatPeer&) = delete;

  int port() const;
  // Every text message the clients sent, in order.
  std::vector<std::string> received() const;
  // The messages received that start with the text.
  std::vector<std::string> received_starting(const std::string& start) const;
  // Clients whose WebSocket handshake completed so far.
  int clients() const;
  // The codes of the close frames clients sent, in order; each is answered.
  std::vector<int> close_codes() const;
  // One text message to the newest client (dropped when there is none).
  void send(const std::string& message);
  // Silent: capability requests go unanswered, as from a dead server.
  void set_silent(bool silent);
  // Closes the newest client's connection at the TCP level.
  void drop_client();
  // The next `count` connections are closed as soon as they are accepted,
  // before any handshake: to the client, a connect that failed.
  void refuse_connections(int count);
  // Connections closed so far by refuse_connections.
  int refused() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace test_peers
