// The app-client protocol of the WebSocket app server: DRUVO Deck, DRUVO
// Bridge and other local applications authenticate here and then send
// requests by name. Sockets arrive as ids; their bytes come and go through
// Connections.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/net/sockets.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
class TimerQueue;
}  // namespace core
namespace engine {
class Triggers;
}
namespace model {
struct Decks;
}

namespace net {

class Connections;
class StayInformed;

// The settings the server reads when a client arrives or answers; they may
// change while the program runs.
struct AppServerSettings {
  std::string password;  // empty: no authentication
  std::string salt;
  // The channel a test trigger comes from when no Twitch account is linked.
  std::string test_channel_id = "0";
  // The program's Twitch application id, which clients use with the tokens.
  std::string twitch_client_id;
  // Requests of authenticated clients go to "record_bridge.txt".
  bool record_bridge = false;
};

struct AppServerServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  Connections& connections;
  StayInformed& stay_informed;
  engine::Triggers& triggers;
  // Read at each use: start-up may make them after the server.
  const rt::Handle& global_variable;
  // The decks, their sums, the switched-off decks and the variables each
  // persistent button keeps.
  model::Decks& decks;
  // `twitch_connection`: the linked Twitch accounts by key.
  const rt::Handle& twitch_connection;
  const AppServerSettings& settings;
  // `scr_parsepubsubmessage`: fires the triggers of a Twitch PubSub message,
  // as one from the program's own PubSub connection would. The message stays
  // the caller's. Empty while no PubSub reader is set.
  std::function<void(rt::Handle message)> parse_pubsub_message = {};
  // Who held the client's end of the socket on this machine when the
  // server accepted it: this program's own user, another, nobody any more,
  // or nobody the system could name. Empty: nobody is known.
  std::function<rt::PeerUser(double socket)> peer_user = {};
};

// The answer a client must give: Base64(SHA-256(Base64(SHA-256(password +
// salt)) + challenge)).
std::string app_expected_answer(std::string_view password, std::string_view salt, std::string_view challenge);

class AppServer {
 public:
  explicit AppServer(AppServerServices services);
  ~AppServer();
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  // `tuvimpanel_connection`: each registered client's entry under its name
  // and its socket id.
  rt::Handle clients() const { return clients_; }

  // A client the server accepted. Without a password only programs of this
  // machine and local pages may connect (no Origin, a page opened from disk,
  // a local-file browser source), and of those only the ones the system
  // names as the user's own; anything else is refused (false, and the
  // caller closes it) and the user is told once what a password would allow.
  // With a password any client may try the challenge. An accepted client's
  // record gets the challenge and the expected answer, and the time-out that
  // closes it unless it authenticates.
  bool accept(double socket, std::string_view address, std::string_view origin);
  // The same rule, asked by the socket service when a client's handshake
  // request has come, before anything is answered: a client it refuses is
  // ended at once. One for which the server has no place is refused too,
  // and logged. Each refusal is logged, and told the user, as accept does.
  // Asked before the request has come (no origin yet), it refuses only on
  // the address and the user, which no request changes.
  bool admits(const rt::Arrival& arrival);

  // The servers stopped taking connections for want of descriptors, or
  // take them again: said on stderr, the developer log and a toast, the
  // first with the limit and what to do.
  void descriptors_changed(const rt::DescriptorRoomChange& change);

  // One message of a client, by the kind of its connection.
  void receive(double socket, std::string_view text);

  // `connect_app`, `duplicate_connection` and `scr_reset_bridge`.
  void connect_app(const std::string& name, double socket);
  bool duplicate_connection(const std::string& name, rt::Handle reply, double socket);
  void scr_reset_bridge();

  // Connections wait for a place and none could be made: logged each time,
  // and the user is told once.
  void places_full();

  // The socket is gone: a registered client's disconnect is announced, and
  // its entries and its place among the stay-informed clients go with it,
  // so a later connection on the same id gets nothing meant for this one.
  void client_closed(double socket);

