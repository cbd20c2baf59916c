// The large installation of the OBS discovery benchmarks and of the test
// that checks what discovery keeps of it: 100 scenes of 30 items on the
// fake OBS.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "peers/obs_v5_peer.h"

namespace test_peers {

// 100 scenes of 30 items, with as many sources as a connection keeps (900
// besides the scenes, each with one filter; the first 899 items have a
// source of their own, the rest share them, the last brings the last new
// one).
namespace large_obs {

constexpr int kScenes = 100;
constexpr int kItems = 30;
constexpr int kItemSources = 900;

inline std::string source_name(int index) { return "Source " + std::to_string(index); }

// The source of a scene's item (both from 1).
inline std::string source_of(int scene, int item) {
  const int at = (scene - 1) * kItems + (item - 1);
  if (at == kScenes * kItems - 1) return source_name(kItemSources - 1);
  return source_name(at % (kItemSources - 1));
}

inline ObsV5World installation() {
  ObsV5World world;
  for (int s = 1; s <= kScenes; ++s) {
    ObsV5Scene scene{"Scene " + std::to_string(s), {}};
    for (int i = 1; i <= kItems; ++i) scene.items.push_back({.id = i, .source = source_of(s, i)});
    world.scenes.push_back(std::move(scene));
  }
  world.current_scene = "Scene 1";
  world.filters = {"Colour"};
  return world;
}

// What discovery asks for: the version, the scene list, the special
// inputs; per scene its items and filters; per item its transform and
// enabled state; per source its filters.
constexpr std::size_t kRequests = 3 + 2 * kScenes + 2 * kScenes * kItems + kItemSources;

}  // namespace large_obs

}  // namespace test_peers
