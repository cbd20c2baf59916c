// The OAuth page server: while the Twitch window is open it serves the
// page that carries a Twitch access token from the browser's address
// fragment to the program, and hands the token to the window.
//
// A token is taken only for a link the window began: begin_link makes a
// random `state` that goes into the authorize address, and only a token
// that comes back with one of the states given out since the last token is
// handed over. Anything else gets the not-found page and no token moves.
//
// The server holds both loopback addresses of its port, since a browser
// may resolve "localhost" to either: another program listening on the one
// left free would be sent the token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/utils/result.h"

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

inline constexpr int kOauthPagePort = 29521;
inline constexpr int kOauthPageMaxClients = 32;
// Every answered client is closed this long after its request.
inline constexpr std::int64_t kOauthPageCloseDelayMs = 1000;
// Every client is closed this long after it connected: a browser asks at
// once, and sockets that never ask must not keep it out. A client beyond
// the limit waits in the system's queue meanwhile rather than being turned
// away.
inline constexpr std::int64_t kOauthPageIdleTimeoutMs = 1500;
// States given out and not used yet; the oldest goes beyond this.
inline constexpr std::size_t kOauthPendingLinks = 16;

// The texts of `scr_http_reply`, and the page of a link that is out of
// date (its state was given out before the window was last opened, or its
// token came already).
enum class OauthPage { TokenPage = 1, SavedPage = 2, NotFoundPage = 3, StaleLinkPage = 4 };
// The page; its forward address in the token page names `port`.
std::string oauth_page(OauthPage page, int port = kOauthPagePort);
// The reply head sent before a page of `page_length` bytes.
std::string oauth_reply_head(std::size_t page_length);

// Gives a delivered token to the Twitch window (its `oauth_token` and user
// event 0). Left empty while no window takes tokens.
using OauthTokenReceiver = std::function<void(const std::string& token)>;
// Tells the Twitch window that a token came for a link it no longer knows.
using OauthStaleLinkReceiver = std::function<void()>;

struct OauthPageServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  Connections& connections;
};

// What the window opens in the browser for one link.
struct OauthLink {
  std::string state;
  std::string address;  // the authorize address with the state added
};

class OauthPages {
 public:
  OauthPages(OauthPageServices services, OauthTokenReceiver receiver);
  ~OauthPages();
  OauthPages(const OauthPages&) = delete;
  OauthPages& operator=(const OauthPages&) = delete;

  // Listens on the port of this machine's loopback addresses, 127.0.0.1 and
  // ::1 both, and nothing else (0: a free port). The server's socket
  // (`server_sock`), or why it could not open. An open server is closed
  // first.
  core::Result<double> open(int port = kOauthPagePort);
  // Closes the page connections and the server, and drops the pending links.
  void close();
  bool is_open() const { return server_ >= 0; }
  double server_socket() const { return server_; }
  // The port listened on, or -1.
  int port() const { return port_; }

  // Starts a link: a new state from the secure random source, added to
  // `authorize_address` (which already has its query). The states given
  // out earlier stay good until a token comes.
  OauthLink begin_link(std::string_view authorize_address);
  void cancel_link() { pending_states_.clear(); }
  bool link_pending() const { return !pending_states_.empty(); }

  // Who hears of a token that came with a state no pending link holds.
  void set_stale_link_receiver(OauthStaleLinkReceiver receiver) { stale_receiver_ = std::move(receiver); }

  // A page client connected (its record exists): it is closed after the
  // idle time-out at the latest.
  void accepted(double socket);

  // One chunk of bytes from a page connection; every chunk is a request of
  // its own.
  void receive(double socket, std::span<const std::uint8_t> bytes);

 private:
  // Whether the query's token belongs to a pending link; every pending link
  // is used up when it does.
  bool take_link(std::string_view state, bool well_formed);
  void send(double socket, const std::string& text);

  OauthPageServices s_;
  OauthTokenReceiver receiver_;
  OauthStaleLinkReceiver stale_receiver_;
  double server_ = -1;
  int port_ = -1;
  std::deque<std::string> pending_states_;
};

}  // namespace net
