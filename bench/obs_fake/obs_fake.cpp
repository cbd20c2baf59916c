// The fake OBS of the discovery benchmarks in a process of its own, so the
// clients that discover it (the program in druvo_bench, obs-websocket-js in
// bench/obs_peer) face the same server and none of its CPU time counts as
// theirs. It serves the large installation to one client after another on
// loopback, says "port N" once it listens, and runs until it is killed.
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "../obs_bench.h"

int main() {
  test_peers::ObsV5World world = bench_support::large_obs::installation();
  world.keep_messages = false;
  test_peers::ObsV5Peer peer(std::move(world));
  std::printf("port %d\n", peer.port());
  std::fflush(stdout);
  for (;;) ::pause();
}
