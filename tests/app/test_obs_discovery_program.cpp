// What the whole program keeps of a large OBS (the fake's 100 scenes of 30
// items) once its discovery is over: every entry of the scene and source
// tables, in their order and with the kinds of their values, the status
// map and the menus the editors build from the tables, compared line by
// line with what the program has always kept (tests/fixtures/obs).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "integrations/obs/obs_resource_menu.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "peers/obs_v5_large_world.h"
#include "peers/obs_v5_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/paths.h"
#include "support/program_harness.h"

namespace obs_discovery_program {

namespace obs = integrations::obs;
using test_support::ProgramHarness;

// A value with its kind: 1 and true, "1" and 1 read apart.
std::string kind_and_value(const rt::Value& value) {
  char number[40];
  switch (value.kind()) {
    case rt::Value::Kind::Undefined: return "undefined";
    case rt::Value::Kind::Null: return "null";
    case rt::Value::Kind::Real: std::snprintf(number, sizeof number, "%.17g", value.real()); return number;
    case rt::Value::Kind::Int64: return "int64 " + std::to_string(value.int64_value());
    case rt::Value::Kind::Bool: std::snprintf(number, sizeof number, "bool %.17g", value.real()); return "(" + std::string(number) + ")";
    case rt::Value::Kind::String: return rt::json::encode_value(value);
    case rt::Value::Kind::Array: return "array";
    case rt::Value::Kind::Struct: return "struct";
  }
  return "?";
}

// The tables written out: handles, which depend on how many containers
// were made before, never show; a marked child shows as what it holds, a
// name's second reference to an item as the id of the item it leads to.
class Dump {
 public:
  explicit Dump(rt::Runtime& runtime) : maps_(runtime.maps()), lists_(runtime.lists()) {}

  std::string map(rt::Handle map) {
    std::string out = "{";
    for (const rt::MapStore::Item item : maps_.items(map)) {
      out += out.size() > 1 ? ", " : "";
      out += kind_and_value(item.key) + ": " + child(item.mark, item.value);
    }
    return out + "}";
  }

  std::string child(rt::Mark mark, const rt::Value& value) {
    switch (mark) {
      case rt::Mark::Map: return maps_.exists(value.handle()) ? map(value.handle()) : "gone map";
      case rt::Mark::List: {
        if (!lists_.exists(value.handle())) return "gone list";
        std::string out = "[";
        for (std::size_t i = 0; i < lists_.size(value.handle()); ++i) {
          const auto at = static_cast<std::ptrdiff_t>(i);
          out += i ? ", " : "";
          out += child(lists_.mark(value.handle(), at), lists_.get(value.handle(), at));
        }
        return out + "]";
      }
      case rt::Mark::None: break;
    }
    return kind_and_value(value);
  }

  // One line a scene, one an entry of its item map.
  void scenes(rt::Handle scenes, std::vector<std::string>& lines) {
    for (const rt::MapStore::Item scene : maps_.items(scenes)) {
      lines.push_back("scene " + kind_and_value(scene.key) + " mark " + std::to_string(static_cast<int>(scene.mark)));
      if (scene.mark != rt::Mark::Map) continue;
      for (const rt::MapStore::Item entry : maps_.items(scene.value.handle())) {
        std::string line = "  " + kind_and_value(entry.key) + " ";
        if (entry.mark == rt::Mark::None && entry.value.is_number() && maps_.exists(entry.value.handle()))
          line += "leads to item " + kind_and_value(maps_.find(entry.value.handle(), "id"));
        else
          line += child(entry.mark, entry.value);
        lines.push_back(line);
      }
    }
  }

  // One line a source.
  void sources(rt::Handle sources, std::vector<std::string>& lines) {
    for (const rt::MapStore::Item source : maps_.items(sources))
      lines.push_back("source " + kind_and_value(source.key) + " " + child(source.mark, source.value));
  }

