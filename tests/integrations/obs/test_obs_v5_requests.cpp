// The protocol 5 request frame: envelope, default path, default scene,
// scene-item batches and the request log.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "integrations/obs/obs_v5_requests.h"
#include "obs_v5_request_world.h"
#include "runtime/files/files.h"

namespace obs_v5_request_test {

using ObsV5RequestFrameTest = ObsV5RequestWorld;

// Checks the JSON text built for protocol 5 requests. A row gives a socket, a request type, a
// request id and that type's arguments, paired with the text expected; a type or id left out is
// written as null. Plain requests are op 6, while a scene item given by name yields an op 8 batch
// that looks up its numeric id first. The socket matters when a scene item's scene is left empty,
// because the current scene of that socket's connection then fills in. The remaining tests cover
// the helper that moves struct members and the log file the built text is written to.
TEST_F(ObsV5RequestFrameTest, TypesWithoutDataCarryTheEnvelopeAlone) {
  expect_all({
      {{"", "GetVersion", "V"}, R"({ "op": 6, "d": { "requestType": "GetVersion", "requestId": { "id": "V" } } })"},
      {{"", "GetSceneList", "s"}, R"({ "op": 6, "d": { "requestType": "GetSceneList", "requestId": { "id": "s" } } })"},
      {{kSocket, "StartStream", "z3", "ignored", 5},
       R"({ "op": 6, "d": { "requestType": "StartStream", "requestId": { "id": "z3" } } })"},
      // Letter case counts: this is no known type.
      {{"", "createscene", "z1", "New"},
       R"({ "op": 6, "d": { "requestType": "createscene", "requestId": { "id": "z1" } } })"},
      {{}, R"({ "op": 6, "d": { "requestType": null, "requestId": { "id": null } } })"},
      {{"", 12, "z1"}, R"({ "op": 6, "d": { "requestType": 12.0, "requestId": { "id": "z1" } } })"},
  });
}

// An empty name is sent as "" even on kSocket, which has a current scene: the fallback to that
// scene serves scene-item requests and must not reach the name of a new scene. A name left out
// becomes null, so it stays distinct from an empty one.
TEST_F(ObsV5RequestFrameTest, CreateSceneNamesTheSceneAsGiven) {
  expect_all({
      {{"", "CreateScene", "z1", "New"},
       R"({ "op": 6, "d": { "requestType": "CreateScene", "requestId": { "id": "z1" }, "requestData": { "sceneName": "New" } } })"},
      {{kSocket, "CreateScene", "z1", ""},
       R"({ "op": 6, "d": { "requestType": "CreateScene", "requestId": { "id": "z1" }, "requestData": { "sceneName": "" } } })"},
      {{"", "CreateScene", "z1"},
       R"({ "op": 6, "d": { "requestType": "CreateScene", "requestId": { "id": "z1" }, "requestData": { "sceneName": null } } })"},
  });
}

// Order matters in the batch: GetSceneItemId stores its sceneItemId as scitID, and the second
// request reads scitID back into its own sceneItemId, so both must use the same variable name. The
// caller's id, such as z38, sits on the second request alone; the lookup has an empty one. "scale"
// turns into SetSceneItemTransform with 2 and 0.5 as scaleX and scaleY. An item given by id needs
// no lookup, so "# 15" puts 15.0 straight into the data. When the text counts as a name, the
// lookup searches for all of it, hash sign included.
TEST_F(ObsV5RequestFrameTest, SceneItemRequestsBecomeABatchThatLooksTheIdUp) {
  expect_all({
      {{kSocket, "scale", "z38", "S", "C", 2, 0.5},
       R"({ "op": 8, "d": { "requests": [ { "requestType": "GetSceneItemId", "requestData": { "sceneName": "S", "sourceName": "C" }, "outputVariables": { "scitID": "sceneItemId" }, "requestId": { "id": "" } }, )"
       R"({ "requestType": "SetSceneItemTransform", "requestId": { "id": "z38" }, "requestData": { "sceneName": "S", "sceneItemTransform": { "scaleX": 2.0, "scaleY": 0.5 } }, "inputVariables": { "sceneItemId": "scitID" } } ], "requestId": "" } })"},
      // A hash sign and a space: the id itself, one plain request.
      {{kSocket, "SetSceneItemEnabled", "z30", "S", "# 15", 1},
       R"({ "op": 6, "d": { "requestType": "SetSceneItemEnabled", "requestId": { "id": "z30" }, "requestData": { "sceneName": "S", "sceneItemEnabled": true, "sceneItemId": 15.0 } } })"},
      // Only six characters hold the id.
      {{kSocket, "SetSceneItemEnabled", "z30", "S", "# 12345678", 0},
       R"({ "op": 6, "d": { "requestType": "SetSceneItemEnabled", "requestId": { "id": "z30" }, "requestData": { "sceneName": "S", "sceneItemEnabled": false, "sceneItemId": 123456.0 } } })"},
      // No space after the hash sign, a hash sign alone, or no number: a name.
      {{kSocket, "RemoveSceneItem", "z1", "S", "#15"},
       R"({ "op": 8, "d": { "requests": [ { "requestType": "GetSceneItemId", "requestData": { "sceneName": "S", "sourceName": "#15" }, "outputVariables": { "scitID": "sceneItemId" }, "requestId": { "id": "" } }, )"
       R"({ "requestType": "RemoveSceneItem", "requestId": { "id": "z1" }, "requestData": { "sceneName": "S", "sourceName": "#15" }, "inputVariables": { "sceneItemId": "scitID" } } ], "requestId": "" } })"},
      {{kSocket, "RemoveSceneItem", "z1", "S", "#"},
       R"({ "op": 8, "d": { "requests": [ { "requestType": "GetSceneItemId", "requestData": { "sceneName": "S", "sourceName": "#" }, "outputVariables": { "scitID": "sceneItemId" }, "requestId": { "id": "" } }, )"
       R"({ "requestType": "RemoveSceneItem", "requestId": { "id": "z1" }, "requestData": { "sceneName": "S", "sourceName": "#" }, "inputVariables": { "sceneItemId": "scitID" } } ], "requestId": "" } })"},
      {{kSocket, "RemoveSceneItem", "z1", "S", "# cam"},
       R"({ "op": 8, "d": { "requests": [ { "requestType": "GetSceneItemId", "requestData": { "sceneName": "S", "sourceName": "# cam" }, "outputVariables": { "scitID": "sceneItemId" }, "requestId": { "id": "" } }, )"
       R"({ "requestType": "RemoveSceneItem", "requestId": { "id": "z1" }, "requestData": { "sceneName": "S", "sourceName": "# cam" }, "inputVariables": { "sceneItemId": "scitID" } } ], "requestId": "" } })"},
  });
}

// The current scene has to fill both halves of the batch, or the id would be looked up in one
// scene and used in another. It also fills a plain request whose item is given by id. With socket
// 8 the name simply stays "". Blend mode 3 is sent as the text OBS_BLEND_SCREEN, and "centerpoint"
// becomes a SetSceneItemTransform that holds only an alignment.
TEST_F(ObsV5RequestFrameTest, AnEmptySceneIsTheConnectionsCurrentSceneInRequestAndLookup) {
  expect_all({
      {{kSocket, "SetSceneItemBlendMode", "z1", "", "C", 3},
       R"({ "op": 8, "d": { "requests": [ { "requestType": "GetSceneItemId", "requestData": { "sceneName": "Live", "sourceName": "C" }, "outputVariables": { "scitID": "sceneItemId" }, "requestId": { "id": "" } }, )"
       R"({ "requestType": "SetSceneItemBlendMode", "requestId": { "id": "z1" }, "requestData": { "sceneName": "Live", "sceneItemBlendMode": "OBS_BLEND_SCREEN" }, "inputVariables": { "sceneItemId": "scitID" } } ], "requestId": "" } })"},
      {{kSocket, "centerpoint", "z1", "", "# 4", 5},
       R"({ "op": 6, "d": { "requestType": "SetSceneItemTransform", "requestId": { "id": "z1" }, "requestData": { "sceneName": "Live", "sceneItemTransform": { "alignment": 5.0 }, "sceneItemId": 4.0 } } })"},
      // A socket with no connection has no current scene.
      {{8, "centerpoint", "z1", "", "# 4", 5},
       R"({ "op": 6, "d": { "requestType": "SetSceneItemTransform", "requestId": { "id": "z1" }, "requestData": { "sceneName": "", "sceneItemTransform": { "alignment": 5.0 }, "sceneItemId": 4.0 } } })"},
      // A number names a scene by its text, which is not empty.
      {{kSocket, "centerpoint", "z1", 0, "# 4", 5},
       R"({ "op": 6, "d": { "requestType": "SetSceneItemTransform", "requestId": { "id": "z1" }, "requestData": { "sceneName": 0.0, "sceneItemTransform": { "alignment": 5.0 }, "sceneItemId": 4.0 } } })"},
  });
  // The scene is read at each request.
  set_current_scene("Other");
  // A scene name kept from the rows above would still give "Live" here. The value 0 is written as
  // alignment 0.0 and not dropped as if it were missing.
  expect_all({
      {{kSocket, "centerpoint", "z1", "", "# 4", 0},
       R"({ "op": 6, "d": { "requestType": "SetSceneItemTransform", "requestId": { "id": "z1" }, "requestData": { "sceneName": "Other", "sceneItemTransform": { "alignment": 0.0 }, "sceneItemId": 4.0 } } })"},
  });
}

// Both values are const, yet the call changes what they hold: const covers the Value, not the
// struct its struct_ref leads to. Members are moved and not copied, so "a" and "b" vanish from the
// source. They land behind "kept" in their old order, and that order shows in the encoded text.
TEST_F(ObsV5RequestFrameTest, StructExceptionCopyMovesAllButTheExcludedMember) {
  const Value from = integrations::obs::obs_v5_struct({{"a", 1}, {"requests", 2}, {"b", "x"}});
  const Value to = integrations::obs::obs_v5_struct({{"kept", true}});
  integrations::obs::struct_exception_copy(*from.struct_ref(), *to.struct_ref(), "requests");
  EXPECT_EQ(rt::json::encode_value(from), R"({ "requests": 2.0 })");
  EXPECT_EQ(rt::json::encode_value(to), R"({ "kept": true, "a": 1.0, "b": "x" })");
  // Excluding a name the struct lacks excludes nothing, so the "requests" left behind by the first
  // call now moves too and the source ends up empty.
  integrations::obs::struct_exception_copy(*from.struct_ref(), *to.struct_ref(), "absent");
  EXPECT_EQ(rt::json::encode_value(from), "{ }");
  EXPECT_EQ(rt::json::encode_value(to), R"({ "kept": true, "a": 1.0, "b": "x", "requests": 2.0 })");
}

TEST_F(ObsV5RequestFrameTest, TheRequestLogGetsOneEntryPerRequestWhileItIsOn) {
  // mkdtemp writes the unique name over the six X characters in place, so the pattern must be a
  // writable string. The slash is added because file names are joined to the directory by plain
  // concatenation below.
  std::string pattern = (std::filesystem::temp_directory_path() / "druvo-obs5-log-XXXXXX").string();
  const std::string home = std::string(::mkdtemp(pattern.data())) + "/";
  runtime_.files().set_program_directory(home);
  // This number becomes the part of the log stamp before the point.
  runtime_.maps().set(world_.global_variable, "since_2020", 1000);

  // Built with the log still off: it shows that no file appears, and gives the text to compare the
  // logged build with.
  const std::string unlogged = build({"", "GetVersion", "V"});
  EXPECT_FALSE(std::filesystem::exists(home + "record_obs.txt"));

  world_.settings.record_obs = true;
  // Only the fraction of this step reaches the stamp: 2250 ms gives ".250". The two whole seconds
  // do not show, because the part before the point is since_2020, which stays 1000.
  clock_->advance_ms(2250);
  const std::string first = build({"", "GetVersion", "V"});
  // This one becomes a batch of two requests, yet the log takes it as a single entry.
  const std::string second = build({kSocket, "scale", "z38", "", "Cam", 2, 1});
  // Logging must not alter the message itself.
  EXPECT_EQ(first, unlogged);
  // Binary mode keeps each "\r\n" as it was written; text mode may translate line ends on some
  // platforms.
  std::ifstream file(home + "record_obs.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string stamp = "<----1000.250---->\r\n";
  // The clock stands still between the two builds, so both entries carry the same stamp. The
  // second entry follows the first, so the file is appended to and not started anew.
  EXPECT_EQ(text.str(), stamp + "Send Message:" + first + "\r\n" + stamp + "Send Message:" + second + "\r\n");
  // The checks above are EXPECT, which lets the test run on, so the directory is removed even
  // after a mismatch.
  std::filesystem::remove_all(home);
}

}  // namespace obs_v5_request_test
