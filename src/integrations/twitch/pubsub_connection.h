// The Twitch PubSub connection: one secure WebSocket for every linked
// account, a LISTEN per account with the topics it listens to, and the
// frames that concern the connection itself (RESPONSE, PONG, RECONNECT);
// every other frame goes to the topic dispatch in the frame it arrives.
//
// The connect never blocks the frame: it starts in the background and its
// result comes back as a connect-result event. A connect that fails, or a
// connection that is lost, is tried again later and later, with jitter, so
// that a Twitch outage is not met with a storm of connects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
class TimerQueue;
}  // namespace core
namespace net {
class Connections;
}

namespace integrations::twitch {

// Where PubSub is: settings, so that tests can point them at a fake.
inline constexpr const char* kPubSubDefaultHost = "pubsub-edge.twitch.tv";
inline constexpr double kPubSubDefaultPort = 443;
struct PubSubSettings {
  std::string host = kPubSubDefaultHost;
  double port = kPubSubDefaultPort;
};

struct PubSubServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  net::Connections& connections;
  // Read at each use: start-up makes them after these services.
  const rt::Handle& twitch_connection;  // account key -> twitch_account
  const rt::Handle& global_variable;
  const bool& any_pubsub_listen;
  const bool& record_pubsub;  // "record_pubsub.txt"
  const PubSubSettings& settings;
  // `scr_parsepubsubmessage` over the program's state; the envelope stays
  // the caller's.
  std::function<void(rt::Handle envelope)> parse_message;
};

// The retry delays: the first, the longest, and the share of a delay that
// is added at random on top of it.
inline constexpr double kPubSubFirstRetryMs = 2000;
inline constexpr double kPubSubLongestRetryMs = 300000;
inline constexpr double kPubSubRetryJitter = 0.5;
// How long after a RECONNECT frame the connection is made again.
inline constexpr double kPubSubReconnectMs = 2000;
// The first keep-alive check after the connection opened, the checks after
// it (plus 1 to 5 s at random), and the reconnect after a silent connection.
inline constexpr double kPubSubFirstKeepAliveMs = 10000;
inline constexpr double kPubSubKeepAliveMs = 30000;
inline constexpr double kPubSubKeepAliveJitterMinMs = 1000;
inline constexpr double kPubSubKeepAliveJitterMaxMs = 5000;
inline constexpr double kPubSubSilentReconnectMs = 10000;

class PubSubConnection {
 public:
  explicit PubSubConnection(PubSubServices services);
  ~PubSubConnection();
  PubSubConnection(const PubSubConnection&) = delete;
  PubSubConnection& operator=(const PubSubConnection&) = delete;

  // The PubSub step of `twitch_connect`: starts a connect when there is no
  // PubSub connection, none is on its way, and some account listens.
  void connect();
  // The result of a background connect; false when the socket is not the
  // one this connection waits for (the caller then deals with it).
  bool connect_result(double socket, bool succeeded);
  // One whole message received on the PubSub connection.
  void receive(double socket, std::string_view message);
  // Timer action 13: PING when something came in since the last check, else
  // give the connection up and reconnect. The chain carries the serial of
  // the connection it was started for and ends once that one is gone.
  void keep_alive(const rt::Value& serial);

  // The socket of the connect on its way, or -1.
  double connecting_socket() const { return connecting_; }
  // Failures since the connection last listened; the next retry's delay
  // grows with them.
  int failures() const { return failures_; }

 private:
  void opened(double socket);
  void send_listens(double socket);
  void connect_failed();
  void retry_later();
  void close_on_purpose();
  void handle_frame(rt::Handle frame);
  // The text with every linked account's token put out of sight.
  std::string without_tokens(std::string text) const;

  PubSubServices s_;
  double connecting_ = -1;
  int failures_ = 0;
  // When the retry already scheduled falls due; no second one is added
  // before it, whoever asks for it.
  double retry_due_ = -1;
  bool closing_ = false;
  // Ends the close listener's reach with this connection.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The LISTEN request of one account (its key and map), or the empty text
// when the account listens to no topic it may have.
std::string pubsub_listen_message(rt::Runtime& runtime, const rt::Value& key, rt::Handle account);

}  // namespace integrations::twitch
