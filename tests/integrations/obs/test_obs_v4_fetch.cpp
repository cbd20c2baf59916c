// Replies to the fetches of Send OBS Request: the value the fetch path names
// goes into the variable of the run that asked, or where it can go after
// the run ended.
#include <string>

#include "engine/runs/obj_active_button.h"
#include "obs_reply_world.h"

namespace obs_test {

// Plays a fetch through from waiting to reply: start_run() makes the run that asks, wait_for()
// files a record under the message id in state.fetch_obs_data, and reply() brings the answer. The
// record's fetch path picks a value from the reply, and its variable says where that value goes.
// The target is the run's own variables while the run lives; afterwards it is the persistent
// variables of its button, or a global if the variable names one. An answer uses up its record,
// and what was stored has to outlive the reply.
class ObsV4Fetch : public ObsReplyWorld {
 protected:
  // A run of a persistent or plain button that waits for a reply.
  rt::InstanceId start_run(const std::string& button_id, bool persistent) {
    world.add_button(button_id, std::string(R"({"persistent": )") + (persistent ? "true" : "false") + "}");
    return triggers.scr_trigger_button(button_id, rt::kNoHandle, -1, false, rt::Side::Streamer);
  }
  // The run must still be alive. A test that looks at the variables after end() has to take this
  // handle beforehand.
  rt::Handle variables_of(rt::InstanceId run) {
    return runtime.instances().find<engine::ObjActiveButton>(run)->state.local_variable;
  }
  // The record holds the button id beside the run id, because the run id leads nowhere once the
  // run has ended. Filing it with set_map makes it part of fetch_obs_data, so it is destroyed
  // along with its entry.
  void wait_for(const std::string& message_id, const std::string& fetch, const std::string& variable,
                rt::InstanceId run, const std::string& button_id) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle record = maps.create();
    maps.set(record, "fetch", fetch);
    maps.set(record, "variable", variable);
    maps.set(record, "id", static_cast<double>(run));
    maps.set(record, "button_id", button_id);
    maps.set_map(state.fetch_obs_data, message_id, record);
  }
  // Objects and lists are stored as handles, which are plain numbers; just the mark tells them
  // apart, so it picks the encoder.
  std::string variable_json(rt::Handle variables, const std::string& key) {
    const rt::Value value = runtime.maps().find(variables, key);
    if (runtime.maps().is_map(variables, key)) return json_of(value.handle());
    if (runtime.maps().is_list(variables, key)) return rt::json::encode_list(runtime, value.handle());
    return rt::json::encode_value(value);
  }
  void end(rt::InstanceId run) { runtime.instances().find(run)->destroy(); }
};

TEST_F(ObsV4Fetch, TheFetchPathPicksTheValue) {
  struct Case {
    const char* fetch;
    const char* reply;
    const char* stored;
  };
  // Indexes count from 0, so "scenes[1].name" gives "B". An error reply yields nothing for a path,
  // even with "fps" present, but an empty path still stores the whole reply, error text included.
  const Case cases[] = {
      {"", R"({"message-id":"v0","status":"ok","fps":60})", R"({ "message-id": "v0", "status": "ok", "fps": 60.0 })"},
      {"fps", R"({"message-id":"v0","status":"ok","fps":60})", "60.0"},
      {"stats", R"({"message-id":"v0","status":"ok","stats":{"fps":60,"cpu":[1,2]}})",
       R"({ "fps": 60.0, "cpu": [ 1.0, 2.0 ] })"},
      {"stats.cpu", R"({"message-id":"v0","status":"ok","stats":{"fps":60,"cpu":[1,2]}})", "[ 1.0, 2.0 ]"},
      {"scenes[1]", R"({"message-id":"v0","status":"ok","scenes":[{"name":"A"},{"name":"B"}]})",
       R"({ "name": "B" })"},
      {"scenes[1].name", R"({"message-id":"v0","status":"ok","scenes":[{"name":"A"},{"name":"B"}]})", R"("B")"},
      {"missing.deeper", R"({"message-id":"v0","status":"ok"})", "null"},
      {"scenes[9]", R"({"message-id":"v0","status":"ok","scenes":[1]})", "null"},
      {"fps", R"({"message-id":"v0","status":"error","error":"nope","fps":60})", "null"},
      {"", R"({"message-id":"v0","status":"error","error":"nope"})",
       R"({ "message-id": "v0", "status": "error", "error": "nope" })"},
  };
  for (const Case& c : cases) {
    // A new run for each case starts without "result", so no value from the case before can pass
    // for this one.
    const rt::InstanceId run = start_run("b1", false);
    wait_for("v0", c.fetch, "result", run, "b1");
    const bool taken = reply(c.reply);
    // reply() returns true for an empty path, where the variable takes the whole reply, and false
    // where a path picks a part or finds nothing.
    EXPECT_EQ(taken, std::string(c.fetch).empty()) << c.fetch;
    // The reply is gone by now: what the variable holds is its own.
    EXPECT_EQ(variable_json(variables_of(run), "result"), c.stored) << c.fetch << " " << c.reply;
    // The record goes even when the path found nothing or OBS reported an error.
    EXPECT_EQ(runtime.maps().size(state.fetch_obs_data), 0u);
    end(run);
  }
}

