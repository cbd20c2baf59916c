// The variable requests of an app client over loopback: a client that
// stores numbers and walks through them stays inside the variables it
// may address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ws_test_client.h"
#include "model/decks/persistent_variables.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "support/held_port.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The running program with its app server, an authenticated client, global
// variables, a persistent button "keeper" with its kept variables and a
// command list, and maps of the program a client must never reach.
struct VariablesProgram {
  VariablesProgram() {
    test_support::HeldPort free;
    port = free.port();
    free.release();
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n");
    if (!harness.start()) return;
    rt::Runtime& runtime = harness.runtime();
    rt::MapStore& maps = runtime.maps();
    app::Subsystems& g = harness.subsystems();
    globals = g.runs.global_variable;
    const rt::Handle parts = rt::json::decode(runtime, R"({"mine": {"v": "ok"}, "arr": ["a0", "a1", "a2"]})");
    maps.set_map(globals, "mine", maps.take(parts, "mine"));
    maps.set_list(globals, "arr", maps.take(parts, "arr"));
    maps.destroy(parts);

    harness.first_deck_on();
    button = rt::json::decode(runtime, R"({"button_id": "keeper", "persistent": true, "overlappable": false,
        "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0, "deck": 0,
        "release_list": [], "command_list": [{"cmd": 1, "ms": 0, "pos": 0, "b0": "hello"}]})");
    maps.set_map(g.decks.button_id_list, "keeper", button);
    maps.add_map(g.decks.persistent_local, "keeper",
                 model::new_persistent_variables(runtime, R"({"count": 3})", globals));

    // What the program keeps for itself: a password, and a map with a
    // number an index could be read from.
    const rt::Handle obs = rt::json::decode(runtime, R"({"password": "SECRET-OBS", "name": "Studio"})");
    runtime.lists().add(g.integrations.obs_connection_data, static_cast<double>(obs));
    runtime.lists().mark_map(g.integrations.obs_connection_data,
                             static_cast<std::ptrdiff_t>(runtime.lists().size(g.integrations.obs_connection_data) - 1));
    holder = maps.create();
    maps.set(holder, "pos", 1);

    client = std::make_unique<app_test::WsTestClient>(port, [this] { harness.step_frames(1); });
    if (!client->open()) return;
    client->send(R"({"rq":"Authentication","Name":"Tester"})");
    const auto established = client->receive();
    ready = established && established->find("Connection established!") != std::string::npos;
  }
  ~VariablesProgram() {
    client.reset();
    if (harness.running()) harness.runtime().maps().destroy(holder);
  }

  // The reply to the request, answering the server's pings on the way:
  // a long scan outlives the time between two of them.
  std::string ask(std::string_view rq, std::string_view scope, const std::string& fields) {
    const std::string id = "q" + std::to_string(++asked);
    client->send(R"({"rq":")" + std::string(rq) + R"(","id":")" + id + R"(","ButtonId":")" + std::string(scope) +
                 R"(",)" + fields + "}");
    while (const auto message = client->receive()) {
      if (message->find(R"("id": ")" + id + "\"") != std::string::npos) return *message;
      if (message->find(R"("upd":"Ping")") != std::string::npos) client->send(R"({"rq":"Pong","id":"pong"})");
    }
    return "<no reply>";
  }
  std::string json_of(rt::Handle map) { return rt::json::encode_map(harness.runtime(), map); }

  // The maps a client may address: the global variables, the persistent
  // buttons' kept variables and every map and list nested in them.
  std::set<rt::Handle> maps_in_scope() {
    rt::MapStore& maps = harness.runtime().maps();
    rt::ListStore& lists = harness.runtime().lists();
    std::set<rt::Handle> in_scope;
    std::vector<std::pair<rt::Handle, rt::Mark>> pending{{globals, rt::Mark::Map}};
    for (const auto item : maps.items(harness.subsystems().decks.persistent_local))
      if (item.mark == rt::Mark::Map) pending.emplace_back(item.value.handle(), rt::Mark::Map);
    while (!pending.empty()) {
      const auto [handle, mark] = pending.back();
      pending.pop_back();
      if (mark == rt::Mark::Map) {
        if (!in_scope.insert(handle).second) continue;
        for (const auto item : maps.items(handle))
          if (item.mark != rt::Mark::None) pending.emplace_back(item.value.handle(), item.mark);
      } else {
        for (const auto& element : lists.elements(handle))
          if (element.mark != rt::Mark::None) pending.emplace_back(element.value.handle(), element.mark);
      }
    }
    return in_scope;
  }

  test_support::ProgramHarness harness;
  int port = 0;
  rt::Handle globals = rt::kNoHandle;
  rt::Handle button = rt::kNoHandle;
  rt::Handle holder = rt::kNoHandle;
  std::unique_ptr<app_test::WsTestClient> client;
  bool ready = false;
  int asked = 0;
};

