// The OBS commands against a recording stand-in for the connections: the
// requests built from the catalogue, the texts the user writes (inserts kept
// inside their JSON strings), the event mask, the values read from the
// caches, and the trigger's data copied into variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_world.h"
#include "engine/run_world.h"
#include "model/catalogue/command_types.h"
#include "runtime/json/json.h"
#include "support/recording_obs.h"

namespace commands_test {
namespace obs_commands {
namespace {

using model::CommandType;
using rt::Value;

const Value U;  // undefined

struct ObsCommandWorld : CommandWorld {
  test_support::RecordingObs obs;
  static constexpr double kSocket = 7;

  ObsCommandWorld() {
    services.obs = &obs;
    obs.open("Main", kSocket, false);
  }
};

// ---- The request built from the catalogue entry ----

struct RequestCase {
  CommandType type;
  std::vector<Field> fields;
  Value name4, name5;
  std::vector<Value> values;
};

TEST(ObsRequests, TheCatalogueEntryGivesTheNamesIdAndValues) {
  ObsCommandWorld world;
  world.maps.set(world.local_variable, "scene", "Intro");
  world.maps.set(world.local_variable, "x", 120);
  world.maps.set(world.local_variable, "msg", R"(say "hi")");
  world.maps.set(world.local_variable, "font", R"({"size": 40})");
  const std::string settings = R"({"text": "/$msg$/", "font": /$font$/})";
  const std::string escaped = R"({"text": "say \"hi\"", "font": {"size": 40}})";
  const std::vector<RequestCase> cases = {
      {CommandType::SceneSwitch, {{"b0", "/$scene$/"}}, "SetCurrentScene", "SetCurrentProgramScene", {"Intro"}},
      // Value boxes (kind 15) read one value; text boxes only expand inserts.
      {CommandType::SourceChangePosition,
       {{"b0", "Live"}, {"b1", "Cam"}, {"b2", "(x+1)"}, {"b3", "x"}},
       "SetSceneItemProperties",
       "SetSceneItemTransform",
       {"Live", "Cam", 121.0, 120.0}},
      {CommandType::SourceChangeCropping,
       {{"b0", "Live"}, {"b1", "# 4"}, {"b2", "1"}, {"b3", "2"}, {"b4", "3"}, {"b5", "4"}},
       "cropping",
       "cropping",
       {"Live", "# 4", 1.0, 2.0, 3.0, 4.0}},
      // An option or a toggle stored as a number goes through unchanged.
      {CommandType::ChangeStudioMode, {{"v0", 1}}, "DisableStudioMode", "SetStudioModeEnabled", {1}},
      // Settings texts are read under two parameters, inserts escaped only
      // inside the JSON strings.
      {CommandType::SourceChangeSettings,
       {{"b0", "Title"}, {"b1", settings}},
       "SetSourceSettings",
       "SetInputSettings",
       {"Title", escaped, escaped}},
      {CommandType::FilterChangeSettings,
       {{"b0", "Cam"}, {"b1", "Blur"}, {"b2", settings}},
       "SetSourceFilterSettings",
       "SetSourceFilterSettings",
       {"Cam", "Blur", escaped, escaped}},
      {CommandType::SetTransitionSettings,
       {{"b0", "Fade"}, {"b1", settings}},
       "SetTransitionSettings",
       "SetCurrentSceneTransitionSettings",
       {"Fade", escaped}},
      // Names the protocol lacks reach the builder as undefined.
      {CommandType::DuplicateSourceObsWs491,
       {{"b0", "Cam"}, {"b1", "Live"}, {"v0", 1}},
       "AddSceneItem",
       U,
       {"Cam", "Live", 1}},
      {CommandType::DuplicateSourceObsWs500,
       {{"b0", "A"}, {"b1", "Cam"}, {"b2", "B"}},
       U,
       "DuplicateSceneItem",
       {"A", "Cam", "B"}},
      {CommandType::WhiteCard, {}, U, U, {}},
  };
  for (const RequestCase& c : cases) {
    const int type = model::command_type_id(c.type);
    world.obs.clear_logs();
    std::vector<Field> fields = c.fields;
    fields.emplace_back("obsid", "Main");
    const rt::Handle record = world.maps.create();
    world.maps.set(record, "cmd", type);
    for (const Field& f : fields) world.maps.set(record, f.first, f.second);
    engine::Args args(world.services, world.run, record);
    engine::CommandCall call{world.run, args, world.services};
    EXPECT_EQ(world.registry.find(type)(call).kind(), engine::CommandResult::Kind::GoOn) << type;
    world.maps.destroy(record);

    ASSERT_EQ(world.obs.requests.size(), 1u) << type;
    const test_support::RecordingObs::Request& sent = world.obs.requests[0];
    EXPECT_EQ(sent.socket, ObsCommandWorld::kSocket) << type;
    EXPECT_EQ(sent.id, "z" + std::to_string(type));
    EXPECT_EQ(sent.name4, c.name4) << type;
    EXPECT_EQ(sent.name5, c.name5) << type;
    EXPECT_EQ(sent.values, c.values) << type;
  }
  EXPECT_TRUE(world.alerts.texts.empty());
}

TEST(ObsRequests, AConnectionThatIsNotOpenSendsNothing) {
  ObsCommandWorld world;
  world.maps.set(world.local_variable, "name", "Main");
  // The connection's name may come from an insert.
  (void)world.run_command(CommandType::SceneSwitch, {{"obsid", "/$name$/"}, {"b0", "Intro"}});
  EXPECT_EQ(world.obs.requests.size(), 1u);
  world.obs.clear_logs();

  const std::vector<std::vector<Field>> unreachable = {
      {{"obsid", "Other"}, {"b0", "Intro"}}, {{"b0", "Intro"}}, {{"obsid", 7}, {"b0", "Intro"}}};
  for (const std::vector<Field>& fields : unreachable) {
    for (const CommandType type : {CommandType::SceneSwitch, CommandType::ObsCustomPacket,
                                   CommandType::SendObsRequest, CommandType::ObsEventSubscription}) {
      const rt::Handle record = world.maps.create();
      world.maps.set(record, "cmd", model::command_type_id(type));
      for (const Field& f : fields) world.maps.set(record, f.first, f.second);
      engine::Args args(world.services, world.run, record);
      engine::CommandCall call{world.run, args, world.services};
      EXPECT_EQ(world.registry.find(model::command_type_id(type))(call).kind(), engine::CommandResult::Kind::GoOn);
      world.maps.destroy(record);
    }
  }
  world.obs.close("Main");
  (void)world.run_command(CommandType::SceneSwitch, {{"obsid", "Main"}, {"b0", "Intro"}});
  // A program without OBS connections at all.
  world.services.obs = nullptr;
  (void)world.run_command(CommandType::SceneSwitch, {{"obsid", "Main"}, {"b0", "Intro"}});
  EXPECT_TRUE(world.obs.requests.empty());
  EXPECT_TRUE(world.obs.texts.empty());
  EXPECT_TRUE(world.obs.fetches.empty());
  EXPECT_TRUE(world.alerts.texts.empty());
}

// ---- Texts the user writes ----

TEST(ObsCommands, ACustomPacketGoesOutAsWrittenWithItsInsertsKeptInTheirStrings) {
  ObsCommandWorld world;
  world.maps.set(world.local_variable, "name", R"(a"b\)");
  world.maps.set(world.local_variable, "n", 3);
  (void)world.run_command(CommandType::ObsCustomPacket,
                          {{"obsid", "Main"}, {"b0", R"({"request-type":"X","message-id":"/$name$/","n":/$n$/})"}});
  // Not JSON at all: sent as it is.
  (void)world.run_command(CommandType::ObsCustomPacket, {{"obsid", "Main"}, {"b0", "hello /$n$/"}});
  ASSERT_EQ(world.obs.texts.size(), 2u);
  EXPECT_EQ(world.obs.texts[0].first, ObsCommandWorld::kSocket);
  EXPECT_EQ(world.obs.texts[0].second, R"({"request-type":"X","message-id":"a\"b\\","n":3})");
  EXPECT_EQ(world.obs.texts[1].second, "hello 3");
  EXPECT_TRUE(world.obs.requests.empty());
}

