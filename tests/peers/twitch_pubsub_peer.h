// A fake Twitch PubSub on loopback: a secure WebSocket server with a test
// certificate that answers LISTEN with RESPONSE (with or without an error)
// and PING with PONG, and sends the frames a test pushes (MESSAGE of any
// topic, RECONNECT). It runs on a thread of its own until destroyed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peers/loopback_peers.h"

namespace test_peers {

// A MESSAGE frame on the topic whose data.message is the message's JSON
// text, as Twitch sends it.
std::string pubsub_message_frame(const std::string& topic, const std::string& message_json);

// One message of a topic family as Twitch sends it, and the trigger type
// (by number) it must fire.
struct PubSubSample {
  std::string family;   // the topic name before the "." and the ids
  std::string message;  // the inner message's JSON text
  int trigger_type = 0;
};
// One sample of every topic the program subscribes to.
const std::vector<PubSubSample>& pubsub_samples();

class TwitchPubSubPeer {
 public:
  explicit TwitchPubSubPeer(const TestCertificate& certificate);
  ~TwitchPubSubPeer();
  TwitchPubSubPeer(const TwitchPubSubPeer&) = delete;
  TwitchPubSubPeer& operator=(const TwitchPubSubPeer&) = delete;

  int port() const;
  // The LISTEN with this nonce is answered with the error; others with "".
  void refuse_listen(const std::string& nonce, const std::string& error);
  // While silent, a PING gets no PONG.
  void set_silent(bool silent);
  // Sends the frame as a text message to every client connected now.
  void push(const std::string& frame);
  void push_reconnect() { push(R"({"type": "RECONNECT"})"); }
  // Ends every client's connection as a crashed server would: the TCP
  // connection just closes.
  void drop_clients();

  // Every text message received so far, in order.
  std::vector<std::string> received() const;
  // Those whose "type" is the given one ("LISTEN", "PING").
  std::vector<std::string> received_of_type(const std::string& type) const;
  // Handshakes completed so far, and clients connected now.
  int connections() const;
  int open_clients() const;
  // The codes of the close frames clients sent, in order; each is answered.
  std::vector<int> close_codes() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace test_peers
