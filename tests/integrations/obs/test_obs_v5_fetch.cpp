// Send OBS Request on protocol 5: the typed message gets its fetch id, the
// answer (failed ones too) lands in the asking run's variable, and fetches
// of a connection that ended expire.
#include "engine/runs/obj_active_button.h"
#include "integrations/obs/obs_fetch.h"
#include "obs_v5_world.h"

namespace obs_test {

namespace obs5 = integrations::obs;

// Follows a fetch from the typed message to the variable that receives its answer. send() passes
// the text to obs_send_fetch, which puts an id into the message and files a record under that id
// in state.fetch_obs_data; answer() then hands in OBS's reply, which uses up the record and writes
// into the variables of the run that asked. The ids are numbered by state.obs_fetch_count, so a
// test whose reply names "w0" needs that counter at 0 when it sends. The run has to be alive when
// its variables are read.
class ObsV5Fetch : public ObsV5World {
 protected:
  rt::InstanceId start_run(const std::string& button_id) {
    world.add_button(button_id, R"({"persistent": false})");
    return triggers.scr_trigger_button(button_id, rt::kNoHandle, -1, false, rt::Side::Streamer);
  }
  rt::Handle variables_of(rt::InstanceId run) {
    return runtime.instances().find<engine::ObjActiveButton>(run)->state.local_variable;
  }
  // Every fetch is sent for button "b1" and variable "result", whichever button started the run.
  // The run's id travels as a double, which is why the record's JSON shows it with ".0".
  void send(const std::string& text, const std::string& fetch, rt::InstanceId run, const char* connection = "Main") {
    obs5::obs_send_fetch(s, {connection, text, fetch, "result", static_cast<double>(run), "b1"});
  }
  // Maps and lists sit in a variable as handle numbers, so the kind marked for "result" decides
  // how it is printed; without these checks a stored map would show as a bare number. A variable
  // that was never written reads as "null".
  std::string result(rt::InstanceId run) {
    const rt::Handle variables = variables_of(run);
    const rt::Value value = maps.find(variables, "result");
    if (maps.is_map(variables, "result")) return json_of(value.handle());
    if (maps.is_list(variables, "result")) return rt::json::encode_list(runtime, value.handle());
    return rt::json::encode_value(value);
  }
};

TEST_F(ObsV5Fetch, TheTypedMessageGetsTheNextFetchIdInItsData) {
  const rt::InstanceId run = start_run("b1");
  // The id goes in as text directly after the opening brace of "d" and the rest is not encoded
  // again: the second message keeps its odd spacing and its "op" at the end. The third message
  // still uses up number 2, so the counter ends at 3 although "w2" has no record.
  send(R"({"op":6,"d":{"requestType":"GetStats"}})", "", run);
  send(R"({"d" : {"requestType":"GetVersion"},"op":6})", "", run);
  // No "d": no place for the id; the message goes out as typed, unrecorded.
  send(R"({"op":6,"requestType":"GetStats"})", "", run);
  ASSERT_EQ(connections.sent().size(), 3u);
  EXPECT_EQ(connections.sent()[0].bytes, R"({"op":6,"d":{"requestId":{"id":"w0"},"requestType":"GetStats"}})");
  EXPECT_EQ(connections.sent()[1].bytes, R"({"d" : {"requestId":{"id":"w1"},"requestType":"GetVersion"},"op":6})");
  EXPECT_EQ(connections.sent()[2].bytes, R"({"op":6,"requestType":"GetStats"})");
  EXPECT_FALSE(maps.has(state.fetch_obs_data, "w2"));
  EXPECT_EQ(state.obs_fetch_count, 3);
  const rt::Handle record = maps.find(state.fetch_obs_data, "w1").handle();
  EXPECT_EQ(json_of(record), R"({ "button_id": "b1", "id": )" + std::to_string(run) +
                                 R"(.0, "fetch": "", "variable": "result", "socket": 7.0 })");
}

TEST_F(ObsV5Fetch, OnProtocolFourTheFirstBraceTakesAMessageId) {
  // The kind of the connection picks the form of the id. Socket 8 is a protocol 4 record, so the
  // number 12 becomes "message-id":"v12" in the outermost object, where protocol 5 would write a
  // requestId map with a "w" id inside "d".
  connections.add_record(8, net::ConnectionKind::Obs4);
  maps.set(state.obs_connection_list, "Four", 8);
  state.obs_fetch_count = 12;
  send(R"({"request-type":"GetStats"})", "stats", start_run("b1"), "Four");
  ASSERT_EQ(connections.sent().size(), 1u);
  EXPECT_EQ(connections.sent()[0].bytes, R"({"message-id":"v12","request-type":"GetStats"})");
  EXPECT_TRUE(maps.is_map(state.fetch_obs_data, "v12"));
  EXPECT_EQ(state.obs_fetch_count, 13);
}

TEST_F(ObsV5Fetch, AConnectionWithoutASocketSendsNothing) {
  // Two ways to have no socket: a name that is not in the connection list, and a listed connection
  // whose socket was closed. Both stop before a number is taken, so the counter stays 0, unlike a
  // message without "d", which goes out and uses one up.
  send(R"({"op":6,"d":{}})", "", start_run("b1"), "Elsewhere");
  connections.scr_close_socket(kSocket, false);
  send(R"({"op":6,"d":{}})", "", start_run("b2"));
  EXPECT_TRUE(connections.sent().empty());
  EXPECT_EQ(maps.size(state.fetch_obs_data), 0u);
  EXPECT_EQ(state.obs_fetch_count, 0);
}

TEST_F(ObsV5Fetch, TheAnswerOrThePartNamedGoesToTheRun) {
  struct Case {
    const char* fetch;
    const char* status;
    const char* stored;
    bool kept;  // the answer map itself went into the variable
  };
  const char* kOk = R"({"result":true,"code":100})";
  const char* kFailed = R"({"result":false,"code":604,"comment":"nope"})";
  // A path walks members by dot and list elements by index, so "responseData.inputs[0].inputName"
  // ends at "Mic". An empty path means the whole answer. With a failed status a path gives null
  // even though responseData holds the list, while an empty path still stores everything so the
  // run can read the code and comment; answer() reports false for that one, so the caller still
  // owns its map.
  const Case cases[] = {
      {"responseData.inputs", kOk, R"([ { "inputName": "Mic" } ])", false},
      {"responseData.inputs[0].inputName", kOk, R"("Mic")", false},
      {"requestStatus.code", kOk, "100.0", false},
      {"", kOk,
       R"({ "requestType": "GetInputList", "requestStatus": { "result": true, "code": 100.0 }, )"
       R"("requestId": { "id": "w0" }, "responseData": { "inputs": [ { "inputName": "Mic" } ] } })",
       true},
      {"responseData.inputs", kFailed, "null", false},
      {"", kFailed,
       R"({ "requestType": "GetInputList", "requestStatus": { "result": false, "code": 604.0, "comment": "nope" }, )"
       R"("requestId": { "id": "w0" }, "responseData": { "inputs": [ { "inputName": "Mic" } ] } })",
       false},
  };
  for (const Case& c : cases) {
    // Each case sends its own message, and the reply below always names "w0", so the numbering has
    // to restart here or the second case would wait under "w1".
    state.obs_fetch_count = 0;
    const rt::InstanceId run = start_run("b1");
    send(R"({"op":6,"d":{"requestType":"GetInputList"}})", c.fetch, run);
    const bool kept = answer(std::string(R"({"requestType":"GetInputList","requestStatus":)") + c.status +
                             R"(,"requestId":{"id":"w0"},"responseData":{"inputs":[{"inputName":"Mic"}]}})");
    EXPECT_EQ(kept, c.kept) << c.fetch << " " << c.status;
    EXPECT_EQ(result(run), c.stored) << c.fetch << " " << c.status;
    EXPECT_EQ(maps.size(state.fetch_obs_data), 0u);
    runtime.instances().find(run)->destroy();
  }
  // Each failure was told as well.
  EXPECT_EQ(alerts.texts.size(), 2u);
}

// An element target follows a number only into one of the user's lists:
// a counter that reaches a program list's number writes nothing there.
TEST_F(ObsV5Fetch, AnElementTargetWritesOnlyIntoTheUsersLists) {
  for (const rt::Owner owner : {rt::Owner::User, rt::Owner::Program}) {
    state.obs_fetch_count = 0;
    const rt::Handle list = runtime.lists().create(owner);
    runtime.lists().add(list, rt::Value("before"));
    const rt::InstanceId run = start_run("b1");
    // The list is stored as a plain number with no list mark, which is just what a counter that
    // happens to equal a list's handle looks like. Only the owner differs between the two passes:
    // the user's list gets 100 in element 0, the program's list keeps "before".
    maps.set(variables_of(run), "arr", static_cast<double>(list));
    obs5::obs_send_fetch(s, {"Main", R"({"op":6,"d":{"requestType":"GetStats"}})", "requestStatus.code", "arr[0]",
                             static_cast<double>(run), "b1"});
    answer(R"({"requestType":"GetStats","requestStatus":{"result":true,"code":100},"requestId":{"id":"w0"}})");
    const rt::Value stored = runtime.lists().get(list, 0);
    if (owner == rt::Owner::User)
      EXPECT_EQ(stored.to_text(), "100");
    else
      EXPECT_EQ(stored.to_text(), "before");
    runtime.instances().find(run)->destroy();
    runtime.lists().destroy(list);
  }
}

TEST_F(ObsV5Fetch, AnAnswerWithNowhereToGoStaysWithItsCaller) {
  const rt::InstanceId run = start_run("b1");
  send(R"({"op":6,"d":{"requestType":"GetStats"}})", "", run);
  runtime.instances().find(run)->destroy();
  // Counted after the run is gone, so what the run itself held does not enter the difference. The
  // one map missing afterwards is the record "w0".
  const std::size_t maps_before = maps.count();
  // Not kept: the caller frees it, and only the fetch's record is gone.
  EXPECT_FALSE(answer(R"({"requestStatus":{"code":100},"requestId":{"id":"w0"},"responseData":{}})"));
  EXPECT_EQ(maps.count(), maps_before - 1);
  EXPECT_EQ(maps.size(state.fetch_obs_data), 0u);
}

TEST_F(ObsV5Fetch, FetchesExpireWithTheirConnection) {
  // The expiry has to be set up before the socket closes, since it acts on the close. It goes by
  // the "socket" member of each record: "w0" was sent on kSocket and goes, "w9" names socket 9 and
  // stays.
  obs5::obs_expire_fetches_on_close(s);
  const rt::InstanceId run = start_run("b1");
  send(R"({"op":6,"d":{"requestType":"GetStats"}})", "responseData", run);
  // One of another connection stays.
  const rt::Handle other = maps.create();
  maps.set(other, "socket", 9);
  maps.set_map(state.fetch_obs_data, "w9", other);
  const std::size_t maps_before = maps.count();
  connections.scr_close_socket(kSocket, false);
  EXPECT_FALSE(maps.has(state.fetch_obs_data, "w0"));
  EXPECT_TRUE(maps.has(state.fetch_obs_data, "w9"));
  EXPECT_EQ(maps.count(), maps_before - 1);
  // A late answer with that id finds nothing.
  answer(R"({"requestStatus":{"code":100},"requestId":{"id":"w0"},"responseData":{"fps":60}})");
  EXPECT_EQ(result(run), "null");
}

}  // namespace obs_test
