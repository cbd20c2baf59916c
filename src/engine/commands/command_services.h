// The services a command handler reaches beyond its own run, each narrow:
// containers through the runtime, alerts, simulated input, and the shared
// variable maps by handle. Handlers never see the program's state owners.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/expressions/value_boxes.h"
#include "model/decks/trigger_types.h"
#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}
namespace model {
class Triggering;
}

namespace engine {

class RunNotices;
class RunTimers;
class RunTwitchApi;  // engine/commands/twitch_api_for_runs.h
class RunYouTubeApi;  // engine/commands/youtube_api_for_runs.h

// The button runs as commands start, stop and unblock them.
class ButtonRunControl {
 public:
  virtual ~ButtonRunControl() = default;
  // `scr_trigger_button`; the event map stays the caller's, the wildcard
  // map (or -1) is handed over; the run (or its queued request) takes
  // `side`. The new run's id, or 0.
  virtual rt::InstanceId scr_trigger_button(const rt::Value& button_id, rt::Handle event_map, const rt::Value& wildcard,
                                            bool release, rt::Side side) = 0;
  // A live run that may not overlap holds the key (button id or group id,
  // " r" for a release run) in `ongoing_button`.
  virtual bool run_going(const rt::Value& key) const = 0;
  // `button_queue_list`: queue key -> list of queued run requests.
  virtual rt::Handle queued_runs() const = 0;
  // Starts the oldest run queued under the key; an emptied list is dropped.
  virtual void start_queued(const rt::Value& queue_key) = 0;
  // Drops every queued run.
  virtual void drop_queued_runs() = 0;
};

// Keys and mouse buttons as runs read and release them. The program hands
// in the desktop's; tests hand in a recorder.
class RunInput {
 public:
  virtual ~RunInput() = default;
  // Whether the key with this Windows virtual-key code is held down.
  virtual bool key_down(int virtual_key) const = 0;
  // `side`: the pressing run's, which a hotkey the press sets off keeps.
  virtual void key_press(int virtual_key, rt::Side side) = 0;
  virtual void key_release(int virtual_key) = 0;
  // The pointer to a place on the screen, in screen pixels.
  virtual void mouse_move(double x, double y) = 0;
  // Buttons: 1 left, 2 right, 3 middle, 4 back, 5 forward.
  virtual void mouse_press(int button) = 0;
  virtual void mouse_release(int button) = 0;
};

// Other programs that runs start. None is waited for; what fails to start
// is the desktop's to report, not the run's.
class RunPrograms {
 public:
  virtual ~RunPrograms() = default;
  // The program at `path` (or the document, opened by its default program),
  // with no arguments and no shell, started in `folder`.
  virtual void execute_program(const std::string& path, const std::string& folder) = 0;
  // The user's command line through the shell, started in `folder`. The
  // inserted pieces reach the command as values, never as shell code.
  virtual void command_line(std::span<const BoxPiece> command, const std::string& folder) = 0;
  // An address the run has checked, in the desktop's default program.
  virtual void open_url(const std::string& url) = 0;
};

// HTTP requests and UDP datagrams of the commands, through the program's
// network layer.
class RunNetwork {
 public:
  virtual ~RunNetwork() = default;
  // Sends the request and registers `demand` (handed over) as its pending
  // `http_demand`; the request id.
  virtual std::int64_t http_request(const std::string& method, const std::string& url,
                                    std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
                                    rt::Handle demand) = 0;
  // The first `size` bytes of the buffer as one datagram from the program's
  // one UDP socket; the bytes sent, or -1.
  virtual std::int64_t send_udp(const std::string& host, int port, rt::Handle buffer, std::int64_t size) = 0;
};

// The program's OBS connections as the OBS commands and motions reach them.
// Requests are built for the protocol the connection speaks in the moment
// they are sent.
class RunObs {
 public:
  virtual ~RunObs() = default;
  // The socket of the OBS connection open under `name` (its
  // `obs_connection_list` entry); nullopt when no connection of that name
  // is open.
  virtual std::optional<double> socket(const rt::Value& name) const = 0;
  // Whether the socket speaks protocol 5 (connection kind 0); every other
  // kind, undetected included, is sent protocol 4.
  virtual bool speaks_v5(double socket) const = 0;
  // Builds one request for the socket's protocol (`OBSws5_protocol` with the
  // socket and `name5`, else `OBSws4_protocol` with `name4`), the id and the
  // values d0, d1, ... (at most six; those left out read as undefined), and
  // sends it as one text frame. A name that is undefined is the protocol's
  // missing request and sends nothing, as does an empty text. `side`: the
  // asking run's, which the runs that OBS's answering event starts keep.
  virtual void request(double socket, const rt::Value& name4, const rt::Value& name5, std::string_view id,
                       std::span<const rt::Value> values, rt::Side side) = 0;
  // The text as one text frame, unchanged.
  virtual void send_text(double socket, std::string_view text) = 0;
  // Send OBS Request: the typed message gets the next fetch id, a fetch
  // record for the asking run, and goes out on the connection's socket.
  virtual void send_fetch(const rt::Value& connection, const std::string& text, const std::string& fetch,
                          const std::string& variable, double run, const rt::Value& button_id) = 0;
  // The connection's scene and audio caches; kNoHandle when the connection
  // keeps no source data.
  virtual rt::Handle scene_cache(double socket) const = 0;
  virtual rt::Handle audio_cache(double socket) const = 0;
};

// The program's Twitch chat connection and linked accounts as the chat
// commands reach them.
class RunTwitchChat {
 public:
  virtual ~RunTwitchChat() = default;
  // Whether the chat socket is open (lines can be sent).
  virtual bool chat_open() const = 0;
  // One line, without line end, as one frame; CR, LF and NUL in it never
  // reach the socket as a line break.
  virtual void send_chat_line(std::string_view line) = 0;
  // The login of the default chat account; empty when there is none.
  virtual std::string default_chat_login() const = 0;
  // `twitch_allow_whisper`.
  virtual void allow_whispers(bool allow) = 0;
  // `scr_get_twitch_info`: of the linked account whose login is `login` (in
  // any case), by `type` 0 its user id, 1 its token, 2 its login, 3 its
  // display name; undefined when there is no such account or type.
  virtual rt::Value twitch_info(std::string_view login, const rt::Value& type) const = 0;
};

// The DRUVO Bridge page, connected as an app client, as the extension
// commands reach it.
class RunBridge {
 public:
  virtual ~RunBridge() = default;
  // The extension command definitions the connected Bridge sent, by name;
  // kNoHandle while no Bridge is connected.
  virtual rt::Handle extension_commands() const = 0;
  // The notice map as one JSON message to the connected Bridge.
  virtual void send_to_bridge(rt::Handle notice) = 0;
};

// Containers whose handle "=" has given to a variable that does not own
// them. Assigning over the key or element that owns one leaves it alive,
// so the alias goes on naming it. Handles are never reused, so a handle
// here names its container or nothing.
struct AliasedContainers {
  std::unordered_set<rt::Handle> maps;
  std::unordered_set<rt::Handle> lists;
  // Handles of freed containers are dropped when the sets reach this size.
  std::size_t prune_at = 1024;
};

struct CommandServices {
  CommandServices(rt::Runtime& runtime, core::Alerts& alerts, core::CoreState& core, RunInput& input,
                  RunPrograms& programs)
      : runtime(runtime), alerts(alerts), core(core), input(input), programs(programs) {}

