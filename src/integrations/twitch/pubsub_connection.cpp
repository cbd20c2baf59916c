/*
 * Keeps one secure WebSocket to Twitch's PubSub for all linked accounts. connect() starts it
 * without blocking, connect_result() takes the outcome, and opened() records the socket, sends a
 * LISTEN per account and starts the keep-alive timer. Incoming text passes through receive() to
 * handle_frame(), which answers the protocol's own frames and gives the rest to parse_message. A
 * lost connection or failed attempt leads to retry_later(), while closes decided here go through
 * close_on_purpose(), whose closing_ flag keeps the close listener from scheduling a second retry.
 */
#include "integrations/twitch/pubsub_connection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "net/router/traffic_log.h"
#include "net/sockets/connections.h"
#include "platform/desktop.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "integrations/twitch/twitch_keep_alive.h"

namespace integrations::twitch {

namespace {

// The transport of the PubSub record: the runtime's secure client, which
// hands over whole messages (the program's own client is 1).
constexpr double kSecureTransport = 2;
// A frame or error text in a log line: only so much of what a peer sent.
constexpr std::size_t kLoggedFrame = 200;
// Doublings of the retry delay past which it stays at its longest.
constexpr int kMostDoublings = 20;

// Ties a switch in the account's map to the topic it asks for; the user id is appended to the
// topic after a dot.
struct ListenTopic {
  std::string_view listen_key;
  std::string_view topic;
  // Only partners and affiliates have these.
  bool needs_broadcaster;
  // The moderation topic names the account as moderator and as channel.
  bool twice;
};

constexpr std::array<ListenTopic, 9> kListenTopics{{
    {"listen_follow", "following", false, false},
    {"listen_moderation", "chat_moderator_actions", false, true},
    {"listen_whispers", "whispers", false, false},
    {"listen_bits", "channel-bits-events-v2", true, false},
    {"listen_redeem", "channel-points-channel-v1", true, false},
    {"listen_subs", "channel-subscribe-events-v1", true, false},
    {"listen_hypetrain", "hype-train-events-v1", true, false},
    {"listen_predictions", "predictions-channel-v1", true, false},
    {"listen_polls", "polls", true, false},
}};

// An account's map also holds keys such as "token" and "login", so nullptr is an ordinary result
// here. The pointer leads into the constant table and stays valid.
const ListenTopic* listen_topic(std::string_view key) {
  for (const ListenTopic& topic : kListenTopics)
    if (topic.listen_key == key) return &topic;
  return nullptr;
}

bool is_set(const rt::Value& flag) { return flag == rt::Value(true) || flag == rt::Value(1); }

// A frame must be a JSON object; the decoder would wrap anything else.
bool looks_like_object(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // Text that is empty or all whitespace gives npos, which has to be ruled out before indexing.
  return first != std::string_view::npos && text[first] == '{';
}

// Whether a RESPONSE tells of a refused LISTEN.
bool is_refusal(const rt::Value& error) {
  // An empty, absent or false error means the LISTEN was accepted. Any number counts as a refusal,
  // even 0, and so does any text that is not empty.
  if (error.is_string()) return !error.string().empty();
  return error.is_number() || error == rt::Value(true);
}

}  // namespace

// Builds one LISTEN frame for an account, or "" when no switch that is on leads to a permitted
// topic. With user id 42, "listen_follow" gives "following.42" and "listen_moderation" gives
// "chat_moderator_actions.42.42". Any broadcaster_type other than "Normal" allows the broadcaster
// topics.
std::string pubsub_listen_message(rt::Runtime& runtime, const rt::Value& key, rt::Handle account) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::string user_id = key.to_text();
  const bool broadcaster = maps.find(account, "broadcaster_type") != rt::Value("Normal");
  const rt::Handle topics = lists.create();
  for (const rt::MapStore::Item& item : maps.items(account)) {
    if (!item.key.is_string() || !is_set(item.value)) continue;
    const ListenTopic* topic = listen_topic(item.key.string());
    if (!topic || (topic->needs_broadcaster && !broadcaster)) continue;
    std::string text = std::string(topic->topic) + "." + user_id;
    if (topic->twice) text += "." + user_id;
    lists.add(topics, text);
  }
  if (lists.size(topics) == 0) {
    // The list has not been attached to a message yet, so nothing else would free it.
    lists.destroy(topics);
    return {};
  }
  const rt::Handle message = maps.create();
  maps.set(message, "type", "LISTEN");
  // The login goes last because handle_frame() cuts the name for its toast out of the nonce Twitch
  // sends back.
  maps.set(message, "nonce", "listen-" + user_id + "-" + maps.find(account, "login").to_text());
  const rt::Handle data = maps.create();
  maps.add_map(message, "data", data);
  maps.set(data, "auth_token", maps.find(account, "token").to_text());
  maps.add_list(data, "topics", topics);
  std::string text = rt::json::encode_map(runtime, message);
  // The data map and the topic list hang below the message and go with it; the encoded text is a
  // copy and stays.
  maps.destroy(message);
  return text;
}

