// Protocol 5 answers: failures told as alerts, routing by the request id's
// tag, the keep-alive and version answers, and the scene list answer that
// installs a fresh source cache and starts the discovery.
#include "obs_v5_world.h"

namespace obs_test {

namespace keys = integrations::obs::obs_v5_keys;

// Passes protocol 5 answers to the request handler and watches what comes out: alerts, requests
// sent, the alive mark, the status map and the installed cache tables. The status is judged first,
// so a failed answer raises an alert and never reaches the step its tag names. A good one is
// routed by the id inside requestId, where a tag such as "S" is followed by a name. Many tests
// compare map counts before and after, which catches records leaked or freed by mistake.
class ObsV5Answers : public ObsV5World {
 protected:
  // The request id is pasted in without quotes, so it must already be JSON text, such as
  // {"id":"z30"}. The code is a parameter so that two failures can be told apart in their alerts.
  bool fail(const std::string& request_id, int code = 600) {
    return answer(R"({"requestType":"Any","requestStatus":{"result":false,"code":)" + std::to_string(code) +
                  R"(,"comment":"No source was found"},"requestId":)" + request_id + "}");
  }
  bool alive() { return connections.alive(kSocket); }
};

TEST_F(ObsV5Answers, AFailedRequestIsToldOnceAndGoesNoFurther) {
  // Starts from not alive, so that a failed Ping that still marked the connection would be
  // noticed.
  connections.set_alive(kSocket, false);
  fail(id("Ping"));
  EXPECT_FALSE(alive());
  fail(id("SLive"));
  fail(id("z30"));
  fail(id(""));
  ASSERT_EQ(alerts.texts.size(), 4u);
  // The alert carries the whole status map encoded again, which is why the code 600 reads 600.0.
  for (const std::string& text : alerts.texts)
    EXPECT_EQ(text, R"(OBS error: { "result": false, "code": 600.0, "comment": "No source was found" })");
  EXPECT_TRUE(sent_v5().empty());
  EXPECT_EQ(cache(net::slot::kSceneCache), rt::kNoHandle);
}

TEST_F(ObsV5Answers, AnswersThatNobodyWaitsForChangeNothing) {
  connections.set_alive(kSocket, false);
  // Counted before the answers, so a record made for an ignored answer shows up at the end.
  const std::size_t maps_before = maps.count();
  // The commands' own requests, the id lookup that opens a batch, an id
  // that is no text, an unknown tag.
  for (const char* request_id : {R"({"id":"z30"})", R"({"id":""})", R"({"id":12})", R"({"id":"Q"})", R"({})"})
    EXPECT_FALSE(ok(request_id, R"({"sceneItemId": 3})")) << request_id;
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_TRUE(sent_v5().empty());
  EXPECT_FALSE(alive());
  EXPECT_EQ(maps.count(), maps_before);
}

TEST_F(ObsV5Answers, AnAnswerWithoutStatusOrIdIsDroppedSafely) {
  connections.set_alive(kSocket, false);
  const std::size_t maps_before = maps.count();
  // In turn: no status, no id, a status that is a number, an id that is plain text, an id that is
  // a list. The fourth has a failing code yet raises no alert, and the last carries a scene list
  // that must not install tables.
  for (const char* d : {
           R"({"requestId":{"id":"Ping"},"responseData":{}})",
           R"({"requestStatus":{"code":100},"responseData":{}})",
           R"({"requestStatus":100,"requestId":{"id":"Ping"}})",
           R"({"requestStatus":{"code":600},"requestId":"Ping"})",
           R"({"requestStatus":{"code":100},"requestId":["s"],"responseData":{"scenes":[]}})",
       })
    EXPECT_FALSE(answer(d)) << d;
  EXPECT_FALSE(alive());
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_TRUE(sent_v5().empty());
  EXPECT_EQ(cache(net::slot::kSceneCache), rt::kNoHandle);
  EXPECT_EQ(maps.count(), maps_before);
}

TEST_F(ObsV5Answers, TheKeepAliveAnswerMarksTheConnectionAlive) {
  connections.set_alive(kSocket, false);
  ok(id("Ping"), R"({"cpuUsage": 3})");
  EXPECT_TRUE(alive());
  // Late, after the connection ended: nothing to mark.
  connections.scr_close_socket(kSocket, false);
  ok(id("Ping"));
  // The late answer must not bring a record back for the closed socket.
  EXPECT_EQ(connections.record(kSocket), rt::kNoHandle);
}

TEST_F(ObsV5Answers, TheVersionAnswerIsKeptInTheStatus) {
  ok(id("V"), R"({"obsVersion":"29.1.3","obsWebSocketVersion":"5.2.3","rpcVersion":1})");
  EXPECT_EQ(maps.find(status_map(), keys::kStudioVersion), rt::Value("29.1.3"));
  EXPECT_EQ(maps.find(status_map(), keys::kWebsocketVersion), rt::Value("5.2.3"));
}

TEST_F(ObsV5Answers, TheSceneListInstallsTablesAndAsksForEveryScene) {
  // A leftover previous scene is planted to show that the list clears it; a scene change event
  // would instead move the current scene there.
  maps.set(status_map(), keys::kPreviousScene, "Old");
  ok(id("s"), R"({"currentProgramSceneName":"Live","currentPreviewSceneName":null,
                  "scenes":[{"sceneIndex":0,"sceneName":"Live"},{"sceneIndex":1,"sceneName":"Intro"}]})");
  EXPECT_EQ(maps.find(status_map(), keys::kCurrentScene), rt::Value("Live"));
  EXPECT_EQ(maps.find(status_map(), keys::kPreviousScene), rt::Value(""));
  // Every scene's requests first, the special inputs last.
  EXPECT_EQ(sent_v5(), (std::vector<std::string>{"GetSceneItemList SLive", "GetSourceFilterList fLive",
                                                 "GetSceneItemList SIntro", "GetSourceFilterList fIntro",
                                                 "GetSpecialInputs I"}));
  const integrations::obs::ObsV5Cache cache = v5_cache();
  ASSERT_TRUE(cache.present());
  EXPECT_EQ(json_of(cache.scenes), R"({ "Live": { }, "Intro": { } })");
  // The record starts with volume 1.0 and no db key; the volume answer supplies the real values
  // later.
  EXPECT_EQ(source("Intro"), R"({ "filters": [ ], "scene": true, "group": false, "name": "Intro", "volume": 1.0, )"
                             R"("muted": false, "specialsource": false })");
}