  rt::Runtime& runtime;
  core::Alerts& alerts;
  // The text tables alerts are worded from, and the developer log.
  core::CoreState& core;
  RunInput& input;
  RunPrograms& programs;
  // The program's shared maps (kNoHandle until start-up makes them).
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle persistent_local = rt::kNoHandle;
  rt::Handle dialog_requests = rt::kNoHandle;
  rt::Handle small_math_buffer = rt::kNoHandle;
  // The buttons by id and the decks, which Type of Variable looks names up in.
  rt::Handle button_id_list = rt::kNoHandle;
  rt::Handle main_json = rt::kNoHandle;
  // `CSV_grid_list`: the CSV tables by name.
  rt::Handle CSV_grid_list = rt::kNoHandle;
  // What the button control commands reach; null where no runs exist.
  ButtonRunControl* button_runs = nullptr;
  RunTimers* timers = nullptr;
  RunNotices* notices = nullptr;
  // HTTP and UDP; null where the program has no network layer.
  RunNetwork* network = nullptr;
  // The OBS connections; null where the program has none.
  RunObs* obs = nullptr;
  // The Twitch chat connection; null where the program has none.
  RunTwitchChat* twitch_chat = nullptr;
  // Twitch's web API; null where the program has none.
  RunTwitchApi* twitch_api = nullptr;
  // The linked YouTube channels; null where the program has none.
  RunYouTubeApi* youtube_api = nullptr;
  // The Bridge page; null where the program has no app server.
  RunBridge* bridge = nullptr;
  // `scr_trigger_system`, for the commands that fire triggers; null where
  // no trigger matching exists.
  model::Triggering* triggers = nullptr;
  // `blocked_button`: id -> 1 (runs queue) or 2 (runs are dropped).
  rt::Handle blocked_button = rt::kNoHandle;
  // `modified_button_list`: id -> the look the remote-deck apps give it.
  rt::Handle modified_button_list = rt::kNoHandle;
  // `buffer_list`: the byte buffers by name.
  rt::Handle buffer_list = rt::kNoHandle;
  // `sound_list`: the sound streams by the path of their file.
  rt::Handle sound_list = rt::kNoHandle;
  // The "enhancedProtection" setting: files that commands write stay inside
  // the program folder while it is on (its default).
  bool enhanced_protection = true;
  AliasedContainers aliased;

  // The runtime's millisecond clock, read afresh at each call.
  std::int64_t clock() const;
};

}  // namespace engine