PubSubConnection::PubSubConnection(PubSubServices services) : s_(std::move(services)) {
  s_.connections.add_close_listener(
      [this, alive = std::weak_ptr<bool>(alive_)](double, net::ConnectionKind kind, bool manual) {
        // The listener may be called after this object is gone, so alive is tested before anything
        // reached through this, closing_ included.
        if (alive.expired() || kind != net::ConnectionKind::TwitchPubSub) return;
        // The user's disconnect, a refused LISTEN and a RECONNECT decide
        // for themselves what follows; a lost connection is tried again.
        if (manual || closing_) return;
        retry_later();
      });
}

PubSubConnection::~PubSubConnection() {
  // Only a socket still being connected is freed here; once opened, it has a record in the
  // connections.
  if (connecting_ >= 0) s_.runtime.sockets().destroy(static_cast<rt::SocketId>(connecting_));
}

void PubSubConnection::connect() {
  if (!s_.any_pubsub_listen) return;
  // Allows one connection or attempt at a time, so a retry timer that fires late does no harm.
  if (s_.connections.twitch_pubsub_socket >= 0 || connecting_ >= 0) return;
  rt::Sockets& sockets = s_.runtime.sockets();
  const bool was_nonblocking = sockets.nonblocking();
  // The non-blocking mode belongs to all of the runtime's sockets, so the earlier setting is put
  // back right after the call, before either outcome is handled.
  sockets.set_nonblocking(true);
  const rt::SocketId socket =
      sockets.connect_secure_websocket(s_.settings.host, static_cast<int>(s_.settings.port), "/");
  sockets.set_nonblocking(was_nonblocking);
  if (socket == rt::kNoSocket) {
    s_.core.dev_log.log("PubSub connect refused at once:", sockets.last_error());
    connect_failed();
    return;
  }
  connecting_ = static_cast<double>(socket);
}

// Returns whether the socket was this connection's attempt, not whether it succeeded: a failed
// attempt of its own gives true. Results for other sockets give false and change nothing.
bool PubSubConnection::connect_result(double socket, bool succeeded) {
  if (connecting_ < 0 || socket != connecting_) return false;
  // Cleared in both cases, since connect() does nothing while an attempt is noted here.
  connecting_ = -1;
  if (!succeeded) {
    s_.runtime.sockets().destroy(static_cast<rt::SocketId>(socket));
    connect_failed();
    return true;
  }
  opened(socket);
  return true;
}

// The record comes first because the fields, the serial and the send buffer used below are looked
// up by socket. The timer carries the record's serial, so that keep_alive() can tell this
// connection from a later one on the same socket number.
void PubSubConnection::opened(double socket) {
  s_.connections.add_record(socket, net::ConnectionKind::TwitchPubSub);
  s_.connections.set_field(socket, net::slot::kTransport, kSecureTransport);
  s_.connections.set_field(socket, net::slot::kPort, s_.settings.port);
  s_.connections.twitch_pubsub_socket = socket;
  send_listens(socket);
  s_.timers.scr_add_priority_queue(core::TimerAction::PubSubKeepAlive,
                                   static_cast<double>(s_.timers.current_time()) + kPubSubFirstKeepAliveMs,
                                   s_.connections.serial(socket));
}