TEST_F(ObsV4Fetch, TheDestinationMayBeAListElementAndReplacesAnObjectThere) {
  const rt::InstanceId run = start_run("b1", false);
  rt::MapStore& maps = runtime.maps();
  const rt::Handle variables = variables_of(run);
  rt::ListStore& lists = runtime.lists();
  const rt::Handle slots = lists.create();
  for (int i = 0; i < 3; ++i) lists.add(slots, 0);
  maps.set_list(variables, "slots", slots);
  const rt::Handle old = rt::json::decode(runtime, R"({"old": true})");
  maps.set_map(variables, "result", old);

  wait_for("v1", "stats", "slots[i]", run, "b1");
  // Set after the wait began, so the index has to be worked out when the reply arrives: i is 2,
  // and the third element is replaced.
  maps.set(variables, "i", 2);
  reply(R"({"message-id":"v1","status":"ok","stats":{"fps":30}})");
  // The index is read as a value box, in the run's variables.
  EXPECT_EQ(rt::json::encode_list(runtime, slots), R"([ 0.0, 0.0, { "fps": 30.0 } ])");

  wait_for("v2", "fps", "result", run, "b1");
  reply(R"({"message-id":"v2","status":"ok","fps":25})");
  EXPECT_EQ(maps.find(variables, "result").real(), 25);
  // The number 25 takes the place of a nested map, which must be destroyed, since nothing else
  // would hold it.
  EXPECT_FALSE(maps.exists(old));
}

TEST_F(ObsV4Fetch, AfterTheRunEndedThePersistentButtonOrAGlobalGetsIt) {
  rt::MapStore& maps = runtime.maps();
  const rt::InstanceId kept = start_run("keeper", true);
  // Taken while the run lives; the map of a persistent button stays after the run has ended.
  const rt::Handle persistent = variables_of(kept);
  wait_for("v0", "fps", "fps_seen", kept, "keeper");
  end(kept);
  reply(R"({"message-id":"v0","status":"ok","fps":50})");
  EXPECT_EQ(maps.find(persistent, "fps_seen").real(), 50);

  const rt::InstanceId plain = start_run("plain", false);
  // The "global." prefix says where the value goes and is not part of the key: it arrives as
  // "last_fps".
  wait_for("v1", "fps", "global.last_fps", plain, "plain");
  wait_for("v2", "stats", "local_only", plain, "plain");
  end(plain);
  reply(R"({"message-id":"v1","status":"ok","fps":40})");
  EXPECT_EQ(maps.find(world.runs.global_variable, "last_fps").real(), 40);
  // Nowhere to go: dropped, the object it took included; only the fetch's
  // own record is gone besides.
  const std::size_t maps_before = maps.count();
  EXPECT_FALSE(reply(R"({"message-id":"v2","status":"ok","stats":{"fps":1}})"));
  EXPECT_EQ(maps.count(), maps_before - 1);
  // A name without the prefix does not fall back to the globals when the run is gone.
  EXPECT_FALSE(maps.has(world.runs.global_variable, "local_only"));
}

TEST_F(ObsV4Fetch, AnAnsweredFetchIsAnsweredOnce) {
  const rt::InstanceId run = start_run("b1", false);
  wait_for("v0", "fps", "result", run, "b1");
  reply(R"({"message-id":"v0","status":"ok","fps":60})");
  // The first answer removed the record, so the same id now finds nothing, just like "v7", which
  // nobody waited for; the 60 stays.
  EXPECT_FALSE(reply(R"({"message-id":"v0","status":"ok","fps":10})"));
  EXPECT_FALSE(reply(R"({"message-id":"v7","status":"ok","fps":10})"));
  EXPECT_EQ(runtime.maps().find(variables_of(run), "result").real(), 60);
}

TEST_F(ObsV4Fetch, ANumberInTheReplyLeadsTheFetchPathNowhereElse) {
  // The user's global variables hold an object; a reply that names its
  // handle as a plain number must neither read nor strip it.
  rt::MapStore& maps = runtime.maps();
  const rt::Handle secret = rt::json::decode(runtime, R"({"token": "abc"})");
  maps.set_map(world.runs.global_variable, "secret", secret);
  const rt::InstanceId run = start_run("b1", false);
  // One path ends at the object and the other passes through it; both must stop at "g", which is a
  // number in the reply and not marked as a map.
  for (const char* fetch : {"g.secret", "g.secret.token"}) {
    wait_for("v0", fetch, "result", run, "b1");
    reply(R"({"message-id":"v0","status":"ok","g":)" + std::to_string(world.runs.global_variable) + "}");
    EXPECT_TRUE(maps.find(variables_of(run), "result").is_undefined()) << fetch;
  }
  // Still marked as a map, so the object was not moved out into "result".
  EXPECT_TRUE(maps.is_map(world.runs.global_variable, "secret"));
  EXPECT_EQ(json_of(secret), R"({ "token": "abc" })");
}

TEST_F(ObsV4Fetch, AFetchPathDoesNotFallBackToPersistentVariables) {
  rt::MapStore& maps = runtime.maps();
  const rt::InstanceId keeper = start_run("keeper", true);
  const rt::Handle persistent = variables_of(keeper);
  maps.set_map(persistent, "inventory", rt::json::decode(runtime, R"({"gold": 5})"));
  const rt::InstanceId run = start_run("b1", false);
  // The path begins with the id of a button whose persistent variables do hold "inventory". The
  // reply has no such key, so any search beyond the reply would find that object.
  wait_for("v0", "keeper.inventory", "result", run, "b1");
  reply(R"({"message-id":"v0","status":"ok"})");
  EXPECT_TRUE(maps.find(variables_of(run), "result").is_undefined());
  // The object must also stay where it is, not be taken out of the other button's variables.
  EXPECT_TRUE(maps.is_map(persistent, "inventory"));
}

}  // namespace obs_test