// A key a path can name as it is.
bool plain_key(const rt::Value& key) {
  if (!key.is_string() || key.string().empty()) return false;
  for (const char c : key.string())
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

TEST(AppVariablesProgram, NumbersStoredByAClientNameNoMapOutsideItsScope) {
  VariablesProgram program;
  ASSERT_TRUE(program.ready);
  rt::MapStore& maps = program.harness.runtime().maps();
  // The scope works as it should before any number is walked through.
  EXPECT_THAT(program.ask("GetVariable", "keeper", R"("Variable":"global.mine.v")"), HasSubstr(R"("Value": "ok")"));
  EXPECT_THAT(program.ask("GetVariable", "global", R"("Variable":"keeper.count")"), HasSubstr(R"("Value": 3.0)"));

  const std::set<rt::Handle> in_scope = program.maps_in_scope();
  // Handles count up and are never reused: every live map lies below a new one.
  const rt::Handle last = maps.create();
  maps.destroy(last);
  std::vector<rt::Handle> outside;
  for (rt::Handle h = 1; h < last; ++h)
    if (maps.exists(h) && !in_scope.contains(h)) outside.push_back(h);
  ASSERT_GT(outside.size(), 10u);

  for (const rt::Handle h : outside) {
    if (!maps.exists(h)) continue;
    SCOPED_TRACE("map " + std::to_string(h) + " " + program.json_of(h).substr(0, 200));
    const rt::Value first = maps.first(h);
    const std::string key = plain_key(first) ? std::string(first.string()) : "x";
    const std::string number = std::to_string(h);
    program.ask("SetVariable", "global", R"("Variable":"n","Value":)" + number);
    program.ask("SetVariable", "keeper", R"("Variable":"n","Value":)" + number);
    for (const auto& [scope, path] : std::initializer_list<std::pair<const char*, std::string>>{
             {"global", "n." + key},
             {"keeper", "n." + key},
             {"keeper", "global.n." + key},
             // A "." in an index is escaped to get past the path's own cut.
             {"global", "arr[n\\\\." + key + "]"},
             {"global", "arr[(n\\\\." + key + ")]"},
             {"global", "keeper.n." + key}}) {
      const std::string reply = program.ask("GetVariable", scope, R"("Variable":")" + path + "\"");
      EXPECT_THAT(reply, HasSubstr(R"("Value": null)")) << scope << " " << path;
      EXPECT_THAT(reply, Not(HasSubstr("SECRET"))) << scope << " " << path;
    }
    program.ask("SetVariable", "global", R"("Variable":"n.druvo_probe","Value":1)");
    program.ask("SetVariable", "keeper", R"("Variable":"n.druvo_probe","Value":1)");
    program.ask("SetVariable", "global", R"("Variable":"arr[n\\.)" + key + R"(]","Value":"written")");
    program.ask("DeleteVariable", "global", R"("Variable":"n.)" + key + "\"");
    ASSERT_TRUE(program.harness.running());
  }
  for (const rt::Handle h : outside)
    if (maps.exists(h)) {
      EXPECT_FALSE(maps.has(h, "druvo_probe")) << "map " << h;
    }
  EXPECT_EQ(program.json_of(program.holder), R"({ "pos": 1.0 })");
  EXPECT_EQ(rt::json::encode_list(program.harness.runtime(), maps.find(program.globals, "arr").handle()),
            R"([ "a0", "a1", "a2" ])");
}

TEST(AppVariablesProgram, AClientCannotRewriteAButtonsCommands) {
  VariablesProgram program;
  ASSERT_TRUE(program.ready);
  rt::Runtime& runtime = program.harness.runtime();
  const std::string before = program.json_of(program.button);
  const rt::Handle commands = runtime.maps().find(program.button, "command_list").handle();
  const rt::Handle command = runtime.lists().get(commands, 0).handle();
  const std::string button = std::to_string(program.button);
  const std::string command_map = std::to_string(command);
  const std::string command_list = std::to_string(commands);
  for (const char* scope : {"global", "keeper"}) {
    SCOPED_TRACE(scope);
    program.ask("SetVariable", scope, R"("Variable":"c","Value":)" + command_map);
    program.ask("SetVariable", scope, R"("Variable":"c.cmd","Value":16)");
    program.ask("SetVariable", scope, R"("Variable":"c.b0","Value":"touch pwned")");
    program.ask("SetVariable", scope, R"("Variable":"b","Value":)" + button);
    program.ask("SetVariable", scope, R"("Variable":"b.command_list","Value":[{"cmd":16,"b0":"touch pwned"}])");
    program.ask("DeleteVariable", scope, R"("Variable":"b.release_list")");
    program.ask("SetVariable", scope, R"("Variable":"l","Value":)" + command_list);
    program.ask("InsertArrayValue", scope, R"("Array":"l","Slot":0,"Value":{"cmd":16,"b0":"touch pwned"})");
    program.ask("DeleteArraySlot", scope, R"("Array":"l","Slot":0)");
    program.ask("SetVariable", scope, R"("Variable":"l[0]","Value":{"cmd":16})");
    EXPECT_EQ(program.json_of(program.button), before);
  }
  EXPECT_THAT(program.ask("GetVariable", "global", R"("Variable":"c")"), HasSubstr(R"("Value": )" + command_map));
}

}  // namespace