void PubSubConnection::send_listens(double socket) {
  rt::MapStore& maps = s_.runtime.maps();
  rt::BufferStore& buffers = s_.runtime.buffers();
  const rt::Handle buffer = s_.connections.field(socket, net::slot::kSendBuffer).handle();
  if (!maps.exists(s_.twitch_connection) || !buffers.exists(buffer)) return;
  for (const rt::MapStore::Item& item : maps.items(s_.twitch_connection)) {
    if (item.mark != rt::Mark::Map) continue;
    const std::string listen = pubsub_listen_message(s_.runtime, item.key, item.value.handle());
    if (listen.empty()) continue;
    // The buffer is used again for each account. Writing starts at 0, so tell() gives the length
    // of this message alone and no rest of a longer one before it is sent.
    buffers.seek(buffer, rt::BufferSeek::Start, 0);
    buffers.write(buffer, rt::BufferType::Text, listen);
    s_.connections.send_raw(socket, buffer, buffers.tell(buffer), true);
    buffers.seek(buffer, rt::BufferSeek::Start, 0);
  }
}

void PubSubConnection::connect_failed() {
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "OBS", "wsSecureFailed"));
  retry_later();
}

void PubSubConnection::retry_later() {
  const double now = static_cast<double>(s_.timers.current_time());
  // A retry is already due later, so further failures add no second timer and do not lengthen the
  // delay.
  if (retry_due_ > now) return;
  const double delay =
      std::min(kPubSubFirstRetryMs * std::pow(2.0, std::min(failures_, kMostDoublings)), kPubSubLongestRetryMs);
  // The delay doubles with each failure up to its limit: with failures_ at 3 it is 8 times
  // kPubSubFirstRetryMs, or kPubSubLongestRetryMs if that is shorter, and failures_ becomes 4. The
  // random share is added after the limit, so the wait can be somewhat longer than the longest
  // delay.
  failures_ = std::min(failures_ + 1, kMostDoublings);
  retry_due_ = now + delay + s_.runtime.random().random_range(0, delay * kPubSubRetryJitter);
  s_.timers.scr_add_priority_queue(core::TimerAction::ReconnectPubSub, retry_due_);
}

// The caller decides what follows: nothing after a refused LISTEN, a timer of its own after a
// RECONNECT or a silent connection.
void PubSubConnection::close_on_purpose() {
  closing_ = true;
  s_.connections.scr_close_socket(s_.connections.twitch_pubsub_socket, false);
  closing_ = false;
}

void PubSubConnection::receive(double socket, std::string_view message) {
  // A message from a socket that has since been replaced must not count as a sign of life for the
  // current one.
  if (socket != s_.connections.twitch_pubsub_socket) return;
  // Every frame is a sign of life, not only a PONG.
  s_.connections.set_alive(socket, true);
  const rt::Handle frame = looks_like_object(message) ? rt::json::decode(s_.runtime, message) : rt::kNoHandle;
  if (frame == rt::kNoHandle) {
    s_.core.dev_log.log("PubSub frame that is no JSON object dropped:",
                        without_tokens(std::string(core::cut_text(message, kLoggedFrame))));
    return;
  }
  if (s_.record_pubsub)
    net::append_traffic_log(s_.runtime, s_.global_variable, s_.timers.current_time(), "record_pubsub.txt",
                            without_tokens(rt::json::encode_map(s_.runtime, frame)));
  handle_frame(frame);
  // The frame is freed as soon as it has been handled, so parse_message must copy or take out
  // whatever it wants to keep.
  s_.runtime.maps().destroy(frame);
}