TEST(ObsCommands, SendObsRequestHandsTheFetchOverForTheRun) {
  ObsCommandWorld world;
  world.maps.set(world.local_variable, "scene", R"(My "best" scene)");
  world.maps.set(world.local_variable, "target", "answer");
  (void)world.run_command(
      CommandType::SendObsRequest,
      {{"obsid", "Main"},
       {"b0", R"({"op":6,"d":{"requestType":"GetSceneItemList","requestData":{"sceneName":"/$scene$/"}}})"},
       {"b1", "responseData.sceneItems"},
       {"b2", "/$target$/.list"}});
  ASSERT_EQ(world.obs.fetches.size(), 1u);
  const test_support::RecordingObs::Fetch& fetch = world.obs.fetches[0];
  EXPECT_EQ(fetch.connection, Value("Main"));
  EXPECT_EQ(fetch.text,
            R"({"op":6,"d":{"requestType":"GetSceneItemList","requestData":{"sceneName":"My \"best\" scene"}}})");
  EXPECT_EQ(fetch.fetch, "responseData.sceneItems");
  EXPECT_EQ(fetch.variable, "answer.list");
  EXPECT_EQ(fetch.run, static_cast<double>(world.run.id));
  EXPECT_EQ(fetch.button_id, Value("btn"));
  EXPECT_TRUE(world.obs.texts.empty());
}

