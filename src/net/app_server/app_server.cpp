#include "net/app_server/app_server.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/core_state.h"
#include "core/hashing/sha256_text.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "core/utils/numbers.h"
#include "core/utils/sleep.h"
#include "core/utils/text_folding.h"
#include "core/version.h"
#include "engine/triggers/trigger_runs.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server_limits.h"
#include "net/router/traffic_log.h"
#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace net {
namespace {

constexpr std::string_view kBridge = "DRUVO Bridge";
constexpr std::string_view kDeck = "DRUVO Deck";
constexpr std::string_view kEstablished = "Connection established!";
constexpr std::string_view kAuthenticationFailed = "Authentication failed.";
constexpr std::size_t kChallengeLength = 40;
constexpr double kBridgeResetPause = 100;
constexpr const AppServerLimits& kLimits = kAppServerLimits;

// The Base64 text of a digest given as hexadecimal digits.
std::string base64_of_hex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(core::scr_hex_to_num(hex.substr(i, 2)))));
  return rt::BufferStore::base64_bytes(bytes);
}

bool is_loopback(std::string_view address) {
  if (address.starts_with("::ffff:")) address.remove_prefix(7);
  return address == "::1" || address.starts_with("127.");
}

// Programs send no Origin; the Bridge page runs as a local-file browser
// source ("http://absolute") or from disk. Sandboxed frames and data: pages
// of any web site send "null", so it counts as a web page.
bool origin_is_local(std::string_view origin) {
  return origin.empty() || origin == "http://absolute" || origin.starts_with("file://");
}

// What a client's arrival and departure tell the rest of the program, by
// its name.
struct ClientRole {
  std::string_view name;  // empty: any other client
  std::string_view connected_event;
  std::string_view disconnected_event;
  std::string_view section;
  std::string_view connected_key;
  std::string_view disconnected_key;
  std::array<std::string_view, 2> flags;
};

constexpr ClientRole kRoles[] = {
    {kBridge, "Tuvimpanel/Zentrovaxil Connected", "Tuvimpanel/Zentrovaxil Disconnected", "Bridge", "connected",
     "disconnected", {"zentrovaxil_connected", "bridge_connected"}},
    {kDeck, "DRUVO Deck Connected", "DRUVO Deck Disconnected", "Tuvimpanel", "connected", "disconnected",
     {"deck_connected", ""}},
    {"", "Third Party Connected", "Third Party Disconnected", "generalAlerts", "thirdPartyConnected",
     "thirdPartyDisconnected", {"", ""}},
};

const ClientRole& role_of(std::string_view name) {
  for (const ClientRole& role : kRoles)
    if (role.name == name) return role;
  return kRoles[std::size(kRoles) - 1];
}

std::string client_name(const rt::Value& name) {
  if (!name.is_string()) return "Unknown App";
  return name.string().empty() ? std::string(kDeck)
                               : std::string(core::cut_text(name.string(), kLimits.max_name_bytes));
}

}  // namespace

std::string app_expected_answer(std::string_view password, std::string_view salt, std::string_view challenge) {
  const std::string first = base64_of_hex(core::sha256(std::string(password) + std::string(salt)));
  return base64_of_hex(core::sha256(first + std::string(challenge)));
}

AppServer::AppServer(AppServerServices services) : s_(services), clients_(s_.runtime.maps().create()) {}

AppServer::~AppServer() {
  if (s_.runtime.maps().exists(clients_)) s_.runtime.maps().destroy(clients_);
}

bool AppServer::admits(const rt::Arrival& arrival) {
  const std::string_view address = arrival.address;
  if (!arrival.place) {
    s_.core.dev_log.log("App client refused: the app server has no place free for it (" +
                        std::string(core::cut_text(address, kLimits.max_origin_bytes)) + "); it may try again once a client has gone.");
    return false;
  }
  if (!s_.settings.password.empty()) return true;
  const rt::PeerUser user = arrival.user;
  return allowed_without_password(address, arrival.origin.value_or(std::string()), [user] { return user; },
                                  arrival.user_error);
}

