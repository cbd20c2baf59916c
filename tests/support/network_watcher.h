// A runtime with a manual clock and an instance that records every network
// event, for the socket tests; frames run until what a test waits for has
// arrived (real sockets answer in real time, so the wait is bounded by a
// wall-clock limit, not by frames).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace net_tests {

struct NetEvent {
  int type = 0;
  rt::SocketId id = rt::kNoSocket;
  rt::SocketId socket = rt::kNoSocket;
  int port = -1;
  std::string ip;
  std::optional<std::string> origin;
  std::string data;
  bool succeeded = false;
};

class NetworkWatcher : public rt::Instance {
 public:
  std::vector<NetEvent> events;

  std::vector<NetEvent> of_type(rt::NetworkEvent type) const {
    std::vector<NetEvent> found;
    for (const NetEvent& event : events)
      if (event.type == static_cast<int>(type)) found.push_back(event);
    return found;
  }
  // The bytes of every data event of the socket, joined.
  std::string data_of(rt::SocketId socket) const {
    std::string joined;
    for (const NetEvent& event : events)
      if (event.type == static_cast<int>(rt::NetworkEvent::Data) && event.id == socket) joined += event.data;
    return joined;
  }
  std::size_t count(rt::NetworkEvent type, rt::SocketId id) const {
    std::size_t n = 0;
    for (const NetEvent& event : events) n += event.type == static_cast<int>(type) && event.id == id;
    return n;
  }

 protected:
  void on_async_network(rt::Handle map) override {
    auto& maps = runtime().maps();
    NetEvent event;
    event.type = static_cast<int>(maps.find(map, rt::net_key::kType).real());
    event.id = static_cast<rt::SocketId>(maps.find(map, rt::net_key::kId).real());
    if (maps.has(map, rt::net_key::kSocket))
      event.socket = static_cast<rt::SocketId>(maps.find(map, rt::net_key::kSocket).real());
    if (maps.has(map, rt::net_key::kPort)) event.port = static_cast<int>(maps.find(map, rt::net_key::kPort).real());
    if (maps.has(map, rt::net_key::kIp)) event.ip = maps.find(map, rt::net_key::kIp).string();
    if (maps.has(map, rt::net_key::kOrigin)) event.origin = maps.find(map, rt::net_key::kOrigin).string();
    if (maps.has(map, rt::net_key::kSucceeded)) event.succeeded = maps.find(map, rt::net_key::kSucceeded).truthy();
    if (maps.has(map, rt::net_key::kBuffer)) {
      auto& buffers = runtime().buffers();
      const auto buffer = static_cast<rt::Handle>(maps.find(map, rt::net_key::kBuffer).real());
      const auto size = static_cast<std::size_t>(maps.find(map, rt::net_key::kSize).real());
      const auto bytes = buffers.bytes(buffer);
      event.data.assign(reinterpret_cast<const char*>(bytes.data()), size);
      // Readers may end the data with a zero byte right after it.
      EXPECT_TRUE(buffers.poke(buffer, static_cast<std::int64_t>(size), rt::BufferType::U8, 0));
    }
    events.push_back(std::move(event));
  }
};

class NetworkTest : public ::testing::Test {
 protected:
  NetworkTest() {
    runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
    watcher_ = &runtime_.instances().create<NetworkWatcher>();
  }

  rt::Sockets& sockets() { return runtime_.sockets(); }
  void frame() { runtime_.instances().run_frame(); }

  // Runs frames until done() holds; false when a minute passes first. The
  // minute only stops a hung test: a sanitizer build on a loaded machine
  // moves megabytes through loopback many times slower than a plain one.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      frame();
      if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool frames_until_events(rt::NetworkEvent type, std::size_t count) {
    return frames_until([&] { return watcher_->of_type(type).size() >= count; });
  }

  // A grow buffer holding the bytes, its position at their end.
  rt::Handle buffer_of(std::string_view bytes) {
    auto& buffers = runtime_.buffers();
    const rt::Handle buffer = buffers.create(1, rt::BufferKind::Grow);
    buffers.write_bytes(buffer, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    return buffer;
  }
  std::int64_t send_text(rt::SocketId socket, std::string_view bytes) {
    const rt::Handle buffer = buffer_of(bytes);
    const std::int64_t sent = sockets().send(socket, buffer, static_cast<std::int64_t>(bytes.size()));
    runtime_.buffers().destroy(buffer);
    return sent;
  }

  // A loopback server and a client connected to it, with the server's side
  // of the connection.
  struct Pair {
    rt::SocketId server, client, accepted;
  };
  Pair connected_pair(bool websocket = false) {
    Pair pair{};
    pair.server = websocket ? sockets().listen_websocket(0, 8, rt::ListenOn::Loopback)
                            : sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
    EXPECT_NE(pair.server, rt::kNoSocket) << sockets().last_error();
    pair.client = sockets().connect_tcp("127.0.0.1", sockets().local_port(pair.server));
    EXPECT_NE(pair.client, rt::kNoSocket) << sockets().last_error();
    const std::size_t accepted = watcher_->of_type(rt::NetworkEvent::Accept).size();
    if (!websocket) {
      EXPECT_TRUE(frames_until_events(rt::NetworkEvent::Accept, accepted + 1));
      pair.accepted = watcher_->of_type(rt::NetworkEvent::Accept).back().socket;
    }
    return pair;
  }

  rt::Runtime runtime_;
  NetworkWatcher* watcher_ = nullptr;
};

}  // namespace net_tests
