/*
 * Plays the server side of the OBS WebSocket 4 protocol for a client under test, answering from an
 * ObsV4World the test supplies. A thread runs ws_serve, which reports to State: text frames are
 * logged, decoded and passed to answer(), whose JSON goes back as a frame. Meanwhile the test's
 * thread can push events, pings and closes and read the logs. One non-recursive mutex guards the
 * connection, the logs and each write, so the helpers that write expect it to be held already.
 * Frames go out at once, in small pieces, or only at flush(), as the write plan says.
 */
#include "peers/obs_v4_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "peers/ws_peer.h"
#include "runtime/json/json.h"
#include "runtime/value.h"

namespace test_peers {

namespace {

// ---- JSON texts as OBS writes them ----

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Whole values below 1e15 print without a fraction, 1280 as 1280. Others get 17 significant
// digits, enough to read back the same double, so 0.1 prints as 0.10000000000000001.
std::string number(double value) {
  char text[40];
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string boolean(bool value) { return value ? "true" : "false"; }

// Only the key is quoted here. The second argument must be finished JSON already, so text values
// go through quoted() first.
std::string member(const std::string& key, const std::string& json) { return quoted(key) + ":" + json; }

// The extra members come as a comma-separated run without braces; when empty, the comma before
// them is left out too.
std::string ok_reply(const std::string& message_id, const std::string& members = "") {
  return "{" + member("message-id", quoted(message_id)) + "," + member("status", quoted("ok")) +
         (members.empty() ? "" : "," + members) + "}";
}

std::string error_reply(const std::string& message_id, const std::string& error) {
  return "{" + member("error", quoted(error)) + "," + member("message-id", quoted(message_id)) + "," +
         member("status", quoted("error")) + "}";
}

// Gives an empty string when the value holds no struct.
std::string text_member(const rt::Value& request, std::string_view key) {
  const rt::StructRef& members = request.struct_ref();
  return members ? members->get(key).string() : std::string();
}

}  // namespace

struct ObsV4Peer::State final : WsPeerClient {
  ObsV4World world;
  ObsV4WritePlan plan;
  // Opened by the constructor and closed by the destructor, once the thread is done with it.
  int listener = -1;
  int port = 0;
  // Atomic because the destructor sets it while the serving thread may be running.
  std::atomic<bool> stopping{false};
  std::thread thread;

  mutable std::mutex mutex;  // everything below, and writes on the client
  // The connected socket, or -1 when there is none; write_bytes then drops what it is given.
  int client = -1;
  bool handshaken = false;
  bool authenticated = false;
  std::vector<std::string> requests;
  std::vector<std::string> request_types;
  std::vector<std::string> pongs;
  // Encoded frames kept back under hold_frames, in order, until flush() writes them.
  std::string held;