void AppServer::descriptors_changed(const rt::DescriptorRoomChange& change) {
  const auto figure = [](std::size_t n) { return std::to_string(n); };
  const std::string text =
      change.servers_wait
          ? core::src_lan_message(s_.core, "programAlerts", "descriptorsShort", figure(change.open),
                                  figure(change.limit), figure(change.reserve), figure(change.hard_limit))
          : core::src_lan_message(s_.core, "programAlerts", "descriptorsBack",
                                  figure(change.limit > change.open ? change.limit - change.open : 0),
                                  figure(change.limit));
  // A start from the desktop's menu throws stderr away: the toast is what
  // the user sees there.
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "druvo: %s\n", line.c_str());
  s_.core.dev_log.log(line);
  s_.alerts.scr_alert(text);
}

bool AppServer::allowed_without_password(std::string_view address, std::string_view origin,
                                         const std::function<rt::PeerUser()>& user_of_peer, int user_error) {
  // Without a password another user's program on this machine is no more the
  // user's own than a device on the network is, and neither is one the
  // system names nobody for: a program that left before it could be asked
  // loses nothing.
  if (!is_loopback(address) || !origin_is_local(origin)) {
    if (is_loopback(address))
      refuse_page(origin);
    else
      refuse_device(address);
    return false;
  }
  const rt::PeerUser user = user_of_peer();
  if (user == rt::PeerUser::Own) return true;
  if (user == rt::PeerUser::Other)
    refuse_other_user(address);
  else
    refuse_unknown_user(address, user, user_error);
  return false;
}

bool AppServer::accept(double socket, std::string_view address, std::string_view origin) {
  Peer peer{std::string(address), is_loopback(address) && origin_is_local(origin), !origin.empty(), std::nullopt};
  // With a password the challenge decides, whoever tries it.
  if (s_.settings.password.empty() &&
      !allowed_without_password(address, origin, [&] { return user_of(socket, peer); }, 0))
    return false;
  Connections& connections = s_.connections;
  const std::vector<std::uint8_t> random = s_.runtime.random().secure_bytes(kChallengeLength);
  std::string challenge;
  for (std::uint8_t byte : random) challenge.push_back("0123456789ABCDEF"[byte & 15]);
  connections.set_field(socket, slot::kChallenge, challenge);
  connections.set_field(socket, slot::kExpectedAnswer,
                        app_expected_answer(s_.settings.password, s_.settings.salt, challenge));
  s_.timers.scr_add_priority_queue(core::TimerAction::AppClientAuthTimeout,
                                   static_cast<double>(s_.timers.current_time() + kLimits.authentication_timeout_ms),
                                   socket, connections.serial(socket));
  peers_[static_cast<std::int64_t>(socket)] = std::move(peer);
  return true;
}

rt::PeerUser AppServer::user_of(double socket, Peer& peer) {
  if (!peer.user) peer.user = s_.peer_user ? s_.peer_user(socket) : rt::PeerUser::Unknown;
  return *peer.user;
}

void AppServer::refuse_page(std::string_view origin) {
  s_.core.dev_log.log("App client refused: without a password no web page may connect (origin " +
                      std::string(core::cut_text(origin, kLimits.max_origin_bytes)) + ").");
  if (page_refusal_told_) return;
  page_refusal_told_ = true;
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "pageRefused"));
}

void AppServer::refuse_other_user(std::string_view address) {
  s_.core.dev_log.log("App client refused: without a password no other user of this computer may connect (" +
                      std::string(core::cut_text(address, kLimits.max_origin_bytes)) + ").");
  if (other_user_refusal_told_) return;
  other_user_refusal_told_ = true;
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "otherUserRefused"));
}