  // Whether the client may see secrets such as account tokens: it answered
  // the password challenge, or it registered without a password as a program
  // or local page of this machine held by the user, which could read the
  // account file anyway.
  bool trusted(double socket) const { return trusted_clients_.contains(static_cast<std::int64_t>(socket)); }
  // The password changed or the server goes: every client it accepted is
  // closed, those that proved the old password and those still holding its
  // challenge alike, so that none keeps rights the new one would not give.
  void close_clients();

  // How the log names a client the program closes: its socket, the name
  // it registered under and where it connects from, as far as known (the
  // developer log makes the name safe as it writes it).
  std::string client_label(double socket) const;

  // Addresses (and IPv6 /64 networks) the rate limit of wrong answers
  // remembers.
  std::size_t failure_addresses() const { return failures_.size(); }

  // Writes the map as JSON into the connection's send buffer and sends it.
  void send_json(double socket, rt::Handle map);

  const AppServerServices& services() const { return s_; }
  AppServerServices& services() { return s_; }

 private:
  void authenticate(double socket, rt::Handle request);
  // Flags, system trigger and alert of a client's arrival or departure.
  void announce(const std::string& name, bool connected);
  void handle_request(double socket, rt::Handle request);
  // The user learns why a client was refused: once per program run for
  // pages, for other users' programs and for programs whose user the system
  // did not name (one that had gone is only logged), once per address for
  // other machines.
  void refuse_page(std::string_view origin);
  void refuse_other_user(std::string_view address);
  void refuse_unknown_user(std::string_view address, rt::PeerUser user, int error);
  // Without a password: whether a client from the address, with the Origin
  // it sent, may connect (its user asked only where it matters); false has
  // logged and told why.
  bool allowed_without_password(std::string_view address, std::string_view origin,
                                const std::function<rt::PeerUser()>& user_of_peer, int user_error);
  void refuse_device(std::string_view address);
  struct Peer;
  // Who holds the client's end; asked once per client.
  rt::PeerUser user_of(double socket, Peer& peer);
  // Whether the client's answers are held to the budgets of wrong answers:
  // all but the user's own programs and local pages on this machine.
  bool held_to_budget(double socket);
  // Browser pages (clients that sent an Origin) spend budgets of their own,
  // so that a page's guesses never lock out a device or program.
  struct Failures {
    int count = 0;
    std::int64_t window_start = 0;
  };
  struct SharedBudget {
    Failures failures;
    bool told = false;
  };
  bool failures_exceeded(const std::string& address);
  void count_failure(const std::string& address);
  bool shared_budget_spent(SharedBudget& budget);
  void count_shared_failure(SharedBudget& budget, bool pages);

  AppServerServices s_;
  rt::Handle clients_;
  // Each accepted client: where it connected from, and whether it is a
  // program or local page of this machine.
  struct Peer {
    std::string address;
    bool local_app = false;
    // It sent an Origin: a browser page, local or not.
    bool page = false;
    // A local app's user, asked once: at acceptance without a password,
    // else at its first answer (the socket service keeps what the system
    // said when it accepted the connection).
    std::optional<rt::PeerUser> user;
  };
  std::unordered_map<std::int64_t, Peer> peers_;
  // Wrong answers per address in the current window; a page's under
  // "page " and its address.
  std::unordered_map<std::string, Failures> failures_;
  // Wrong answers of every client held to the budgets, whatever its
  // address: pages in one, everything else in the other.
  SharedBudget shared_;
  SharedBudget pages_shared_;
  std::unordered_set<std::int64_t> trusted_clients_;
  bool page_refusal_told_ = false;
  bool other_user_refusal_told_ = false;
  bool unknown_user_refusal_told_ = false;
  bool places_full_told_ = false;
  std::unordered_set<std::string> refused_addresses_told_;
};

}  // namespace net