TEST(ObsCommands, TheEventSubscriptionAddsTheHighVolumeGroupsToTheBaseMask) {
  struct Case {
    Value base;
    int v0, v1, v2, v3;
    std::string mask;
  };
  const std::vector<Case> cases = {
      {"65535", 0, 0, 0, 1, "589823"},  {"65535", 0, 0, 0, 0, "65535"}, {"65535", 1, 1, 1, 1, "1048575"},
      {"0", 1, 0, 0, 0, "65536"},       {"(1+2)", 0, 1, 0, 0, "131075"}, {"", 0, 0, 1, 0, "262144"},
  };
  for (const Case& c : cases) {
    ObsCommandWorld world;
    (void)world.run_command(CommandType::ObsEventSubscription,
                            {{"obsid", "Main"}, {"b0", c.base}, {"v0", c.v0}, {"v1", c.v1}, {"v2", c.v2}, {"v3", c.v3}});
    ASSERT_EQ(world.obs.texts.size(), 1u);
    EXPECT_EQ(world.obs.texts[0].second, R"({"op":3,"d":{"eventSubscriptions":)" + c.mask + "}}")
        << c.base.to_text() << " " << c.v0 << c.v1 << c.v2 << c.v3;
  }
}

// ---- Values from the caches ----

struct PullWorld : ObsCommandWorld {
  PullWorld() {
    scenes = rt::json::decode(runtime, R"({"Live": {"Cam": {"visible": 1, "x": 10, "y": 20, "cx": 960, "cy": 270,
        "source_cx": 1920, "source_cy": 1080, "rotation": 45, "left": 1, "top": 2, "right": 3, "bottom": 4},
        "Empty": {"cx": 0, "source_cx": 0, "visible": 0}}})");
    // An item addressed by its id: a number key, as the caches keep ids.
    const rt::Handle by_id = rt::json::decode(runtime, R"({"x": 99, "visible": 0})");
    maps.set_map(maps.find(scenes, "Live").handle(), 4.0, by_id);
    audio = rt::json::decode(runtime, R"({"Mic": {"volume": 0.5, "muted": 1, "db": -6}})");
    obs.connections["Main"].scene_cache = scenes;
    obs.connections["Main"].audio_cache = audio;
  }
  ~PullWorld() {
    maps.destroy(scenes);
    maps.destroy(audio);
  }
  Value pull(const Value& scene, const Value& source, int what) {
    maps.set(local_variable, "out", "old");
    (void)run_command(CommandType::ObsPullSourceValue,
                      {{"obsid", "Main"}, {"b0", scene}, {"b1", source}, {"b2", "out"}, {"v0", what}});
    return local("out");
  }
  rt::Handle scenes = rt::kNoHandle;
  rt::Handle audio = rt::kNoHandle;
};