void AppServer::refuse_unknown_user(std::string_view address, rt::PeerUser user, int error) {
  // The lookup's own failure, when the system gave one, says why it could
  // not tell (a full descriptor table, a system without socket diagnostics).
  const std::string failure = error != 0 ? "; asking it failed: " + std::string(std::strerror(error)) : "";
  s_.core.dev_log.log(std::string("App client refused: without a password only the user's own programs may connect, ") +
                      (user == rt::PeerUser::Gone ? "and it had closed its end before the system could say whose it was"
                                                  : "and the system did not say whose program it is") +
                      " (" + std::string(core::cut_text(address, kLimits.max_origin_bytes)) + failure + ").");
  // One that had gone is told nobody: it is not there to wait for anything.
  if (user == rt::PeerUser::Gone || unknown_user_refusal_told_) return;
  unknown_user_refusal_told_ = true;
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "unknownUserRefused"));
}

void AppServer::refuse_device(std::string_view address) {
  const std::string from(core::cut_text(address, kLimits.max_origin_bytes));
  s_.core.dev_log.log("App client refused: without a password only this machine may connect (" + from + ").");
  if (refused_addresses_told_.size() >= kLimits.max_told_addresses || !refused_addresses_told_.insert(from).second)
    return;
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "deviceRefused", from));
}

void AppServer::places_full() {
  const std::string places = std::to_string(kLimits.server_clients);
  s_.core.dev_log.log("App clients wait to connect: all " + places +
                      " places of the app server are taken; they get in as clients leave.");
  if (places_full_told_) return;
  places_full_told_ = true;
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "programAlerts", "appServerFull", places));
}

void AppServer::send_json(double socket, rt::Handle map) {
  const rt::Handle buffer = s_.connections.field(socket, slot::kSendBuffer).handle();
  rt::BufferStore& buffers = s_.runtime.buffers();
  if (!buffers.exists(buffer)) return;
  const std::string text = rt::json::encode_map(s_.runtime, map);
  // A large reply goes through a buffer of its own: the connection's would
  // keep its size for as long as the client stays, for each client.
  const bool large = text.size() > kLimits.max_kept_send_buffer;
  const rt::Handle through = large ? buffers.create(static_cast<std::int64_t>(text.size()), rt::BufferKind::Grow) : buffer;
  buffers.seek(through, rt::BufferSeek::Start, 0);
  buffers.write(through, rt::BufferType::Text, text);
  s_.connections.send_raw(socket, through, buffers.tell(through));
  if (large) buffers.destroy(through);
}

void AppServer::receive(double socket, std::string_view text) {
  // The text ends at its first NUL, as clients' buffers are read.
  text = text.substr(0, text.find('\0'));
  const auto kind = static_cast<ConnectionKind>(static_cast<int>(s_.connections.field(socket, slot::kKind).real()));
  if (kind != ConnectionKind::AppClientUnauthenticated && kind != ConnectionKind::AppClient) return;
  const rt::Handle request = rt::json::decode(s_.runtime, text);
  if (request == rt::kNoHandle) return;
  if (kind == ConnectionKind::AppClient)
    handle_request(socket, request);
  else
    authenticate(socket, request);
  if (s_.runtime.maps().exists(request)) s_.runtime.maps().destroy(request);
}

void AppServer::handle_request(double socket, rt::Handle request) {
  rt::MapStore& maps = s_.runtime.maps();
  if (s_.settings.record_bridge)
    append_traffic_log(s_.runtime, s_.global_variable, s_.timers.current_time(), "record_bridge.txt",
                       rt::json::encode_map(s_.runtime, request));
  const rt::Handle reply = maps.create();
  const rt::Value rq = maps.find(request, "rq");
  maps.set(reply, "rq", rq.is_undefined() ? rt::Value::null() : rq);
  const rt::Value id = maps.find(request, "id");
  maps.set(reply, "id", id.is_undefined() ? rt::Value::null() : id);
  maps.set(reply, "status", 200);
  AppRequest r{*this, socket, request, reply};
  const auto table = app_request_table();
  const auto entry = std::find_if(table.begin(), table.end(), [&](const AppRequestEntry& e) {
    return rq.is_string() && rq.string() == e.name;
  });
  if (entry != table.end()) {
    entry->handler(r);
  } else {
    maps.set(reply, "status", 401);
    maps.set(reply, "error", "Not a valid request");
  }
  if (!r.replied) send_json(socket, reply);
  maps.destroy(reply);
}