 private:
  rt::MapStore& maps_;
  rt::ListStore& lists_;
};

std::string menu_text(const obs::ObsResourceMenu& menu) {
  std::string out;
  for (const obs::ObsMenuEntry& entry : menu) {
    out += out.empty() ? "" : " | ";
    out += entry.text + " (" + std::to_string(static_cast<int>(entry.code)) + (entry.heading ? " heading" : "") + ")";
    if (!entry.layer.empty()) out += " [" + menu_text(entry.layer) + "]";
  }
  return out;
}

// Everything the program keeps of the connection "Main", or nothing while
// it has no tables.
std::optional<std::vector<std::string>> kept(ProgramHarness& harness) {
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Value socket = maps.find(g.integrations.obs_connection_list, "Main");
  if (!socket.is_number()) return std::nullopt;
  const rt::Value scenes = g.network.connections->field(socket.real(), net::slot::kSceneCache);
  const rt::Value sources = g.network.connections->field(socket.real(), net::slot::kSourceCache);
  if (!scenes.is_number() || !maps.exists(scenes.handle()) || !sources.is_number() || !maps.exists(sources.handle()))
    return std::nullopt;
  std::vector<std::string> lines;
  Dump dump(harness.runtime());
  const rt::Handle status = net::obs_connection_status(harness.runtime(), g.runs.global_variable, "Main");
  lines.push_back("status " + (status == rt::kNoHandle ? std::string("none") : dump.map(status)));
  dump.scenes(scenes.handle(), lines);
  dump.sources(sources.handle(), lines);
  struct MenuAsked {
    obs::ObsResourceKind kind;
    rt::Value parent;
  };
  for (const MenuAsked& asked : {MenuAsked{obs::ObsResourceKind::Scenes, rt::Value("")},
                                 MenuAsked{obs::ObsResourceKind::Sources, rt::Value("Scene 7")},
                                 MenuAsked{obs::ObsResourceKind::Sources, rt::Value("no such scene")},
                                 MenuAsked{obs::ObsResourceKind::Filters, rt::Value("Source 12")}}) {
    const std::optional<obs::ObsResourceMenu> menu =
        obs::scr_obs_resource_menu(harness.runtime(), *g.network.connections, g.integrations.obs_connection_list, "Main",
                                   static_cast<double>(asked.kind), asked.parent);
    lines.push_back("menu " + std::to_string(static_cast<int>(asked.kind)) + " " + asked.parent.string() + ": " +
                    (menu ? menu_text(*menu) : "none"));
  }
  return lines;
}

std::vector<std::string> lines_of_file(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ObsDiscoveryProgram, AHundredScenesOfThirtyItemsAreKeptAsTheyAlwaysWere) {
  test_peers::ObsV5Peer peer(test_peers::large_obs::installation());
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  test_support::connect_obs(harness, peer.port(), "", "OBSws5");
  ASSERT_TRUE(test_support::step_until(harness, [&] { return peer.answered() == test_peers::large_obs::kRequests; }))
      << peer.answered() << " of " << test_peers::large_obs::kRequests << " answered";

  const std::string expected_path = std::string(test_support::fixture_dir()) + "/obs/discovery_100x30.txt";
  const std::vector<std::string> expected = lines_of_file(expected_path);
  ASSERT_FALSE(expected.empty()) << "no " << expected_path;
  // The last answers may still be on their way in.
  std::optional<std::vector<std::string>> lines;
  test_support::step_until(harness, [&] { return (lines = kept(harness)) && *lines == expected; });
  ASSERT_TRUE(lines) << "no tables";
  if (const char* write = std::getenv("DRUVO_WRITE_OBS_DISCOVERY")) {
    std::ofstream out(write);
    for (const std::string& line : *lines) out << line << '\n';
  }
  ASSERT_EQ(lines->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ((*lines)[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(peer.answered(), test_peers::large_obs::kRequests);
}

}  // namespace obs_discovery_program
