/*
 * Plays the OBS side of the obs-websocket 5 conversation over one socket. The constructor opens a
 * loopback port and starts a thread in ws_serve, which reports to State through the WsPeerClient
 * overrides: a client taken, its handshake, each frame, its close, its departure. Text frames go
 * to handle_message, which decodes them, builds replies from the world by joining JSON text, and
 * writes the events they cause after the answer. One mutex covers the world, the records and
 * writes to the client, because tests read results and push events from their own threads while
 * the peer's thread is serving.
 */
#include "peers/obs_v5_peer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "peers/ws_peer.h"
#include "runtime/json/json.h"
#include "runtime/value.h"

namespace test_peers {

namespace {

// Quotes and escapes the text through the JSON encoder, so the result goes into the raw string
// pieces below without quotes around it.
std::string json_text(const std::string& text) { return rt::json::encode_value(rt::Value(text)); }

// A missing member, one that is not a string, and an object that is no struct at all give an empty
// string, so callers can compare the result without checking first.
std::string field(const rt::Value& object, std::string_view key) {
  const rt::StructRef& members = object.struct_ref();
  return members && members->get(key).is_string() ? members->get(key).string() : std::string();
}

// Gives an empty value when the object is no struct or lacks the key; callers test the type of
// what they get.
rt::Value member_of(const rt::Value& object, std::string_view key) {
  const rt::StructRef& members = object.struct_ref();
  return members ? members->get(key) : rt::Value();
}

// The index is the item's position in its scene's vector, counted from 0, and is separate from its
// id.
std::string item_json(const ObsV5SceneItem& item, std::size_t index) {
  return R"({"inputKind":)" + json_text(item.input_kind) + R"(,"isGroup":false,"sceneItemEnabled":)" +
         (item.enabled ? "true" : "false") + R"(,"sceneItemId":)" + std::to_string(item.id) +
         R"(,"sceneItemIndex":)" + std::to_string(index) + R"(,"sourceName":)" + json_text(item.source) +
         R"(,"sourceType":"OBS_SOURCE_TYPE_INPUT"})";
}

// Only positionX depends on the item, so that transforms can be told apart: item 3 stands at x 30,
// item 12 at x 120. The rest is the same for each item.
std::string transform_json(const ObsV5SceneItem& item) {
  const std::string x = std::to_string(item.id * 10);
  return R"({"sceneItemTransform":{"alignment":5,"boundsAlignment":0,"boundsHeight":0,"boundsType":"OBS_BOUNDS_NONE",)"
         R"("boundsWidth":0,"cropBottom":0,"cropLeft":0,"cropRight":0,"cropTop":0,"height":100,"positionX":)" +
         x + R"(,"positionY":20,"rotation":0,"scaleX":1,"scaleY":1,"sourceHeight":100,"sourceWidth":100,"width":100}})";
}

}  // namespace

struct ObsV5Peer::State final : WsPeerClient {
  // Declared above the mutex but needs it too once the thread runs: requests change the current
  // scene and the items' enabled states.
  ObsV5World world;
  int listener = -1;
  int port = 0;
  // Set by the destructor on the owner's thread and read on the peer's, hence atomic.
  std::atomic<bool> stopping{false};
  std::thread thread;

  mutable std::mutex mutex;  // everything below, and writes on the client
  // -1 while nobody is connected, which turns every write into a no-op.
  int client = -1;
  bool identified = false;
  std::vector<std::string> messages;
  std::vector<std::string> request_types;
  std::vector<int> close_codes;
  std::vector<std::string> pongs;
  // Read without the lock: a caller polling them every frame would
  // otherwise keep the peer's thread waiting for it.
  std::atomic<std::size_t> received{0};
  std::atomic<std::size_t> answered{0};

