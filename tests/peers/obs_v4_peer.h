// A fake OBS Studio speaking obs-websocket 4.x on loopback: real TCP, the
// WebSocket opening handshake, unmasked server frames. It answers the
// requests the program sends (authentication with or without a password,
// scenes, version, special sources, filters, scene items, volumes, source
// and filter settings, stats), pushes events on request, and can write its
// bytes the awkward ways a real peer may: split at any byte, several frames
// in one write, long length forms, pings and closes. One client at a time,
// served on a thread of the peer's own until it is destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peers/ws_peer.h"

namespace test_peers {

struct ObsV4SceneItem {
  int id = 0;
  std::string name;
  std::string type = "image_source";
  double x = 0, y = 0;
  double width = 100, height = 100;             // on the canvas
  double source_width = 100, source_height = 100;  // the source's own
  double rotation = 0;
  double crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
  bool visible = true;
};

struct ObsV4Scene {
  std::string name;
  std::vector<ObsV4SceneItem> items;
};

struct ObsV4Filter {
  std::string name;
  std::string type = "color_filter";
  bool enabled = true;
  std::string settings_json = "{}";  // a JSON object
};

// What the fake OBS holds. Set before a client connects; the peer reads it
// on its own thread.
struct ObsV4World {
  std::string password;  // empty: no authentication
  std::string salt = "lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI=";
  std::string challenge = "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=";
  std::string obs_studio_version = "27.2.4";
  std::string obs_websocket_version = "4.9.1";
  std::vector<ObsV4Scene> scenes;
  std::string current_scene;
  std::map<std::string, std::string> special_sources;  // "desktop-1" -> source name
  std::map<std::string, std::vector<ObsV4Filter>> filters;  // by source name
  std::map<std::string, double> volumes;                   // by source name (1 when absent)
  std::map<std::string, bool> muted;
  std::map<std::string, std::string> source_settings_json;  // by source name, JSON objects
};

// How the peer writes what it sends.
struct ObsV4WritePlan {
  // Bytes per write of the frames, 0 for whole writes; each piece is a
  // write of its own with a short pause after it, so the client mostly
  // reads it separately. The handshake reply always goes out whole.
  std::size_t piece_size = 0;
  // Holds the frames of each answer and event back and writes them together
  // once flush() is called.
  bool hold_frames = false;
  // Every frame in the 8-byte length form, whatever its size.
  bool long_lengths = false;
};

class ObsV4Peer {
 public:
  explicit ObsV4Peer(ObsV4World world, ObsV4WritePlan plan = {});
  ~ObsV4Peer();
  ObsV4Peer(const ObsV4Peer&) = delete;
  ObsV4Peer& operator=(const ObsV4Peer&) = delete;

  int port() const;
  // Whether a client has finished the handshake and is still connected.
  bool connected() const;
  // Every text message received, in order.
  std::vector<std::string> requests() const;
  // The "request-type" of each request received, in order.
  std::vector<std::string> request_types() const;
  // Pings answered by the client: the payloads of its pongs.
  std::vector<std::string> pongs() const;
  bool authenticated() const;

  // Sends an event: the members of a JSON object (without braces) after
  // "update-type".
  void push_event(const std::string& update_type, const std::string& members = "");
  // Sends any text as one text frame.
  void push_text(const std::string& text);
  void ping(const std::string& payload);
  void close(std::uint16_t code = 1000);
  // Writes what hold_frames kept back, as one write (split by piece_size).
  void flush();

  struct State;

 private:
  std::unique_ptr<State> state_;
};


}  // namespace test_peers
