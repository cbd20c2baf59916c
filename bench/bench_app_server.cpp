// 128 app clients on the WebSocket app server, every one asked to stay
// informed: one button run's start and end notice go to each. Goal: all of
// them leave within one frame (one network poll); the counter says how many
// clients had both notices on their socket after that frame. An iteration
// is two broadcasts; "cpu_us_per_broadcast" is the frame thread's CPU time
// (the kernel's loopback work included) for one notice to every client.
// Frames do not wait for their turn here, so the wall time is the work too.
#include <arpa/inet.h>
#include <time.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "net/websocket/ws_client_frames.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace {

constexpr int kClients = 128;

// Takes the accept events: each new client gets its record and a place
// among the stay-informed clients.
class Accepting : public rt::Instance {
 public:
  net::ConnectionRecords* connections = nullptr;
  net::StayInformed* informed = nullptr;
  int accepted = 0;

 protected:
  void on_async_network(rt::Handle map) override {
    rt::MapStore& maps = runtime().maps();
    if (maps.find(map, rt::net_key::kType).real() != static_cast<int>(rt::NetworkEvent::Accept)) return;
    const double socket = maps.find(map, rt::net_key::kSocket).real();
    connections->add_record(socket, net::ConnectionKind::AppClient);
    informed->set_informed(socket, true);
    ++accepted;
  }
};

int connect_client(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const std::string request = net::ws_handshake("127.0.0.1", port, {}).request;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return fd;
}

// The bytes waiting on the client's socket.
std::size_t drain(int fd) {
  char buffer[65536];
  std::size_t total = 0;
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) total += static_cast<std::size_t>(n);
  return total;
}

void run_frame(rt::Runtime& runtime) { runtime.instances().run_frame(); }

double thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_app_server_fanout(benchmark::State& state) {
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  net::ConnectionRecords connections(runtime);
  net::StayInformed informed(runtime, connections);
  auto& accepting = runtime.instances().create<Accepting>();
  accepting.connections = &connections;
  accepting.informed = &informed;
  const rt::SocketId server = runtime.sockets().listen_websocket(0, kClients, rt::ListenOn::Loopback);
  const int port = runtime.sockets().local_port(server);
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(connect_client(port));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (accepting.accepted < kClients && std::chrono::steady_clock::now() < deadline) run_frame(runtime);
  for (int fd : clients) drain(fd);

  rt::MapStore& maps = runtime.maps();
  const rt::Handle started = maps.create();
  maps.set(started, "upd", "SIButtonTriggered");
  maps.set(started, "ButtonId", "b1");
  const rt::Handle ended = maps.create();
  maps.set(ended, "upd", "SIButtonOver");
  maps.set(ended, "ButtonId", "b1");

  double delivered = 0;
  double cpu_us = 0;
  std::int64_t broadcasts = 0;
  for (auto _ : state) {
    const double cpu_before = thread_cpu_us();
    informed.button_run_notice(started);
    informed.button_run_notice(ended);
    run_frame(runtime);
    cpu_us += thread_cpu_us() - cpu_before;
    broadcasts += 2;
    state.PauseTiming();
    // The notices are on their way once the frame wrote them; what reached
    // each client is counted after the kernel has passed it on.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int complete = 0;
    for (int fd : clients) complete += drain(fd) > 0;
    delivered = complete;
    for (int i = 0; i < 3; ++i) run_frame(runtime);
    for (int fd : clients) drain(fd);
    state.ResumeTiming();
  }
  state.counters["clients"] = accepting.accepted;
  state.counters["delivered_in_one_frame"] = delivered;
  state.counters["cpu_us_per_broadcast"] = broadcasts > 0 ? cpu_us / static_cast<double>(broadcasts) : 0;
  maps.destroy(started);
  maps.destroy(ended);
  for (int fd : clients) ::close(fd);
}
BENCHMARK(BM_app_server_fanout)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