  void accepted(int socket) override;
  void handshake(const std::string& request_head) override;
  void frame(const WsClientFrame& frame) override;
  void closed(const WsClientFrame& frame) override;
  void gone(int socket) override;
  // Takes the mutex itself. The helpers declared after it expect the caller to hold it and must
  // not lock again, as std::mutex is not recursive.
  void handle_message(const std::string& text);
  // One request's result object; events it causes go to `events`.
  std::string result_of(const rt::Value& request, std::vector<std::string>& events);
  // The responseData of a request, or empty for none.
  std::string response_data(const std::string& type, const rt::Value& data, std::vector<std::string>& events);
  ObsV5SceneItem* find_item(const rt::Value& data);
  void write_message(const std::string& json);
  // A request's answer, in fragments when the world asks for them.
  void write_answer(const std::string& json);
  void write_bytes(const std::string& bytes);
};

// send may take only part of the bytes, so the loop goes on from where it stopped. An error drops
// the rest without a report. MSG_NOSIGNAL makes a client that has gone show up as a failed send
// instead of a SIGPIPE that would end the test program.
void ObsV5Peer::State::write_bytes(const std::string& bytes) {
  std::size_t sent = 0;
  while (client >= 0 && sent < bytes.size()) {
    const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// 0x81 is a final text frame: the whole message in one.
void ObsV5Peer::State::write_message(const std::string& json) { write_bytes(ws_server_frame(0x81, json)); }

void ObsV5Peer::State::write_answer(const std::string& json) {
  const std::size_t size = world.fragment_size;
  // An answer that fits goes out whole, so past this point there are at least two fragments and
  // the ping really falls between two of them.
  if (size == 0 || json.size() <= size) {
    write_message(json);
    return;
  }
  std::string wire;
  for (std::size_t at = 0; at < json.size(); at += size) {
    const bool first = at == 0;
    const bool last = at + size >= json.size();
    // The first fragment carries the text opcode, later ones the continuation opcode 0, and the
    // last one the final bit. With a size of 4, an answer of 10 bytes starts at 0, 4 and 8, with
    // first bytes 0x01, 0x00 and 0x80. The cuts count bytes, so one may fall inside a UTF-8
    // character.
    wire += ws_server_frame(static_cast<std::uint8_t>((last ? 0x80 : 0x00) | (first ? 0x1 : 0x0)), json.substr(at, size));
    if (first) wire += ws_server_frame(0x89, "between fragments");
  }
  write_bytes(wire);
}

// The pointer leads into the world itself, so SetSceneItemEnabled changes the item through it; use
// it only while the mutex is held. Null when the scene or the id is unknown, or when the id is not
// a number.
ObsV5SceneItem* ObsV5Peer::State::find_item(const rt::Value& data) {
  const std::string scene_name = field(data, "sceneName");
  const rt::Value id = member_of(data, "sceneItemId");
  for (ObsV5Scene& scene : world.scenes) {
    if (scene.name != scene_name) continue;
    for (ObsV5SceneItem& item : scene.items)
      if (id.is_number() && item.id == id.real()) return &item;
  }
  return nullptr;
}

// An empty string means no data, which result_of still reports as a success. Events are only
// queued here, so that handle_message can send them behind the answer.
std::string ObsV5Peer::State::response_data(const std::string& type, const rt::Value& data,
                                            std::vector<std::string>& events) {
  if (type == "GetVersion")
    return R"({"obsVersion":"29.0.2","obsWebSocketVersion":"5.1.0","platform":"debian","rpcVersion":1})";
  if (type == "GetSceneList") {
    // OBS lists the scenes bottom-up.
    std::string scenes;
    // Walks backwards while the index counts up: of three scenes, the third gets sceneIndex 0 and
    // the first gets 2. The world's vector thus reads from the top of the list down.
    for (std::size_t i = world.scenes.size(); i-- > 0;) {
      if (!scenes.empty()) scenes += ",";
      scenes += R"({"sceneIndex":)" + std::to_string(world.scenes.size() - 1 - i) + R"(,"sceneName":)" +
                json_text(world.scenes[i].name) + "}";
    }
    return R"({"currentPreviewSceneName":null,"currentProgramSceneName":)" + json_text(world.current_scene) +
           R"(,"scenes":[)" + scenes + "]}";
  }
  // Groups are looked up among the scenes by name. An unknown name gives an empty list, not an
  // error.
  if (type == "GetSceneItemList" || type == "GetGroupSceneItemList") {
    std::string items;
    for (const ObsV5Scene& scene : world.scenes) {
      if (scene.name != field(data, "sceneName")) continue;
      for (std::size_t i = 0; i < scene.items.size(); ++i) items += (i ? "," : "") + item_json(scene.items[i], i);
    }
    return R"({"sceneItems":[)" + items + "]}";
  }
  if (type == "GetSceneItemTransform") {
    const ObsV5SceneItem* item = find_item(data);
    return item ? transform_json(*item) : std::string();
  }
  if (type == "GetSceneItemEnabled") {
    const ObsV5SceneItem* item = find_item(data);
    return item ? std::string(R"({"sceneItemEnabled":)") + (item->enabled ? "true" : "false") + "}" : std::string();
  }
  if (type == "SetSceneItemEnabled") {
    ObsV5SceneItem* item = find_item(data);
    const rt::Value enabled = member_of(data, "sceneItemEnabled");
    // Changes nothing for an unknown item or a value that is not a boolean. No event follows in
    // either case.
    if (item && enabled.is_bool()) item->enabled = enabled.truthy();
    return {};
  }
  // The source named in the request is not looked at, as each one has the same filters.
  if (type == "GetSourceFilterList") {
    std::string filters;
    for (std::size_t i = 0; i < world.filters.size(); ++i)
      filters += std::string(i ? "," : "") + R"({"filterEnabled":true,"filterIndex":)" + std::to_string(i) +
                 R"(,"filterKind":"color_filter","filterName":)" + json_text(world.filters[i]) + R"(,"filterSettings":{}})";
    return R"({"filters":[)" + filters + "]}";
  }
  if (type == "GetSpecialInputs")
    return R"({"desktop1":null,"desktop2":null,"mic1":null,"mic2":null,"mic3":null,"mic4":null})";
  if (type == "GetInputVolume") return R"({"inputVolumeDb":0.0,"inputVolumeMul":1.0})";
  if (type == "GetInputMute") return R"({"inputMuted":false})";
  if (type == "SetCurrentProgramScene") {
    // The name is taken as sent, without a look at the world's scenes.
    world.current_scene = field(data, "sceneName");
    events.push_back(R"({"d":{"eventData":{"sceneName":)" + json_text(world.current_scene) +
                     R"(},"eventIntent":4,"eventType":"CurrentProgramSceneChanged"},"op":5})");
  }
  return {};
}

// Serves single requests and batch entries alike. The request must be a struct, since its members
// are dereferenced below; handle_message checks that in both cases.
std::string ObsV5Peer::State::result_of(const rt::Value& request, std::vector<std::string>& events) {
  const std::string type = field(request, "requestType");
  if (world.keep_messages) request_types.push_back(type);
  const std::string data = response_data(type, member_of(request, "requestData"), events);
  // The request id comes back as it was sent, whatever its JSON type.
  std::string result = "{";
  // A request without an id, as batch entries may be, gets a result without one.
  if (request.struct_ref()->has("requestId"))
    result += R"("requestId":)" + rt::json::encode_value(member_of(request, "requestId")) + ",";
  result += R"("requestStatus":{"code":100,"result":true},"requestType":)" + json_text(type);
  if (!data.empty()) result += R"(,"responseData":)" + data;
  return result + "}";
}

void ObsV5Peer::State::handle_message(const std::string& text) {
  // Decoded before locking, so that parsing a long message does not hold up the tests' calls.
  const std::optional<rt::Value> message = rt::json::decode_value(text);
  std::lock_guard lock(mutex);
  if (world.keep_messages) messages.push_back(text);
  // Counts each text message, even one that does not decode and gets no reply.
  ++received;
  if (!message || !message->is_struct()) return;
  const rt::Value op = member_of(*message, "op");
  const rt::Value d = member_of(*message, "d");
  if (!op.is_number() || !d.is_struct()) return;
  std::vector<std::string> events;
  switch (static_cast<int>(op.real())) {
    case 1:  // Identify
      if (!world.password.empty() &&
          field(d, "authentication") != obs_auth_string(world.password, world.salt, world.challenge)) {
        write_bytes(ws_server_frame(0x88, ws_close_payload(4009, "Authentication failed.")));
        return;
      }
      // Set under the same lock as the write below, so a test that sees identified() true can push
      // an event knowing it goes out behind this reply.
      identified = true;
      write_message(R"({"d":{"negotiatedRpcVersion":1},"op":2})");
      return;
    case 6:
      write_answer(R"({"d":)" + result_of(d, events) + R"(,"op":7})");
      // Raised after the write, so a caller that sees the new count knows the answer has been
      // passed to the socket. Events the request caused may still follow. Batches do not count.
      ++answered;
      break;
    // Entries are answered in order in a single message, which is not split by fragment_size.
    // Entries that are not structs are skipped and leave no result.
    case 8: {
      std::string results;
      const rt::Value requests = member_of(d, "requests");
      if (requests.is_array())
        for (const rt::Value& request : *requests.array_ref())
          if (request.is_struct()) results += (results.empty() ? "" : ",") + result_of(request, events);
      write_message(R"({"d":{"requestId":)" + rt::json::encode_value(member_of(d, "requestId")) + R"(,"results":[)" +
                    results + R"(]},"op":9})");
      break;
    }
    default:
      return;
  }
  // The answer comes first, then its events; for a batch, all of its events follow the one answer.
  for (const std::string& event : events) write_message(event);
}

// Only the connection starts afresh. The records, the counters and changes made to the world carry
// over from one client to the next.
void ObsV5Peer::State::accepted(int socket) {
  std::lock_guard lock(mutex);
  client = socket;
  identified = false;
}

void ObsV5Peer::State::handshake(const std::string& request_head) {
  // Held across all the writes here, so an event pushed from a test's thread cannot land between
  // the handshake reply and the Hello.
  std::lock_guard lock(mutex);
  write_bytes(ws_handshake_reply(request_head));
  std::string hello = R"({"d":{)";
  if (!world.password.empty())
    hello += R"("authentication":{"challenge":)" + json_text(world.challenge) + R"(,"salt":)" + json_text(world.salt) +
             "},";
  write_message(hello + R"("obsWebSocketVersion":"5.1.0","rpcVersion":1},"op":0})");
  if (!world.ping_after_hello.empty()) write_bytes(ws_server_frame(0x89, world.ping_after_hello));
}

void ObsV5Peer::State::frame(const WsClientFrame& frame) {
  if (frame.opcode == 0x1) {
    // Called without the lock, because handle_message takes it.
    handle_message(frame.payload);
  } else if (frame.opcode == 0x9) {
    std::lock_guard lock(mutex);
    // 0x8a is a pong, which must carry the payload of the ping it answers.
    write_bytes(ws_server_frame(0x8a, frame.payload));
  } else if (frame.opcode == 0xa) {
    std::lock_guard lock(mutex);
    pongs.push_back(frame.payload);
  }
}

void ObsV5Peer::State::closed(const WsClientFrame& frame) {
  std::lock_guard lock(mutex);
  close_codes.push_back(ws_close_code(frame.payload));
  // The first two bytes of a close payload are its code; any reason text behind them is left out.
  // An empty payload is answered with an empty one.
  write_bytes(ws_server_frame(0x88, frame.payload.substr(0, 2)));
}

void ObsV5Peer::State::gone(int socket) {
  // Closing the socket and forgetting its number happen under one lock. Otherwise a push from
  // another thread could write to a descriptor that is already closed, or reused for something
  // else.
  std::lock_guard lock(mutex);
  ::close(socket);
  client = -1;
  identified = false;
}

ObsV5Peer::ObsV5Peer(ObsV5World world) : state_(std::make_unique<State>()) {
  state_->world = std::move(world);
  state_->listener = ws_listen_on_loopback(state_->port);
  // Started last, when the world, the listener and the port are in place. The thread holds a plain
  // pointer to the state, which stays valid because the destructor joins before the state is
  // freed.
  state_->thread = std::thread([state = state_.get()] { ws_serve(state->listener, state->stopping, *state); });
}

ObsV5Peer::~ObsV5Peer() {
  // The order matters: the flag ends the serving loop, the join waits for it, and only then can
  // the listener be closed, as the thread uses it until the end.
  state_->stopping = true;
  state_->thread.join();
  ::close(state_->listener);
}

// Needs no lock: the port is set before the thread starts and does not change afterwards.
int ObsV5Peer::port() const { return state_->port; }

bool ObsV5Peer::identified() const {
  std::lock_guard lock(state_->mutex);
  return state_->client >= 0 && state_->identified;
}

// Hands out a copy made under the lock, so the caller can go through it while more messages
// arrive.
std::vector<std::string> ObsV5Peer::messages() const {
  std::lock_guard lock(state_->mutex);
  return state_->messages;
}

std::vector<std::string> ObsV5Peer::request_types() const {
  std::lock_guard lock(state_->mutex);
  return state_->request_types;
}

std::size_t ObsV5Peer::count_of(const std::string& type) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(std::count(state_->request_types.begin(), state_->request_types.end(), type));
}

std::size_t ObsV5Peer::received() const { return state_->received; }

std::size_t ObsV5Peer::answered() const { return state_->answered; }

std::string ObsV5Peer::current_scene() const {
  std::lock_guard lock(state_->mutex);
  return state_->world.current_scene;
}

std::vector<int> ObsV5Peer::close_codes() const {
  std::lock_guard lock(state_->mutex);
  return state_->close_codes;
}

std::vector<std::string> ObsV5Peer::pongs() const {
  std::lock_guard lock(state_->mutex);
  return state_->pongs;
}

void ObsV5Peer::push_event(const std::string& type, const std::string& data_json) { push_event_framed(0x81, type, data_json); }

// Runs on the caller's thread; the lock keeps its frame from mixing with one the peer's thread is
// writing. data_json goes in as it is and must be valid JSON, while the type is quoted here. With
// no client connected the event is dropped, not kept for the next one.
void ObsV5Peer::push_event_framed(std::uint8_t first_byte, const std::string& type, const std::string& data_json) {
  std::lock_guard lock(state_->mutex);
  state_->write_bytes(ws_server_frame(first_byte, R"({"d":{"eventData":)" + data_json +
                                                      R"(,"eventIntent":1,"eventType":)" + json_text(type) + R"(},"op":5})"));
}

}  // namespace test_peers