TEST(ObsPullSourceValue, ReadsTheChosenValueOfTheCachedItemOrSound) {
  PullWorld world;
  struct Case {
    Value scene, source;
    int what;
    Value expected;
  };
  const std::vector<Case> cases = {
      {"", "Mic", 0, 0.5},           {"", "Mic", 1, true},        {"", "Mic", 16, -6.0},
      {"Live", "Cam", 2, true},      {"Live", "Cam", 3, 10.0},    {"Live", "Cam", 4, 20.0},
      {"Live", "Cam", 5, 0.5},       {"Live", "Cam", 6, 0.25},    {"Live", "Cam", 7, 1920.0},
      {"Live", "Cam", 8, 1080.0},    {"Live", "Cam", 9, 960.0},   {"Live", "Cam", 10, 270.0},
      {"Live", "Cam", 11, 45.0},     {"Live", "Cam", 12, 1.0},    {"Live", "Cam", 13, 2.0},
      {"Live", "Cam", 14, 3.0},      {"Live", "Cam", 15, 4.0},
      // "# 4" names the item with the id 4.
      {"Live", "# 4", 3, 99.0},      {"Live", "# 4", 2, false},
      // What the caches do not hold, and choices outside the tables: 0.
      {"Live", "Nope", 3, 0.0},      {"Other", "Cam", 3, 0.0},    {"Live", "Cam", 17, 0.0},
      {"Live", "Cam", -1, 0.0},      {"", "Cam", 0, 0.0},         {"Live", "Mic", 3, 0.0},
      // A source of no size has no scale.
      {"Live", "Empty", 5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(world.pull(c.scene, c.source, c.what), c.expected)
        << c.scene.to_text() << " / " << c.source.to_text() << " / " << c.what;
}

TEST(ObsPullSourceValue, WithoutSourceDataOrConnectionTheVariableHoldsZeroOrStaysAsItWas) {
  PullWorld world;
  world.obs.connections["Main"].scene_cache = rt::kNoHandle;
  EXPECT_EQ(world.pull("Live", "Cam", 3), Value(0.0));
  EXPECT_EQ(world.pull("", "Mic", 0), Value(0.0));
  world.obs.close("Main");
  EXPECT_EQ(world.pull("Live", "Cam", 3), Value("old"));
  EXPECT_TRUE(world.obs.requests.empty());
  EXPECT_TRUE(world.obs.texts.empty());
}

// ---- Trigger Pull Data ----

struct PullDataWorld : CommandWorld {
  PullDataWorld() {
    run.trigger_data = rt::json::decode(runtime, R"({"user": "ann", "tags": ["a", "b"], "reward": {"cost": 5}})");
  }
  ~PullDataWorld() { maps.destroy(run.trigger_data); }
  void pull(const std::string& target, const std::string& key) {
    (void)run_command(CommandType::TriggerPullData, {{"b0", target}, {"b1", key}});
  }
  std::string json_at(std::string_view key) {
    if (maps.is_map(local_variable, key)) return rt::json::encode_map(runtime, local(key).handle());
    if (maps.is_list(local_variable, key)) return rt::json::encode_list(runtime, local(key).handle());
    return rt::json::encode_value(local(key));
  }
};

TEST(TriggerPullData, CopiesTheWholeDataOrOneMemberIntoTheVariable) {
  PullDataWorld world;
  world.pull("all", "");
  world.pull("tags", "tags");
  world.pull("reward", "reward");
  world.pull("user", "user");
  world.pull("missing", "nothing");
  EXPECT_EQ(world.json_at("all"), R"({ "user": "ann", "tags": [ "a", "b" ], "reward": { "cost": 5.0 } })");
  EXPECT_EQ(world.json_at("tags"), R"([ "a", "b" ])");
  EXPECT_EQ(world.json_at("reward"), R"({ "cost": 5.0 })");
  EXPECT_EQ(world.local("user"), Value("ann"));
  EXPECT_TRUE(world.maps.has(world.local_variable, "missing"));
  EXPECT_TRUE(world.local("missing").is_undefined());

  // The copies are the run's own: changing one leaves the trigger data.
  world.maps.set(world.local("all").handle(), "user", "bob");
  world.lists.add(world.local("tags").handle(), "c");
  EXPECT_EQ(world.maps.find(world.run.trigger_data, "user"), Value("ann"));
  EXPECT_EQ(rt::json::encode_map(world.runtime, world.run.trigger_data),
            R"({ "user": "ann", "tags": [ "a", "b" ], "reward": { "cost": 5.0 } })");

  // A second pull replaces, and frees, what the variable held.
  const rt::Handle old = world.local("all").handle();
  world.pull("all", "user");
  EXPECT_FALSE(world.maps.exists(old));
  EXPECT_EQ(world.local("all"), Value("ann"));
}

TEST(TriggerPullData, AnElementTargetReadsItsIndexAsArithmetic) {
  PullDataWorld world;
  const rt::Handle list = world.add_values(world.local_variable, "list", {0, 1, 2, 3, 4});
  const rt::Handle held = world.maps.create();
  world.lists.set(list, 2, static_cast<double>(held));
  world.lists.mark_map(list, 2);
  world.maps.set(world.local_variable, "i", 1);

  world.pull("list[i+1]", "reward");
  EXPECT_FALSE(world.maps.exists(held));
  EXPECT_EQ(world.lists.mark(list, 2), rt::Mark::Map);
  EXPECT_EQ(rt::json::encode_map(world.runtime, world.lists.get(list, 2).handle()), R"({ "cost": 5.0 })");

  world.pull("list[2]", "user");
  EXPECT_EQ(world.lists.get(list, 2), Value("ann"));
  EXPECT_EQ(world.lists.mark(list, 2), rt::Mark::None);
  // Past the end the list grows.
  world.pull("list[6]", "user");
  EXPECT_EQ(world.lists.size(list), 7u);
  EXPECT_EQ(world.lists.get(list, 6), Value("ann"));
}

TEST(TriggerPullData, ARunNoTriggerStartedWritesNothing) {
  CommandWorld world;
  (void)world.run_command(CommandType::TriggerPullData, {{"b0", "all"}, {"b1", ""}});
  EXPECT_FALSE(world.maps.has(world.local_variable, "all"));
}

}  // namespace
}  // namespace obs_commands
}  // namespace commands_test

