// A stand-in for the program's OBS connections as runs reach them: named
// connections with a socket and a protocol, caches a test fills, and a log
// of every request, text and fetch the runs sent.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/commands/command_services.h"
#include "runtime/value.h"

namespace test_support {

class RecordingObs final : public engine::RunObs {
 public:
  struct Request {
    double socket = -1;
    rt::Value name4;  // both names as the run passed them
    rt::Value name5;
    std::string id;
    std::vector<rt::Value> values;  // d0, d1, ... as passed
    bool v5 = false;                // the socket's protocol when it was sent
  };
  struct Fetch {
    rt::Value connection;
    std::string text, fetch, variable;
    double run = -1;
    rt::Value button_id;
  };
  struct Connection {
    double socket = -1;
    bool v5 = false;
    rt::Handle scene_cache = rt::kNoHandle;
    rt::Handle audio_cache = rt::kNoHandle;
  };

  // Opens (or replaces) a connection under the name.
  void open(const std::string& name, double socket, bool v5) { connections[name] = {socket, v5}; }
  void close(const std::string& name) { connections.erase(name); }

  std::optional<double> socket(const rt::Value& name) const override {
    if (!name.is_string()) return std::nullopt;
    const auto found = connections.find(name.string());
    if (found == connections.end()) return std::nullopt;
    return found->second.socket;
  }
  bool speaks_v5(double socket) const override {
    const Connection* c = by_socket(socket);
    return c != nullptr && c->v5;
  }
  void request(double socket, const rt::Value& name4, const rt::Value& name5, std::string_view id,
               std::span<const rt::Value> values, rt::Side) override {
    requests.push_back({socket, name4, name5, std::string(id), {values.begin(), values.end()}, speaks_v5(socket)});
  }
  void send_text(double socket, std::string_view text) override { texts.emplace_back(socket, std::string(text)); }
  void send_fetch(const rt::Value& connection, const std::string& text, const std::string& fetch,
                  const std::string& variable, double run, const rt::Value& button_id) override {
    fetches.push_back({connection, text, fetch, variable, run, button_id});
  }
  rt::Handle scene_cache(double socket) const override {
    const Connection* c = by_socket(socket);
    return c != nullptr ? c->scene_cache : rt::kNoHandle;
  }
  rt::Handle audio_cache(double socket) const override {
    const Connection* c = by_socket(socket);
    return c != nullptr ? c->audio_cache : rt::kNoHandle;
  }

  void clear_logs() {
    requests.clear();
    texts.clear();
    fetches.clear();
  }

  std::map<std::string, Connection> connections;
  std::vector<Request> requests;
  std::vector<std::pair<double, std::string>> texts;
  std::vector<Fetch> fetches;

 private:
  const Connection* by_socket(double socket) const {
    for (const auto& [name, c] : connections)
      if (c.socket == socket) return &c;
    return nullptr;
  }
};

// A first base of a fixture, so the stand-in is made before the run world
// (a later base) that hands it to the runs.
struct HoldsRecordingObs {
  RecordingObs obs;
};

}  // namespace test_support