void AppServer::authenticate(double socket, rt::Handle request) {
  rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle reply = maps.create();
  const auto answer = [&](int status, std::string_view error) {
    maps.set(reply, "status", status);
    maps.set(reply, "error", error);
    send_json(socket, reply);
  };
  const rt::Value rq = maps.find(request, "rq");
  if (rq.is_undefined()) {
    answer(403, R"(Missing Key "rq")");
  } else if (!maps.has(request, "Name")) {
    answer(403, R"(Missing Key "Name")");
  } else if (const std::string name = client_name(maps.find(request, "Name")); name == "Zentrovaxil") {
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "Bridge", "unsupportedConnection"));
    s_.connections.scr_close_socket(socket, true);
  } else {
    maps.set(reply, "rq", rq);
    const rt::Value id = maps.find(request, "id");
    maps.set(reply, "id", id.is_undefined() ? rt::Value::null() : id);
    maps.set(reply, "status", 200);
    const std::string_view what = rq.is_string() ? rq.string() : std::string_view();
    const bool password_set = !s_.settings.password.empty();
    const auto peer = peers_.find(static_cast<std::int64_t>(socket));
    if (what == "Authentication") {
      if (!password_set && (peer == peers_.end() || !peer->second.local_app ||
                            user_of(socket, peer->second) != rt::PeerUser::Own)) {
        // Accepted while a password was set, which has been cleared since:
        // without one only the user's programs and pages of this machine
        // may register.
        s_.connections.scr_close_socket(socket, false);
      } else if (!duplicate_connection(name, reply, socket)) {
        if (password_set) {
          maps.set(reply, "AuthRequired", true);
          maps.set(reply, "Salt", s_.settings.salt);
          maps.set(reply, "Challenge", s_.connections.field(socket, slot::kChallenge));
        } else {
          maps.set(reply, "AuthRequired", false);
          maps.set(reply, "message", kEstablished);
          trusted_clients_.insert(static_cast<std::int64_t>(socket));
          connect_app(name, socket);
        }
        send_json(socket, reply);
      }
    } else if (what == "Authenticate") {
      if (!duplicate_connection(name, reply, socket)) {
        const rt::Value enigma = maps.find(request, "Enigma");
        const std::string from = peer == peers_.end() ? std::string() : peer->second.address;
        const bool right = enigma == s_.connections.field(socket, slot::kExpectedAnswer);
        // A locked address, network or server has every answer refused, so
        // guessing over the network, from a browser page or as another user
        // of this machine stays slow however many addresses it comes from.
        // The user's own programs and local pages are not held to it: they
        // can read the stored password anyway, and a hostile one's wrong
        // answers must not lock the user's own app out.
        // Browser pages answer against budgets of their own, so a page in
        // the user's browser cannot keep a Deck on the network out, nor the
        // network's guesses the pages.
        const bool held = !enigma.is_undefined() && held_to_budget(socket);
        const bool page = peer != peers_.end() && peer->second.page;
        const std::string budget_of = page ? "page " : "";
        const std::string address = budget_of + from;
        const std::string network_of = held ? rt::ipv6_network(from) : std::string();
        const std::string network = network_of.empty() ? std::string() : budget_of + network_of;
        SharedBudget& shared = page ? pages_shared_ : shared_;
        if (enigma.is_undefined()) {
          s_.connections.scr_close_socket(socket, false);
        } else if (!right || (held && (failures_exceeded(address) ||
                                       (!network.empty() && failures_exceeded(network)) ||
                                       shared_budget_spent(shared)))) {
          if (held) {
            count_failure(address);
            if (!network.empty()) count_failure(network);
            count_shared_failure(shared, page);
          }
          answer(403, kAuthenticationFailed);
          s_.connections.scr_close_socket(socket, false);
          s_.alerts.scr_alert(
              core::src_lan_message(s_.core, "generalAlerts", "appAuthenticationFailed", core::folded_line(name)));
        } else {
          trusted_clients_.insert(static_cast<std::int64_t>(socket));
          connect_app(name, socket);
          maps.set(reply, "message", kEstablished);
          maps.set(reply, "success", true);
          send_json(socket, reply);
        }
      }
    } else if (what == "Close") {
      maps.set(reply, "message", "Connection closed.");
      send_json(socket, reply);
      s_.connections.scr_close_socket(socket, false);
    } else if (what == "GetVersion") {
      maps.set(reply, "Version", core::kProgramVersion);
      maps.set(reply, "AuthRequired", password_set);
      send_json(socket, reply);
    } else if (what != "ForceClose") {
      answer(503, "Ok bye.");
      s_.connections.scr_close_socket(socket, false);
    }
  }
  maps.destroy(reply);
}

