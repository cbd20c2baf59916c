// Companion apps of this user arriving all at once at the WebSocket server,
// on an idle machine and on one holding many other loopback sockets (a
// browser, a game launcher, a torrent client), with the owner of each asked
// as the app server asks it.
//
// The apps connect from 64 loopback addresses and each writes its whole
// handshake request before the frame loop starts; then frames run until
// every one has been accepted and found the user's own. "last_in_ms" is the
// wall time from the first frame until the last app is in; "us_per_app" the
// same per app; "frames" how many frames that took; "others" the other
// sockets open meanwhile (fewer than asked where the descriptor limit
// allows no more). Arguments: apps, other sockets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/loopback_crowd.h"

namespace {

// Takes the accept events and asks each client's owner, as the app server
// does when no password is set.
class OwnerAsking : public rt::Instance {
 public:
  int accepted = 0;
  int own = 0;

 protected:
  void on_async_network(rt::Handle map) override {
    rt::MapStore& maps = runtime().maps();
    if (maps.find(map, rt::net_key::kType).real() != static_cast<int>(rt::NetworkEvent::Accept)) return;
    const auto socket = static_cast<rt::SocketId>(maps.find(map, rt::net_key::kSocket).real());
    ++accepted;
    own += runtime().sockets().peer_user(socket) == rt::PeerUser::Own;
  }
};

void BM_local_apps_at_once(benchmark::State& state) {
  const auto apps = static_cast<int>(state.range(0));
  const auto others_wanted = static_cast<int>(state.range(1));
  // The apps' both ends and the runtime's; of the other sockets this
  // process holds half.
  const rlim_t room = 2 * static_cast<rlim_t>(apps) + 256;
  const rlim_t limit = test_support::raise_descriptor_limit(static_cast<rlim_t>(others_wanted) / 2 + room);
  if (limit <= room) {
    state.SkipWithError("too few file descriptors");
    return;
  }
  const test_support::LoopbackCrowd others(static_cast<int>(std::min<rlim_t>(others_wanted, 2 * (limit - room))));
  for (auto _ : state) {
    rt::Runtime runtime;
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    auto& asking = runtime.instances().create<OwnerAsking>();
    const rt::SocketId server = runtime.sockets().listen_websocket(0, 2 * apps, rt::ListenOn::Loopback);
    const test_support::LocalApps clients(runtime.sockets().local_port(server), apps, 64);
    if (clients.connected() != apps) {
      state.SkipWithError("the apps could not all connect");
      return;
    }
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(120);
    while (asking.accepted < apps && std::chrono::steady_clock::now() < deadline) {
      runtime.instances().run_frame();
      ++frames;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (asking.own != apps) {
      state.SkipWithError("not every app was let in as the user's own");
      return;
    }
    state.SetIterationTime(ms / 1000);
    state.counters["last_in_ms"] = ms;
    state.counters["us_per_app"] = ms * 1000 / apps;
    state.counters["frames"] = frames;
  }
  state.counters["others"] = others.size();
}
BENCHMARK(BM_local_apps_at_once)
    ->Args({500, 0})
    ->Args({500, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime();

}  // namespace
