// A fake OBS Studio speaking obs-websocket 5 on loopback: real TCP, the
// WebSocket handshake, unmasked server frames. It says Hello (with an
// authentication challenge when it has a password), checks the Identify,
// and answers requests (op 6) and batches (op 8) from the world it holds:
// the version, the scene list, scene items with their transforms and
// enabled states, filter lists, special inputs, volumes and mutes; a scene
// switch switches and sends CurrentProgramSceneChanged. Any other request,
// and one naming an item it does not hold, succeeds with no data; a batch's
// variables are not passed on. One client at a time, on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_peers {

struct ObsV5SceneItem {
  int id = 0;
  std::string source;
  std::string input_kind = "color_source_v3";
  bool enabled = true;
};

struct ObsV5Scene {
  std::string name;
  std::vector<ObsV5SceneItem> items;
};

// What the fake OBS holds. Set before a client connects.
struct ObsV5World {
  std::string password;  // empty: no authentication
  std::string salt = "zUt0/D6C484FaDXj5YjTo5uLHxLHpfCLe4fwIfyrENI=";
  std::string challenge = "NPBO2PpJfSsOVgOU2IRmQc5e8PMdxX/wD1c1DvvyCj8=";
  std::vector<ObsV5Scene> scenes;
  std::string current_scene;
  // The filters every source has, by name (enabled, no settings).
  std::vector<std::string> filters;
  // False for a fake that serves client after client (a benchmark's): it
  // keeps no copy of what comes, which would grow without end, so
  // messages(), request_types() and count_of() see nothing.
  bool keep_messages = true;
  // A ping sent right behind the Hello, when not empty.
  std::string ping_after_hello;
  // Above 0: a request's answer longer than this goes out in fragments of
  // this size, with a ping ("between fragments") after the first of them.
  std::size_t fragment_size = 0;
};

class ObsV5Peer {
 public:
  explicit ObsV5Peer(ObsV5World world);
  ~ObsV5Peer();
  ObsV5Peer(const ObsV5Peer&) = delete;
  ObsV5Peer& operator=(const ObsV5Peer&) = delete;

  int port() const;
  // Whether the client is connected and identified.
  bool identified() const;
  // Every text message received, in order.
  std::vector<std::string> messages() const;
  // The requestType of each request received (batched ones too), in order.
  std::vector<std::string> request_types() const;
  // How many requests of this type have come, batched ones too.
  std::size_t count_of(const std::string& type) const;
  // How many text messages have come; cheap enough to ask every frame.
  std::size_t received() const;
  // How many requests (op 6) have been answered; as cheap.
  std::size_t answered() const;
  std::string current_scene() const;
  // The codes of the close frames clients sent, in order (-1: none given);
  // each is answered with the same code.
  std::vector<int> close_codes() const;

  // The payloads of the pongs clients sent, in order.
  std::vector<std::string> pongs() const;

  // Sends an event: its type and its eventData as a JSON object.
  void push_event(const std::string& type, const std::string& data_json = "{}");
  // The same event in a frame of another first byte (a reserved opcode).
  void push_event_framed(std::uint8_t first_byte, const std::string& type, const std::string& data_json = "{}");

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace test_peers