bool AppServer::held_to_budget(double socket) {
  const auto peer = peers_.find(static_cast<std::int64_t>(socket));
  if (peer == peers_.end() || !peer->second.local_app) return true;
  return user_of(socket, peer->second) != rt::PeerUser::Own;
}

bool AppServer::shared_budget_spent(SharedBudget& budget) {
  if (s_.timers.current_time() - budget.failures.window_start >= kLimits.failure_window_ms) budget.failures = {};
  return budget.failures.count >= kLimits.max_shared_failures;
}

void AppServer::count_shared_failure(SharedBudget& budget, bool pages) {
  Failures& failures = budget.failures;
  const std::int64_t now = s_.timers.current_time();
  if (failures.count == 0 || now - failures.window_start >= kLimits.failure_window_ms) failures = {0, now};
  if (++failures.count != kLimits.max_shared_failures) return;
  s_.core.dev_log.log(pages ? "Browser pages refused for a minute: too many wrong app passwords from pages."
                            : "App clients refused for a minute: too many wrong passwords from other devices or users.");
  if (budget.told) return;
  budget.told = true;
  s_.alerts.scr_alert(
      core::src_lan_message(s_.core, "programAlerts", pages ? "manyWrongPagePasswords" : "manyWrongPasswords"));
}

bool AppServer::failures_exceeded(const std::string& address) {
  const auto found = failures_.find(address);
  if (found == failures_.end()) return false;
  if (s_.timers.current_time() - found->second.window_start >= kLimits.failure_window_ms) {
    failures_.erase(found);
    return false;
  }
  return found->second.count >=
         (address.ends_with("/64") ? kLimits.max_network_failures : kLimits.max_failures);
}

void AppServer::count_failure(const std::string& address) {
  const std::int64_t now = s_.timers.current_time();
  std::erase_if(failures_,
                [&](const auto& entry) { return now - entry.second.window_start >= kLimits.failure_window_ms; });
  if (!failures_.contains(address) && failures_.size() >= kLimits.max_failure_addresses) {
    // Full of live windows: the oldest makes room.
    failures_.erase(std::min_element(failures_.begin(), failures_.end(), [](const auto& a, const auto& b) {
      return a.second.window_start < b.second.window_start;
    }));
  }
  Failures& failures = failures_[address];
  if (failures.count == 0 || now - failures.window_start >= kLimits.failure_window_ms) failures = {0, now};
  ++failures.count;
}

void AppServer::connect_app(const std::string& name, double socket) {
  rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle entry = maps.create();
  maps.set(entry, "socket", socket);
  maps.set(entry, "name", name);
  maps.set_map(entry, "commands", maps.create());
  // The name owns the entry; the socket id only refers to it.
  maps.set_map(clients_, name, entry);
  maps.set(clients_, socket, static_cast<double>(entry));
  s_.connections.set_field(socket, slot::kKind, static_cast<int>(ConnectionKind::AppClient));
  s_.connections.set_alive(socket, true);
  s_.timers.scr_add_priority_queue(core::TimerAction::AppClientKeepAlive,
                                   static_cast<double>(s_.timers.current_time() + kLimits.first_ping_ms), socket,
                                   s_.connections.serial(socket));
  announce(name, true);
}