TEST_F(ObsV5Answers, ANewSceneListReplacesTheTablesWhole) {
  const std::string two_scenes = R"({"currentProgramSceneName":"A","scenes":[{"sceneName":"A"},{"sceneName":"B"}]})";
  const std::size_t maps_before = maps.count();
  ok(id("s"), two_scenes);
  const integrations::obs::ObsV5Cache first = v5_cache();
  const std::size_t maps_with_tables = maps.count();
  ok(id("s"), two_scenes);
  // The old handles must be dead, not merely replaced in the record. With the same two scenes the
  // map count also has to come out equal, so the nested scene and source records were freed with
  // their tables.
  EXPECT_FALSE(maps.exists(first.scenes));
  EXPECT_FALSE(maps.exists(first.sources));
  EXPECT_EQ(maps.count(), maps_with_tables);

  // No scenes: two empty tables, the special inputs still asked for.
  sent_v5();
  // Reading the sent requests also empties them, so the call just before leaves only what this
  // answer causes.
  ok(id("s"), R"({"currentProgramSceneName":"A","scenes":[]})");
  EXPECT_EQ(sent_v5(), std::vector<std::string>{"GetSpecialInputs I"});
  EXPECT_EQ(json_of(v5_cache().scenes), "{ }");
  EXPECT_EQ(json_of(v5_cache().sources), "{ }");
  // Exactly the two empty tables remain over the count taken before the first list.
  EXPECT_EQ(maps.count(), maps_before + 2);

  // A failed scene list keeps what there is.
  const integrations::obs::ObsV5Cache kept = v5_cache();
  fail(id("s"));
  // The same handle, not just equal content, shows that the tables were not rebuilt.
  EXPECT_EQ(v5_cache().scenes, kept.scenes);
  EXPECT_TRUE(sent_v5().empty());
}

TEST_F(ObsV5Answers, ASceneListForAConnectionGoneLeavesNothingBehind) {
  connections.scr_close_socket(kSocket, false);
  // Taken after the close, since closing itself frees the record and would hide a leak of the new
  // tables.
  const std::size_t maps_before = maps.count();
  ok(id("s"), R"({"currentProgramSceneName":"A","scenes":[{"sceneName":"A"}]})");
  EXPECT_EQ(maps.count(), maps_before);
  EXPECT_TRUE(sent_v5().empty());
}

TEST_F(ObsV5Answers, ASettingsCheckIsShownFromTheReceivedText) {
  const std::string message =
      R"({"op":7,"d":{"requestType":"GetInputSettings","requestId":{"id":"c"},"requestStatus":{"code":100},)"
      R"("responseData":{"inputKind":"color_source_v3","inputSettings":{"on":true}}}})";
  const rt::Handle message_map = decode(message);
  const rt::Handle d = maps.find(message_map, "d").handle();
  // The handler gets both the decoded d map and the full message text; the listing finds
  // inputSettings within the text's nested d and responseData.
  integrations::obs::scr_obsws5_requests(s, d, kSocket, message);
  maps.destroy(message_map);
  ASSERT_EQ(dialog_texts().size(), 1u);
  EXPECT_NE(dialog_texts()[0].find("on  :  Boolean"), std::string::npos) << dialog_texts()[0];
  // Failed: told as an error only.
  fail(id("C"));
  // The count is still the one dialog from before; the failure went to the alerts.
  EXPECT_EQ(dialog_texts().size(), 1u);
}

TEST_F(ObsV5Answers, EveryResultOfABatchIsItsOwnAnswer) {
  // The id lookup and a command's request, both fine, then both failing.
  const char* lookup = R"({"requestType":"GetSceneItemId","requestStatus":{"result":true,"code":100},
                          "requestId":{"id":""},"responseData":{"sceneItemId":4}})";
  const char* command = R"({"requestType":"SetSceneItemEnabled","requestStatus":{"result":true,"code":100},
                           "requestId":{"id":"z30"}})";
  // Each result is handed over as a separate answer, with no state carried from one to the next.
  answer(lookup);
  answer(command);
  EXPECT_TRUE(alerts.texts.empty());
  fail(id(""));
  fail(id("z30"), 207);
  ASSERT_EQ(alerts.texts.size(), 2u);
  // The second failure uses 207 in place of the default 600, proving that each alert reports its
  // own status.
  EXPECT_NE(alerts.texts[1].find("207"), std::string::npos);
}

}  // namespace obs_test