void PubSubConnection::handle_frame(rt::Handle frame) {
  rt::MapStore& maps = s_.runtime.maps();
  const rt::Value type = maps.find(frame, "type");
  if (type == rt::Value("RESPONSE")) {
    const rt::Value error = maps.find(frame, "error");
    if (is_refusal(error)) {
      // Twitch no longer takes a token: reconnecting would be refused
      // again, so the user is asked to relink instead.
      close_on_purpose();
      s_.runtime.dialogs().show_message_async(
          core::src_lan_message(s_.core, "Twitch", "pubsubConnectFailedTryAgain", without_tokens(error.to_text())),
          rt::Side::Program);
      return;
    }
    std::string name = maps.find(frame, "nonce").to_text();
    // The nonce reads "listen-42-anna", so what follows the last dash is the login, "anna". A
    // nonce without a dash is shown whole.
    if (const std::size_t dash = name.rfind('-'); dash != std::string::npos) name.erase(0, dash + 1);
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "pubsubConnected", without_tokens(name)));
    if (maps.exists(s_.global_variable)) maps.set(s_.global_variable, "twitch_pubsub_connected", true);
    // Reset only when Twitch accepts a LISTEN, not when the socket opens, so a host that connects
    // and then drops at once still meets growing delays.
    failures_ = 0;
    return;
  }
  if (type == rt::Value("PONG")) return;
  if (type == rt::Value("RECONNECT")) {
    close_on_purpose();
    // Noting the due time also makes retry_later() stand back until this planned reconnect.
    retry_due_ = static_cast<double>(s_.timers.current_time()) + kPubSubReconnectMs;
    s_.timers.scr_add_priority_queue(core::TimerAction::ReconnectPubSub, retry_due_);
    return;
  }
  if (s_.parse_message) s_.parse_message(frame);
}

void PubSubConnection::keep_alive(const rt::Value& serial) {
  net::Connections& connections = s_.connections;
  const double socket = connections.twitch_pubsub_socket;
  if (socket < 0 || connections.record(socket) == rt::kNoHandle) return;
  // A timer left from an earlier connection ends here without being queued again, so each
  // connection keeps a single chain of keep-alives.
  if (!serial.is_number() || connections.serial(socket) != serial.real()) return;
  const double now = static_cast<double>(s_.timers.current_time());
  if (!connections.alive(socket)) {
    // Nothing came in since the last PING. The balloon's text speaks of 20
    // seconds; the reconnect comes sooner.
    close_on_purpose();
    s_.runtime.desktop().ShowBubbleInfo(kTwitchBalloonTitle,
                                        core::src_lan_message(s_.core, "Twitch", "pubsubConnectFailed"));
    if (s_.runtime.maps().exists(s_.global_variable))
      s_.runtime.maps().set(s_.global_variable, "twitch_pubsub_connected", false);
    retry_due_ = now + kPubSubSilentReconnectMs;
    s_.timers.scr_add_priority_queue(core::TimerAction::ReconnectPubSub, retry_due_);
    return;
  }
  // Cleared just before the PING; receive() sets it again on any frame. If it is still clear when
  // the next timer fires, the connection counts as silent and is closed above.
  connections.set_alive(socket, false);
  const double jitter = s_.runtime.random().random_range(kPubSubKeepAliveJitterMinMs, kPubSubKeepAliveJitterMaxMs);
  rt::BufferStore& buffers = s_.runtime.buffers();
  const rt::Handle buffer = connections.field(socket, net::slot::kSendBuffer).handle();
  if (buffers.exists(buffer)) {
    buffers.seek(buffer, rt::BufferSeek::Start, 0);
    buffers.write(buffer, rt::BufferType::Text, pubsub_ping());
    connections.send_raw(socket, buffer, buffers.tell(buffer), true);
    buffers.seek(buffer, rt::BufferSeek::Start, 0);
  }
  if (s_.record_pubsub)
    net::append_traffic_log(s_.runtime, s_.global_variable, s_.timers.current_time(), "record_pubsub.txt",
                            "Ping sent!");
  // Queued even when the send buffer is missing, because the silence check depends on this timer
  // too. The same serial is passed on.
  s_.timers.scr_add_priority_queue(core::TimerAction::PubSubKeepAlive, now + kPubSubKeepAliveMs + jitter, serial);
}

std::string PubSubConnection::without_tokens(std::string text) const {
  const rt::MapStore& maps = s_.runtime.maps();
  if (!maps.exists(s_.twitch_connection)) return text;
  for (const rt::MapStore::Item& item : maps.items(s_.twitch_connection)) {
    if (item.mark != rt::Mark::Map) continue;
    const rt::Value token = maps.find(item.value.handle(), "token");
    // An empty token would be found at every position: "ab" would become "***ab", then "******ab",
    // and the loop below would never end.
    if (!token.is_string() || token.string().empty()) continue;
    const std::string_view secret = token.string();
    // The search goes on 3 characters further, just past the inserted "***", so the replacement is
    // not searched again and every occurrence in the text is covered.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace integrations::twitch