bool AppServer::duplicate_connection(const std::string& name, rt::Handle reply, double socket) {
  rt::MapStore& maps = s_.runtime.maps();
  if (!maps.has(clients_, name)) return false;
  // The client registered first keeps the name, its place among the
  // stay-informed clients and its notices; the newcomer gets none of them.
  s_.core.dev_log.log("App client refused: " + name +
                      " is already connected; the client connected first keeps the name and its notices.");
  maps.set(reply, "status", 400);
  maps.set(reply, "error", "Client " + name + " is already connected.");
  send_json(socket, reply);
  s_.alerts.scr_alert(core::src_lan_message(s_.core, "Bridge", "secondConection", core::folded_line(name)));
  return true;
}

void AppServer::scr_reset_bridge() {
  rt::MapStore& maps = s_.runtime.maps();
  if (!maps.is_map(clients_, kBridge)) return;
  const double socket = maps.find(maps.find(clients_, kBridge).handle(), "socket").real();
  rt::BufferStore& buffers = s_.runtime.buffers();
  const rt::Handle buffer = buffers.create(128, rt::BufferKind::Grow, 1);
  buffers.write(buffer, rt::BufferType::Text, R"({"upd":"ResetPlease"})");
  s_.connections.send_raw(socket, buffer, buffers.tell(buffer));
  buffers.destroy(buffer);
  // The notice leaves before the socket goes.
  core::scr_sleep(kBridgeResetPause);
  s_.connections.scr_close_socket(socket, false);
}

void AppServer::close_clients() {
  std::vector<double> sockets;
  for (const auto& [socket, peer] : peers_) sockets.push_back(static_cast<double>(socket));
  for (const std::int64_t socket : trusted_clients_)
    if (!peers_.contains(socket)) sockets.push_back(static_cast<double>(socket));
  // Each close reaches client_closed through the close listeners.
  for (const double socket : sockets) s_.connections.scr_close_socket(socket, true);
}

void AppServer::client_closed(double socket) {
  rt::MapStore& maps = s_.runtime.maps();
  if (maps.has(clients_, socket)) {
    const rt::Handle entry = maps.find(clients_, socket).handle();
    const std::string name = maps.exists(entry) ? maps.find(entry, "name").to_text() : std::string();
    maps.remove(clients_, socket);
    maps.remove(clients_, name);
    announce(name, false);
  }
  s_.stay_informed.set_informed(socket, false);
  peers_.erase(static_cast<std::int64_t>(socket));
  trusted_clients_.erase(static_cast<std::int64_t>(socket));
}

std::string AppServer::client_label(double socket) const {
  const rt::MapStore& maps = s_.runtime.maps();
  std::string label = "App client " + std::to_string(static_cast<std::int64_t>(socket));
  std::string known;
  if (maps.has(clients_, socket)) {
    const rt::Handle entry = maps.find(clients_, socket).handle();
    if (maps.exists(entry)) known = maps.find(entry, "name").to_text();
  }
  if (const auto peer = peers_.find(static_cast<std::int64_t>(socket)); peer != peers_.end())
    known += (known.empty() ? "" : ", ") + peer->second.address;
  return known.empty() ? label : label + " (" + known + ")";
}

void AppServer::announce(const std::string& name, bool connected) {
  const ClientRole& role = role_of(name);
  rt::MapStore& maps = s_.runtime.maps();
  for (std::string_view flag : role.flags)
    if (!flag.empty()) maps.set(s_.global_variable, flag, connected);
  const rt::Handle event_map = maps.create();
  maps.set(event_map, "type", connected ? role.connected_event : role.disconnected_event);
  const rt::Handle data = maps.create();
  maps.set(data, "name", name);
  maps.set_map(event_map, "trigger_data", data);
  s_.triggers.scr_trigger_system(engine::TriggerType::System, event_map, rt::Value());
  // The client chose its name: in the toast it is folded where it stands,
  // so that no break in it starts a toast line of its own.
  s_.alerts.scr_alert(core::src_lan_message(s_.core, role.section, connected ? role.connected_key : role.disconnected_key,
                                            core::folded_line(name)));
}

}  // namespace net
