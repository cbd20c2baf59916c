// What the OBS side of the program reads and calls: one services struct for
// connecting, authenticating, building protocol 4 requests and reading what
// OBS sends back. The program builds one at start-up; tests build their own.
#pragma once

#include <span>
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
namespace engine {
class Triggers;
}
namespace model {
struct Decks;
}
namespace net {
class Connections;
class WsClient;
}  // namespace net

namespace integrations {
struct Integrations;
}

namespace integrations::obs {

// The traffic log switch and other settings the OBS code reads at each use.
struct ObsSettings {
  bool record_obs = false;  // "record_obs.txt"
};

class ObsDeckSave;

struct ObsServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  net::Connections& connections;
  net::WsClient& ws_client;
  engine::Triggers& triggers;
  // The stored decks, whose commands follow an OBS source's rename.
  model::Decks& decks;
  // Read at each use: start-up may make them after these services.
  const rt::Handle& global_variable;
  const rt::Handle& waiting_connection;
  // obs_connection_data, obs_connection_list, fetch_obs_data, obs_fetch_count.
  Integrations& state;
  const ObsSettings& settings;
  // Saves the decks once per frame after renames; the program sets it.
  ObsDeckSave* deck_save = nullptr;
};

// `OBSws4_protocol`: the JSON text of one protocol 4 request. `args` holds
// up to eight values (request type, message id, six request values); those
// left out read as undefined.
std::string OBSws4_protocol(const ObsServices& s, std::span<const rt::Value> args);

// Writes the text into the OBS connection's send buffer and sends it as one
// WebSocket text frame; nothing happens when the socket has no record.
void obs_send_text(const ObsServices& s, double socket, std::string_view text);

// `scr_obs_authenticate`: answers OBS's hello (protocol 5, kind 0) or a
// GetAuthRequired reply (protocol 4, kind 1) on the socket.
void scr_obs_authenticate(const ObsServices& s, rt::Handle message, double socket, int kind);

// The receive branch of protocol 4 connections: one whole message of the
// socket (decoded, logged, events handled, then routed as a reply).
void obs_v4_receive(const ObsServices& s, double socket, std::string_view payload);

// Reply routing of protocol 4 by the first character of "message-id".
// Returns true when a handler took the decoded map over (the caller then
// must not destroy it).
bool obs_v4_reply(const ObsServices& s, double socket, rt::Handle record, rt::Handle message);

// ---- Protocol 5 ----

// `OBSws5_protocol`: the JSON text of one protocol 5 request (op 6) or of
// its scene-item batch (op 8). `args` holds the first argument (the socket,
// or undefined), the request type, the request id and the request values;
// those left out read as undefined. `message_out`, when given, gets the
// message as the struct the text was written from.
std::string OBSws5_protocol(const ObsServices& s, std::span<const rt::Value> args,
                            rt::Value* message_out = nullptr);

// The receive branch of protocol 5 connections: one whole message of the
// socket (decoded, logged, Hello, Identified, events, responses).
void obs_v5_receive(const ObsServices& s, double socket, std::string_view payload);

// `scr_obsws5_event`: one event's `d` map. Returns -1 when it kept the map
// (the caller then detaches it from the message), otherwise the map.
double scr_obsws5_event(const ObsServices& s, rt::Handle d, double socket);

// `scr_obsws5_requests`: one response's `d` map, or one element of a batch
// response's `results`; `text` is the whole received message. Returns -1
// when it kept the map, otherwise the map.
double scr_obsws5_requests(const ObsServices& s, rt::Handle d, double socket, std::string_view text);

}  // namespace integrations::obs