// ---- In a run: no command of the family waits ----

namespace engine_test {
namespace obs_runs {
namespace {

engine::CommandRegistry obs_commands() {
  engine::CommandRegistry registry = test_commands();
  engine::register_obs_commands(registry);
  return registry;
}

class ObsRuns : protected test_support::HoldsRecordingObs, public RunWorld {
 protected:
  ObsRuns() : RunWorld(obs_commands(), &obs) { obs.open("Main", 7, true); }
  ~ObsRuns() override { runs().end_all_runs(); }
};

TEST_F(ObsRuns, TheRunGoesOnInTheSameFrameWithOrWithoutAConnection) {
  add_button("b", {R"("cmd": 43, "ms": 0, "obsid": "Gone", "b0": "Intro")", R"("cmd": 15, "ms": 0, "b0": "one")",
                   R"("cmd": 43, "ms": 0, "obsid": "Main", "b0": "Intro")", R"("cmd": 15, "ms": 0, "b0": "two")"});
  press("b");
  frames(1);
  EXPECT_EQ(log(), "one,two,");
  ASSERT_EQ(obs.requests.size(), 1u);
  EXPECT_EQ(obs.requests[0].name5, rt::Value("SetCurrentProgramScene"));
  EXPECT_EQ(obs.requests[0].values, std::vector<rt::Value>{"Intro"});
  EXPECT_EQ(run_count(), 0u);
}

}  // namespace
}  // namespace obs_runs
}  // namespace engine_test