  void accepted(int socket) override;
  void handshake(const std::string& request_head) override;
  void frame(const WsClientFrame& frame) override;
  void gone(int socket) override;
  void handle_request(const std::string& text);
  std::string answer(const rt::Value& request, const std::string& type, const std::string& id);
  std::string scene_list(const std::string& id) const;
  std::string scene_item(const rt::Value& request, const std::string& id) const;
  // Writes frames now, or keeps them back under hold_frames. Needs `mutex`.
  void send_frames(const std::string& frames);
  // Needs `mutex` as well, and keeps it through the pauses between pieces.
  void write_bytes(const std::string& bytes);
};

void ObsV4Peer::State::write_bytes(const std::string& bytes) {
  if (client < 0) return;
  // A piece size of 0 means one write: with 4, ten bytes go as 4, 4 and 2. Empty input skips the
  // loop, so a step of 0 cannot repeat forever.
  const std::size_t piece = plan.piece_size == 0 ? bytes.size() : plan.piece_size;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string part = bytes.substr(at, piece);
    std::size_t sent = 0;
    // send may take fewer bytes than offered, so it is called until the piece is gone.
    // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
    // end the process; the remaining bytes are then dropped.
    while (sent < part.size()) {
      const ssize_t n = ::send(client, part.data() + sent, part.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    // Long enough apart that the client reads each piece on its own.
    if (plan.piece_size != 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void ObsV4Peer::State::send_frames(const std::string& frames) {
  if (plan.hold_frames)
    held += frames;
  else
    write_bytes(frames);
}

// Builds the JSON from the inside out: each scene's items first, then the scene around them. A
// comma goes before each element but the first, found by the text so far being empty.
std::string ObsV4Peer::State::scene_list(const std::string& id) const {
  std::string scenes;
  for (const ObsV4Scene& scene : world.scenes) {
    std::string sources;
    for (const ObsV4SceneItem& item : scene.items) {
      if (!sources.empty()) sources += ",";
      sources += "{" + member("alignment", "5") + "," + member("cx", number(item.width)) + "," +
                 member("cy", number(item.height)) + "," + member("id", number(item.id)) + "," +
                 member("locked", "false") + "," + member("muted", "false") + "," + member("name", quoted(item.name)) +
                 "," + member("render", boolean(item.visible)) + "," + member("source_cx", number(item.source_width)) +
                 "," + member("source_cy", number(item.source_height)) + "," + member("type", quoted(item.type)) +
                 "," + member("volume", "1.0") + "," + member("x", number(item.x)) + "," + member("y", number(item.y)) +
                 "}";
    }
    if (!scenes.empty()) scenes += ",";
    scenes += "{" + member("name", quoted(scene.name)) + "," + member("sources", "[" + sources + "]") + "}";
  }
  return ok_reply(id, member("current-scene", quoted(world.current_scene)) + "," + member("scenes", "[" + scenes + "]"));
}

std::string ObsV4Peer::State::scene_item(const rt::Value& request, const std::string& id) const {
  const std::string scene_name = text_member(request, "scene-name");
  // The struct is used unchecked here because handle_request has already turned away requests that
  // are not structs.
  const rt::Value item_field = request.struct_ref()->get("item");
  std::string item_name;
  // Negative means no id was given, and the item is then looked up by name.
  double item_id = -1;
  // The client may name the item by a plain string or by an object with a name and perhaps an id.
  if (item_field.is_string()) {
    item_name = item_field.string();
  } else if (item_field.is_struct()) {
    item_name = item_field.struct_ref()->get("name").string();
    if (item_field.struct_ref()->has("id")) item_id = item_field.struct_ref()->get("id").real();
  }
  for (const ObsV4Scene& scene : world.scenes) {
    if (scene.name != scene_name) continue;
    for (const ObsV4SceneItem& item : scene.items) {
      // A given id decides alone and the name is ignored. With {"name":"A","id":3}, the item with
      // id 3 matches even if it is called B.
      if (item_id >= 0 ? item.id != item_id : item.name != item_name) continue;
      const std::string crop = "{" + member("bottom", number(item.crop_bottom)) + "," +
                               member("left", number(item.crop_left)) + "," + member("right", number(item.crop_right)) +
                               "," + member("top", number(item.crop_top)) + "}";
      const std::string position =
          "{" + member("alignment", "5") + "," + member("x", number(item.x)) + "," + member("y", number(item.y)) + "}";
      return ok_reply(
          id, member("bounds", R"({"alignment":0,"type":"OBS_BOUNDS_NONE","x":0.0,"y":0.0})") + "," +
                  member("crop", crop) + "," + member("groupChildren", "[]") + "," +
                  member("height", number(item.height)) + "," + member("itemId", number(item.id)) + "," +
                  member("locked", "false") + "," + member("muted", "false") + "," + member("name", quoted(item.name)) +
                  "," + member("position", position) + "," + member("rotation", number(item.rotation)) + "," +
                  member("scale", R"({"filter":"OBS_SCALE_DISABLE","x":1.0,"y":1.0})") + "," +
                  member("sourceHeight", number(item.source_height)) + "," +
                  member("sourceWidth", number(item.source_width)) + "," + member("visible", boolean(item.visible)) +
                  "," + member("width", number(item.width)));
    }
  }
  // An unknown scene and an unknown item get the same error.
  return error_reply(id, "specified scene item doesn't exist");
}

// Returns the reply as JSON text and sends nothing itself. The order of the checks matters: the
// two authentication requests come before the gate, as a client must be able to make them while
// not yet authenticated. Runs under the mutex, which handle_request holds, since it reads and sets
// authenticated.
std::string ObsV4Peer::State::answer(const rt::Value& request, const std::string& type, const std::string& id) {
  if (type == "GetAuthRequired") {
    if (world.password.empty()) return ok_reply(id, member("authRequired", "false"));
    return ok_reply(id, member("authRequired", "true") + "," + member("challenge", quoted(world.challenge)) + "," +
                            member("salt", quoted(world.salt)));
  }
  if (type == "Authenticate") {
    // Without a password the handshake has already set authenticated, so Authenticate ends here in
    // that case too.
    if (authenticated) return error_reply(id, "already authenticated");
    // The expected string is worked out from the same salt and challenge that GetAuthRequired
    // hands out. A wrong answer leaves the connection open, and the client may try again.
    if (text_member(request, "auth") != obs_auth_string(world.password, world.salt, world.challenge))
      return error_reply(id, "Authentication Failed.");
    authenticated = true;
    return ok_reply(id);
  }
  // From here on each request needs authentication, so an unknown type gets this error first and
  // "invalid request type" only afterwards.
  if (!authenticated) return error_reply(id, "Not Authenticated");
  if (type == "GetVersion")
    return ok_reply(id, member("available-requests", quoted("GetVersion,GetSceneList")) + "," +
                            member("obs-studio-version", quoted(world.obs_studio_version)) + "," +
                            member("obs-websocket-version", quoted(world.obs_websocket_version)) + "," +
                            member("supported-image-export-formats", quoted("png,jpg")) + "," +
                            member("version", "1.1"));
  if (type == "GetSceneList") return scene_list(id);
  if (type == "GetSpecialSources") {
    std::string members;
    for (const auto& [key, name] : world.special_sources) members += (members.empty() ? "" : ",") + member(key, quoted(name));
    return ok_reply(id, members);
  }
  if (type == "GetSourceFilters") {
    const auto found = world.filters.find(text_member(request, "sourceName"));
    // A source must have an entry in filters to be known here; an entry with no filters gives an
    // empty list, not an error.
    if (found == world.filters.end()) return error_reply(id, "specified source doesn't exist");
    std::string list;
    // settings_json is put in as it stands, so the test must supply valid JSON.
    for (const ObsV4Filter& f : found->second)
      list += std::string(list.empty() ? "" : ",") + "{" + member("enabled", boolean(f.enabled)) + "," +
              member("name", quoted(f.name)) + "," + member("settings", f.settings_json) + "," +
              member("type", quoted(f.type)) + "}";
    return ok_reply(id, member("filters", "[" + list + "]"));
  }
  if (type == "GetSourceFilterInfo") {
    // An unknown source falls through to the same error as an unknown filter.
    const auto found = world.filters.find(text_member(request, "sourceName"));
    if (found != world.filters.end())
      for (const ObsV4Filter& f : found->second)
        if (f.name == text_member(request, "filterName"))
          return ok_reply(id, member("enabled", boolean(f.enabled)) + "," + member("name", quoted(f.name)) + "," +
                                  member("settings", f.settings_json) + "," + member("type", quoted(f.type)));
    return error_reply(id, "specified filter doesn't exist on specified source");
  }
  if (type == "GetSceneItemProperties") return scene_item(request, id);
  if (type == "GetVolume") {
    const std::string name = text_member(request, "source");
    // This request does not fail for an unknown source: one missing from both maps is reported as
    // unmuted at volume 1.
    const auto volume = world.volumes.find(name);
    const auto muted = world.muted.find(name);
    return ok_reply(id, member("muted", boolean(muted != world.muted.end() && muted->second)) + "," +
                            member("name", quoted(name)) + "," +
                            member("volume", number(volume == world.volumes.end() ? 1 : volume->second)));
  }
  if (type == "GetSourceSettings") {
    const std::string name = text_member(request, "sourceName");
    const auto found = world.source_settings_json.find(name);
    if (found == world.source_settings_json.end()) return error_reply(id, "specified source doesn't exist");
    return ok_reply(id, member("sourceName", quoted(name)) + "," + member("sourceSettings", found->second) + "," +
                            member("sourceType", quoted("input")));
  }
  if (type == "GetStats")
    return ok_reply(id, member("stats", R"({"average-frame-time":1.5,"cpu-usage":3.25,"fps":60.0,)"
                                        R"("free-disk-space":100000.0,"memory-usage":250.5,"output-skipped-frames":0,)"
                                        R"("output-total-frames":0,"render-missed-frames":0,"render-total-frames":600})"));
  return error_reply(id, "invalid request type");
}

// Runs on the serving thread for each text frame. The text is logged before it is checked, so
// requests() can hold more entries than request_types().
void ObsV4Peer::State::handle_request(const std::string& text) {
  const std::optional<rt::Value> request = rt::json::decode_value(text);
  std::lock_guard lock(mutex);
  requests.push_back(text);
  // Text that is not a JSON object is logged but gets no reply.
  if (!request || !request->is_struct()) return;
  const std::string type = text_member(*request, "request-type");
  request_types.push_back(type);
  // Checked after the type is logged, so such a request still shows in request_types(). The error
  // carries no message-id, there being none to repeat.
  if (!request->struct_ref()->has("message-id")) {
    // 0x81 is a text frame that is complete in itself: the final bit 0x80 plus opcode 1.
    send_frames(ws_server_frame(0x81, R"({"error":"missing message-id","status":"error"})", plan.long_lengths));
    return;
  }
  const std::string id = text_member(*request, "message-id");
  send_frames(ws_server_frame(0x81, answer(*request, type, id), plan.long_lengths));
}

void ObsV4Peer::State::accepted(int socket) {
  std::lock_guard lock(mutex);
  client = socket;
  // Clears what the previous client left; handshake() sets the value for this one.
  authenticated = false;
}

void ObsV4Peer::State::handshake(const std::string& request_head) {
  std::lock_guard lock(mutex);
  // The reply head goes out in one write, as OBS's server writes it; the
  // write plan applies to the frames after it.
  const std::size_t piece_size = plan.piece_size;
  // The mutex is held until the old size is back, so no other writer sees the 0.
  plan.piece_size = 0;
  // Written directly rather than through send_frames, so hold_frames does not keep the handshake
  // back.
  write_bytes(ws_handshake_reply(request_head));
  plan.piece_size = piece_size;
  handshaken = true;
  // With no password the client counts as authenticated from the start.
  authenticated = world.password.empty();
}

// Text, ping and pong frames are handled; other opcodes are ignored. The text branch takes no lock
// here because handle_request takes it, and locking twice would deadlock.
void ObsV4Peer::State::frame(const WsClientFrame& frame) {
  if (frame.opcode == 0x1) {
    handle_request(frame.payload);
  } else if (frame.opcode == 0x9) {
    std::lock_guard lock(mutex);
    // A pong repeats the ping's payload, as the WebSocket standard asks. It goes out even under
    // hold_frames, though still cut into pieces by the plan.
    write_bytes(ws_server_frame(0x8a, frame.payload, false));
  } else if (frame.opcode == 0xa) {
    std::lock_guard lock(mutex);
    pongs.push_back(frame.payload);
  }
}

// Closing and forgetting the socket under one lock keeps a push on the test's thread from writing
// to a closed or reused descriptor. authenticated keeps its value until the next client is
// accepted.
void ObsV4Peer::State::gone(int socket) {
  std::lock_guard lock(mutex);
  ::close(socket);
  client = -1;
  handshaken = false;
}

// World and plan are stored before the thread starts, so this needs no lock.
ObsV4Peer::ObsV4Peer(ObsV4World world, ObsV4WritePlan plan) : state_(std::make_unique<State>()) {
  state_->world = std::move(world);
  state_->plan = plan;
  state_->listener = ws_listen_on_loopback(state_->port);
  state_->thread = std::thread([state = state_.get()] { ws_serve(state->listener, state->stopping, *state); });
}

// The order matters: ask the thread to stop, wait for it, and only then close the listener it was
// using.
ObsV4Peer::~ObsV4Peer() {
  state_->stopping = true;
  state_->thread.join();
  ::close(state_->listener);
}

int ObsV4Peer::port() const { return state_->port; }

// True only once the handshake reply has been written; an accepted socket alone is not enough.
bool ObsV4Peer::connected() const {
  std::lock_guard lock(state_->mutex);
  return state_->client >= 0 && state_->handshaken;
}

std::vector<std::string> ObsV4Peer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<std::string> ObsV4Peer::request_types() const {
  std::lock_guard lock(state_->mutex);
  return state_->request_types;
}

std::vector<std::string> ObsV4Peer::pongs() const {
  std::lock_guard lock(state_->mutex);
  return state_->pongs;
}

bool ObsV4Peer::authenticated() const {
  std::lock_guard lock(state_->mutex);
  return state_->authenticated;
}

// The members are a comma-separated run of JSON members without braces, as for ok_reply. The lock
// is left to push_text.
void ObsV4Peer::push_event(const std::string& update_type, const std::string& members) {
  push_text("{" + member("update-type", quoted(update_type)) + (members.empty() ? "" : "," + members) + "}");
}

// Sends the text unchecked, so a test can also push something that is not valid JSON.
void ObsV4Peer::push_text(const std::string& text) {
  std::lock_guard lock(state_->mutex);
  state_->send_frames(ws_server_frame(0x81, text, state_->plan.long_lengths));
}

void ObsV4Peer::ping(const std::string& payload) {
  std::lock_guard lock(state_->mutex);
  // 0x89 is a complete ping frame. The client's answer arrives in frame() and is logged for
  // pongs().
  state_->send_frames(ws_server_frame(0x89, payload, false));
}

// Only sends the close frame, or holds it under hold_frames; the socket itself is closed in
// gone().
void ObsV4Peer::close(std::uint16_t code) {
  std::lock_guard lock(state_->mutex);
  state_->send_frames(ws_server_frame(0x88, ws_close_payload(code), false));
}

void ObsV4Peer::flush() {
  std::lock_guard lock(state_->mutex);
  // The kept frames go out as one run of bytes, cut by piece_size without regard to where a frame
  // ends. hold_frames stays as it is, so later frames are kept again. With no client connected,
  // the kept frames are lost.
  const std::string held = std::move(state_->held);
  // A moved-from string has no guaranteed content, so it is emptied explicitly.
  state_->held.clear();
  state_->write_bytes(held);
}

}  // namespace test_peers
