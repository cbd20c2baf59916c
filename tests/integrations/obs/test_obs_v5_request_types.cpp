// What each protocol 5 request type puts into its request data.
#include "obs_v5_request_world.h"

namespace obs_v5_request_test {

using ObsV5RequestTypeTest = ObsV5RequestWorld;

// The scene-item request inside its batch, for a scene and source name.
std::string batch(const std::string& scene, const std::string& source, const std::string& request) {
  // Item requests need the item's number, but the caller knows only names. The batch therefore
  // asks GetSceneItemId first, stores the answer in the batch variable "scitID", and the second
  // request takes its sceneItemId from there through inputVariables. The order of the two matters
  // for that reason. The names are inserted as they are, and the result is compared as text, so
  // spacing and member order have to match the encoder's.
  return R"({ "op": 8, "d": { "requests": [ { "requestType": "GetSceneItemId", "requestData": { "sceneName": ")" +
         scene + R"(", "sourceName": ")" + source +
         R"(" }, "outputVariables": { "scitID": "sceneItemId" }, "requestId": { "id": "" } }, )" + request +
         R"( ], "requestId": "" } })";
}

// A message with one request. The data must already be encoded JSON in the encoder's spacing, for
// example "{ }" for an empty object. Since requestData is always written here, the cases that
// expect none spell out the whole message instead.
std::string single(const std::string& type, const std::string& id, const std::string& data) {
  return R"({ "op": 6, "d": { "requestType": ")" + type + R"(", "requestId": { "id": ")" + id +
         R"(" }, "requestData": )" + data + " } }";
}

TEST_F(ObsV5RequestTypeTest, ScenesAndSceneItems) {
  // The inner request has no sceneItemId among its data; inputVariables brings it in from the
  // lookup. Only the mode's name differs from case to case.
  const auto blend = [](const char* mode) {
    return batch(
        "S", "C",
        std::string(
            R"({ "requestType": "SetSceneItemBlendMode", "requestId": { "id": "z1" }, "requestData": { "sceneName": "S", "sceneItemBlendMode": ")") +
            mode + R"(" }, "inputVariables": { "sceneItemId": "scitID" } })");
  };
  // The blend mode comes as a number and goes out as a name: 3 or the text "3" gives SCREEN, 6
  // gives DARKEN, and 1.000001 is close enough to 1 for ADDITIVE. Whatever matches no mode falls
  // back to NORMAL: 7, "3.5", a word or no value. DuplicateSceneItem with an empty scene uses the
  // current one, "Live", in the lookup and in the request, while its empty destination stays
  // empty.
  expect_all({
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", 3}, blend("OBS_BLEND_SCREEN")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", "3"}, blend("OBS_BLEND_SCREEN")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", 1.000001}, blend("OBS_BLEND_ADDITIVE")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", 6}, blend("OBS_BLEND_DARKEN")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", 0}, blend("OBS_BLEND_NORMAL")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", 7}, blend("OBS_BLEND_NORMAL")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", "3.5"}, blend("OBS_BLEND_NORMAL")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C", "screen"}, blend("OBS_BLEND_NORMAL")},
      {{kSocket, "SetSceneItemBlendMode", "z1", "S", "C"}, blend("OBS_BLEND_NORMAL")},
      {{kSocket, "DuplicateSceneItem", "z2", "", "C", ""},
       batch(
           "Live", "C",
           R"({ "requestType": "DuplicateSceneItem", "requestId": { "id": "z2" }, "requestData": { "sceneName": "Live", "destinationSceneName": "" }, "inputVariables": { "sceneItemId": "scitID" } })")},
      // These name a scene only and never take the current one.
      {{kSocket, "GetSceneItemList", "SMain", "Main"},
       single("GetSceneItemList", "SMain", R"({ "sceneName": "Main" })")},
      {{kSocket, "GetGroupSceneItemList", "G", ""}, single("GetGroupSceneItemList", "G", R"({ "sceneName": "" })")},
      {{kSocket, "SetCurrentProgramScene", "z1", ""}, single("SetCurrentProgramScene", "z1", R"({ "sceneName": "" })")},
  });
}

TEST_F(ObsV5RequestTypeTest, ItemQueriesCarryTheItemInTheirRequestId) {
  // The answers to these two queries do not say which item they are about, so the request id
  // carries scene, item number and source name along, and OBS sends it back. A name that was not
  // passed becomes null, and an empty scene stays empty instead of turning into the current one.
  // They already have the item's number and go out as single requests without a lookup.
  // GetSourceFilter does not use the extra argument.
  expect_all({
      {{"", "GetSceneItemTransform", "t", "Main", 7, "Cam"},
       R"({ "op": 6, "d": { "requestType": "GetSceneItemTransform", "requestId": { "id": "t", "scene": "Main", "sourceid": 7.0, "source": "Cam" }, "requestData": { "sceneName": "Main", "sceneItemId": 7.0 } } })"},
      {{"", "GetSceneItemEnabled", "e", "", 7},
       R"({ "op": 6, "d": { "requestType": "GetSceneItemEnabled", "requestId": { "id": "e", "scene": "", "sourceid": 7.0, "source": null }, "requestData": { "sceneName": "", "sceneItemId": 7.0 } } })"},
      {{"", "GetSourceFilter", "C", "S", "F", "ignored"},
       single("GetSourceFilter", "C", R"({ "sourceName": "S", "filterName": "F" })")},
  });
}

TEST_F(ObsV5RequestTypeTest, TransformsSendOnlyWhatTheyChange) {
  // The members are set between "{ " and " }", so this helper cannot write an empty transform: it
  // would come out with two spaces where the encoder writes one. The case without an angle is
  // written out in full for that reason.
  const auto transform = [](const std::string& id, const std::string& members) {
    return batch("Main", "Cam",
                 R"({ "requestType": "SetSceneItemTransform", "requestId": { "id": ")" + id +
                     R"(" }, "requestData": { "sceneName": "Main", "sceneItemTransform": { )" + members +
                     R"( } }, "inputVariables": { "sceneItemId": "scitID" } })");
  };
  // Angles are reduced to less than one turn and keep their sign: 450 gives 90, 720 gives 0, -450
  // gives -90, while 359.5 and -30 stay as they are. A text is read up to where its number ends,
  // so "90deg" gives 90, and "left" holds no number and sends no rotation. Positions are not
  // converted, so the text "20" goes out as a text. A missing second scale value is sent as null,
  // and cropping takes its sides in the order left, top, right, bottom.
  expect_all({
      {{kSocket, "SetSceneItemTransform", "z23", "Main", "Cam", 100, "20"},
       transform("z23", R"("positionX": 100.0, "positionY": "20")")},
      {{kSocket, "cropping", "z145", "Main", "Cam", 1, 2, 3, 4},
       transform("z145", R"("cropLeft": 1.0, "cropTop": 2.0, "cropRight": 3.0, "cropBottom": 4.0)")},
      {{kSocket, "scale", "z38", "Main", "Cam", 2}, transform("z38", R"("scaleX": 2.0, "scaleY": null)")},
      {{kSocket, "rotation", "z41", "Main", "Cam", 450}, transform("z41", R"("rotation": 90.0)")},
      {{kSocket, "rotation", "z41", "Main", "Cam", 720}, transform("z41", R"("rotation": 0.0)")},
      {{kSocket, "rotation", "z41", "Main", "Cam", 359.5}, transform("z41", R"("rotation": 359.5)")},
      {{kSocket, "rotation", "z41", "Main", "Cam", -30}, transform("z41", R"("rotation": -30.0)")},
      {{kSocket, "rotation", "z41", "Main", "Cam", -450}, transform("z41", R"("rotation": -90.0)")},
      {{kSocket, "rotation", "z41", "Main", "Cam", "90deg"}, transform("z41", R"("rotation": 90.0)")},
      // No angle to send: the item keeps its own.
      {{kSocket, "rotation", "z41", "Main", "Cam", "left"},
       batch(
           "Main", "Cam",
           R"({ "requestType": "SetSceneItemTransform", "requestId": { "id": "z41" }, "requestData": { "sceneName": "Main", "sceneItemTransform": { } }, "inputVariables": { "sceneItemId": "scitID" } })")},
      {{kSocket, "centerpoint", "z1", "Main", "Cam", 7}, transform("z1", R"("alignment": 7.0)")},
  });
}

TEST_F(ObsV5RequestTypeTest, MarkedPositionsScalesAndCropsStayOut) {
  // Unlike the helper of the test above, this one handles an empty member list, because here it
  // can happen that every value is left out. The request is sent even then, with an empty
  // transform.
  const auto transform = [](const std::string& id, const std::string& members) {
    return batch("Main", "Cam",
                 R"({ "requestType": "SetSceneItemTransform", "requestId": { "id": ")" + id +
                     R"(" }, "requestData": { "sceneName": "Main", "sceneItemTransform": )" +
                     (members.empty() ? "{ }" : "{ " + members + " }") +
                     R"( }, "inputVariables": { "sceneItemId": "scitID" } })");
  };
  // The mark is any value from 100000 up, and each axis or side is judged by itself: 111111 and
  // 100000 drop out, 99999.5 and -4 stay. In the third cropping value the text "100000px" counts
  // as 100000 and is dropped. The text "99999.9" counts as 99999, below the limit, and is then
  // sent unchanged as a text. Someone who moves this limit also changes which real positions can
  // be sent.
  expect_all({
      // The motions mark an axis or side whose start was left empty.
      {{kSocket, "SetSceneItemTransform", "z23", "Main", "Cam", 111111, 20}, transform("z23", R"("positionY": 20.0)")},
      {{kSocket, "SetSceneItemTransform", "z67", "Main", "Cam", -4, 100000}, transform("z67", R"("positionX": -4.0)")},
      {{kSocket, "scale", "z38", "Main", "Cam", 111111, 111111}, transform("z38", "")},
      {{kSocket, "cropping", "z145", "Main", "Cam", 100000, 5, "100000px", 99999.5},
       transform("z145", R"("cropTop": 5.0, "cropBottom": 99999.5)")},
      {{kSocket, "cropping", "z145", "Main", "Cam", 100000, 100000, 100000, 100000}, transform("z145", "")},
      // A text counts by its whole number.
      {{kSocket, "scale", "z38", "Main", "Cam", "99999.9", 1}, transform("z38", R"("scaleX": "99999.9", "scaleY": 1.0)")},
  });
}

TEST_F(ObsV5RequestTypeTest, VisibilityIsABoolean) {
  // The value is set in without quotes, so the expected text has a JSON true or false and not 1.0
  // or a string.
  const auto visible = [](const char* value) {
    return batch(
        "Main", "Cam",
        std::string(
            R"({ "requestType": "SetSceneItemEnabled", "requestId": { "id": "z30" }, "requestData": { "sceneName": "Main", "sceneItemEnabled": )") +
            value + R"( }, "inputVariables": { "sceneItemId": "scitID" } })");
  };
  // A number is true only above one half: 0.5 is false and 0.6 is true. Texts go the same way when
  // they hold a number, "1" being true and "0.2" false, and the words count in any case, as "TRUE"
  // shows. Other words and a missing value hide the item.
  const std::vector<std::pair<Value, const char*>> cases{
      {1, "true"},        {0, "false"},  {0.5, "false"},   {0.6, "true"},      {true, "true"}, {"TRUE", "true"},
      {"false", "false"}, {"1", "true"}, {"0.2", "false"}, {"maybe", "false"}, {U, "false"},
  };
  for (const auto& [value, sent] : cases)
    EXPECT_EQ(build({kSocket, "SetSceneItemEnabled", "z30", "Main", "Cam", value}), visible(sent)) << value.to_text();
}

// Settings for a new input arrive as JSON text and are decoded: "{}" gives an empty object, and a
// true inside comes out as 1.0, unlike in SetInputSettings, which keeps it. Text that is no JSON,
// or an array, just leaves inputSettings out, and the input is still created. The monitor type is
// matched with its case, so "none" and "monitorOnly" work, while "MonitorOnly" or no value gives
// MONITOR_AND_OUTPUT.
TEST_F(ObsV5RequestTypeTest, InputsAndMedia) {
  // All media types become one request, TriggerMediaInputAction, and differ only in the end of the
  // action's name. MediaPlayPause sends PLAY without a further argument and PAUSE when it is 1.
  const auto media = [](const char* action) {
    return single(
        "TriggerMediaInputAction", "z1",
        std::string(R"({ "inputName": "Clip", "mediaAction": "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_)") + action + R"(" })");
  };
  // The argument after the level chooses the unit: 1, true or "true" means decibels, 0 or nothing
  // a multiplier. Each has its own limits. Decibels stay within -100 and 26, so 30 becomes 26 and
  // -150 becomes -100; the multiplier stays within 0 and 20, so 25 becomes 20 and -1 becomes 0. A
  // level given as text is turned into a number first, "0.25" into 0.25.
  expect_all({
      {{"", "SetInputVolume", "z39", "Mic", 30, 1},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeDb": 26.0 })")},
      {{"", "SetInputVolume", "z39", "Mic", -150, "true"},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeDb": -100.0 })")},
      {{"", "SetInputVolume", "z39", "Mic", -6, true},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeDb": -6.0 })")},
      {{"", "SetInputVolume", "z39", "Mic", 25, 0},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeMul": 20.0 })")},
      {{"", "SetInputVolume", "z39", "Mic", -1},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeMul": 0.0 })")},
      {{"", "SetInputVolume", "z39", "Mic", 0.5},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeMul": 0.5 })")},
      {{"", "SetInputVolume", "z39", "Mic", "0.25"},
       single("SetInputVolume", "z39", R"({ "inputName": "Mic", "inputVolumeMul": 0.25 })")},
      // No level to send: OBS refuses the request and the user is told.
      {{"", "SetInputVolume", "z39", "Mic"}, single("SetInputVolume", "z39", R"({ "inputName": "Mic" })")},
      {{"", "SetInputMute", "z1", "Mic", 1},
       single("SetInputMute", "z1", R"({ "inputName": "Mic", "inputMuted": true })")},
      {{"", "SetInputMute", "z1", "Mic"},
       single("SetInputMute", "z1", R"({ "inputName": "Mic", "inputMuted": false })")},
      {{"", "GetInputVolume", "vMic", "Mic"}, single("GetInputVolume", "vMic", R"({ "inputName": "Mic" })")},
      {{"", "GetInputMute", "MMic", "Mic"}, single("GetInputMute", "MMic", R"({ "inputName": "Mic" })")},
      {{"", "GetInputSettings", "c", "Mic"}, single("GetInputSettings", "c", R"({ "inputName": "Mic" })")},
      {{"", "ToggleInputMute", "z1", "Mic"}, single("ToggleInputMute", "z1", R"({ "inputName": "Mic" })")},
      {{"", "SetInputAudioMonitorType", "z1", "Mic", "none"},
       single("SetInputAudioMonitorType", "z1",
              R"({ "inputName": "Mic", "monitorType": "OBS_MONITORING_TYPE_NONE" })")},
      {{"", "SetInputAudioMonitorType", "z1", "Mic", "monitorOnly"},
       single("SetInputAudioMonitorType", "z1",
              R"({ "inputName": "Mic", "monitorType": "OBS_MONITORING_TYPE_MONITOR_ONLY" })")},
      {{"", "SetInputAudioMonitorType", "z1", "Mic", "MonitorOnly"},
       single("SetInputAudioMonitorType", "z1",
              R"({ "inputName": "Mic", "monitorType": "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT" })")},
      {{"", "SetInputAudioMonitorType", "z1", "Mic"},
       single("SetInputAudioMonitorType", "z1",
              R"({ "inputName": "Mic", "monitorType": "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT" })")},
      {{"", "CreateInput", "z1", "Title", "text_ft2_source_v2", "", "{}", 0},
       single(
           "CreateInput", "z1",
           R"({ "inputName": "Title", "inputKind": "text_ft2_source_v2", "sceneName": "", "sceneItemEnabled": false, "inputSettings": { } })")},
      {{"", "CreateInput", "z1", "Title", "k", "Main", R"({"text": "a\"b", "on": true})", 1},
       single(
           "CreateInput", "z1",
           R"({ "inputName": "Title", "inputKind": "k", "sceneName": "Main", "sceneItemEnabled": true, "inputSettings": { "text": "a\"b", "on": 1.0 } })")},
      {{"", "CreateInput", "z1", "Title", "k", "Main", "not json", 1},
       single("CreateInput", "z1",
              R"({ "inputName": "Title", "inputKind": "k", "sceneName": "Main", "sceneItemEnabled": true })")},
      {{"", "CreateInput", "z1", "Title", "k", "Main", "[1, 2]", 1},
       single("CreateInput", "z1",
              R"({ "inputName": "Title", "inputKind": "k", "sceneName": "Main", "sceneItemEnabled": true })")},
      {{"", "MediaPlayPause", "z1", "Clip"}, media("PLAY")},
      {{"", "MediaPlayPause", "z1", "Clip", 1}, media("PAUSE")},
      {{"", "MediaStop", "z1", "Clip"}, media("STOP")},
      {{"", "MediaRestart", "z1", "Clip"}, media("RESTART")},
      {{"", "MediaNext", "z1", "Clip"}, media("NEXT")},
      {{"", "MediaPrevious", "z1", "Clip"}, media("PREVIOUS")},
      {{"", "SetMediaInputCursor", "z1", "Clip", 1500},
       single("SetMediaInputCursor", "z1", R"({ "inputName": "Clip", "mediaCursor": 1500.0 })")},
  });
}

TEST_F(ObsV5RequestTypeTest, SettingsThatTheReaderRefusesAreLeftOutAndAnArrayInAnArrayIsTold) {
  // The two requests lose different amounts. CreateInput has other data and only misses its
  // inputSettings, while the transition settings are all that SetCurrentSceneTransitionSettings
  // would send, so its requestData is missing entirely. Both messages still go out.
  expect_all({
      {{"", "CreateInput", "z1", "Title", "k", "Main", R"({"points": [[1, 2]]})", 1},
       single("CreateInput", "z1",
              R"({ "inputName": "Title", "inputKind": "k", "sceneName": "Main", "sceneItemEnabled": true })")},
      {{"", "SetCurrentSceneTransitionSettings", "z1", "Fade", R"({"curve": [[0, 1]]})"},
       R"({ "op": 6, "d": { "requestType": "SetCurrentSceneTransitionSettings", "requestId": { "id": "z1" } } })"},
  });
  // One alert for each of the two requests, since each decodes its own settings text.
  EXPECT_EQ(world_.alerts.texts, std::vector<std::string>(2, "Array inside arrays aren't currently supported."));
}

TEST_F(ObsV5RequestTypeTest, FiltersHotkeysAndStudioMode) {
  // motionfilter and alphafilter are not names OBS knows; both turn into SetSourceFilterSettings
  // with a single setting. The first takes the setting's name and value as arguments, "size" and
  // 12, the second always sets "opacity". The modifiers of a key sequence come in the order
  // control, alt, shift, so 1, 0, 1 presses control and shift, and those not passed are false. An
  // enabled flag that is missing switches the filter off.
  expect_all({
      {{"", "motionfilter", "z42", "S", "F", "size", 12},
       single("SetSourceFilterSettings", "z42",
              R"({ "sourceName": "S", "filterName": "F", "filterSettings": { "size": 12.0 } })")},
      {{"", "alphafilter", "z40", "S", "F", 0.5},
       single("SetSourceFilterSettings", "z40",
              R"({ "sourceName": "S", "filterName": "F", "filterSettings": { "opacity": 0.5 } })")},
      {{"", "SetSourceFilterEnabled", "z1", "S", "F"},
       single("SetSourceFilterEnabled", "z1", R"({ "sourceName": "S", "filterName": "F", "filterEnabled": false })")},
      {{"", "SetSourceFilterEnabled", "z1", "S", "F", "True"},
       single("SetSourceFilterEnabled", "z1", R"({ "sourceName": "S", "filterName": "F", "filterEnabled": true })")},
      {{"", "GetSourceFilterList", "fMain", "Main"},
       single("GetSourceFilterList", "fMain", R"({ "sourceName": "Main" })")},
      {{"", "TriggerHotkeyByName", "z1", "OBSBasic.Screenshot"},
       single("TriggerHotkeyByName", "z1", R"({ "hotkeyName": "OBSBasic.Screenshot" })")},
      {{"", "TriggerHotkeyByKeySequence", "z1", "OBS_KEY_A", 1, 0, 1},
       single("TriggerHotkeyByKeySequence", "z1",
              R"({ "keyId": "OBS_KEY_A", "keyModifiers": { "control": true, "alt": false, "shift": true } })")},
      {{"", "TriggerHotkeyByKeySequence", "z1", "OBS_KEY_B"},
       single("TriggerHotkeyByKeySequence", "z1",
              R"({ "keyId": "OBS_KEY_B", "keyModifiers": { "control": false, "alt": false, "shift": false } })")},
      {{"", "SetStudioModeEnabled", "z1", 0},
       single("SetStudioModeEnabled", "z1", R"({ "studioModeEnabled": false })")},
      {{"", "SetStudioModeEnabled", "z1", 1}, single("SetStudioModeEnabled", "z1", R"({ "studioModeEnabled": true })")},
  });
}

TEST_F(ObsV5RequestTypeTest, TextAndTransitions) {
  // Takes the duration already encoded, which lets the cases tell the number 300.0 from the text
  // "300", true and null.
  const auto duration = [](const char* sent) {
    return single("SetCurrentSceneTransitionDuration", "z1", std::string(R"({ "transitionDuration": )") + sent + " }");
  };
  // Only a number is held within 50 and 20000: 10 becomes 50 and 25000 becomes 20000, and the
  // override's 20 becomes 50 as well. A text, a boolean or a missing duration passes through
  // unchanged. SetText is sent as SetInputSettings with a single "text" member. For the transition
  // settings the name "Fade" does not appear in the request, so the settings go out without it,
  // and a text that breaks off in the middle leaves no requestData at all.
  expect_all({
      {{"", "SetText", "z1", "Title", "Hello"},
       single("SetInputSettings", "z1", R"({ "inputName": "Title", "inputSettings": { "text": "Hello" } })")},
      {{"", "SetCurrentSceneTransitionDuration", "z1", 10}, duration("50.0")},
      {{"", "SetCurrentSceneTransitionDuration", "z1", 25000}, duration("20000.0")},
      {{"", "SetCurrentSceneTransitionDuration", "z1", 300}, duration("300.0")},
      {{"", "SetCurrentSceneTransitionDuration", "z1", "300"}, duration(R"("300")")},
      {{"", "SetCurrentSceneTransitionDuration", "z1", true}, duration("true")},
      {{"", "SetCurrentSceneTransitionDuration", "z1"}, duration("null")},
      {{kSocket, "SetSceneSceneTransitionOverride", "z1", "", "Fade", 20},
       single("SetSceneSceneTransitionOverride", "z1",
              R"({ "sceneName": "", "transitionName": "Fade", "transitionDuration": 50.0 })")},
      // Only the scene: OBS removes the override.
      {{kSocket, "SetSceneSceneTransitionOverride", "z1", "Main"},
       single("SetSceneSceneTransitionOverride", "z1",
              R"({ "sceneName": "Main", "transitionName": null, "transitionDuration": null })")},
      {{"", "SetCurrentSceneTransition", "z1", "Cut"},
       single("SetCurrentSceneTransition", "z1", R"({ "transitionName": "Cut" })")},
      {{"", "SetCurrentSceneTransitionSettings", "z1", "Fade", "{}"},
       single("SetCurrentSceneTransitionSettings", "z1", R"({ "transitionSettings": { } })")},
      {{"", "SetCurrentSceneTransitionSettings", "z1", "Fade", R"({"a": {"b": [1, "x"]}})"},
       single("SetCurrentSceneTransitionSettings", "z1",
              R"({ "transitionSettings": { "a": { "b": [ 1.0, "x" ] } } })")},
      {{"", "SetCurrentSceneTransitionSettings", "z1", "Fade", R"({"a": "b)"},
       R"({ "op": 6, "d": { "requestType": "SetCurrentSceneTransitionSettings", "requestId": { "id": "z1" } } })"},
  });
}

TEST_F(ObsV5RequestTypeTest, SettingsTextsKeepTheBooleansTheyWrite) {
  // The caller passes the settings member with its leading comma, or an empty text when the
  // request is expected to carry the input's name alone.
  const auto input = [](const std::string& settings) {
    return single("SetInputSettings", "z1", R"({ "inputName": "Text")" + settings + " }");
  };
  // Decoding turns true into 1.0, so the written text is searched again for each outer member's
  // name to see whether a boolean follows. That place decides only the kind; the value is the
  // member's own. In {"x": {"on": true}, "on": 1} the first "on" is the inner one, so the outer 1
  // becomes true while the inner stays 1.0. In {"xon": true, "on": 0} the search stops at the end
  // of "xon", and the 0 becomes false. Spaces around the colon are accepted, as the filter case
  // shows, but a tab is not.
  expect_all({
      {{"", "SetInputSettings", "z1", "Text", "{}"}, input(R"(, "inputSettings": { })")},
      {{"", "SetInputSettings", "z1", "Text", R"({"a": true, "b": 1, "c": false, "d": 0})"},
       input(R"(, "inputSettings": { "a": true, "b": 1.0, "c": false, "d": 0.0 })")},
      // The first place the name is written counts, also inside another
      // member or at the end of a longer name.
      {{"", "SetInputSettings", "z1", "Text", R"({"x": {"on": true}, "on": 1})"},
       input(R"(, "inputSettings": { "x": { "on": 1.0 }, "on": true })")},
      {{"", "SetInputSettings", "z1", "Text", R"({"xon": true, "on": 0})"},
       input(R"(, "inputSettings": { "xon": true, "on": false })")},
      // Nested values and a tab before the word are not looked at.
      {{"", "SetInputSettings", "z1", "Text", "{\"a\":\ttrue, \"n\": [false]}"},
       input(R"(, "inputSettings": { "a": 1.0, "n": [ 0.0 ] })")},
      // Texts with quotes and backslashes stay what they are.
      {{"", "SetInputSettings", "z1", "Text", R"({"text": "say \"hi\" \\ bye"})"},
       input(R"(, "inputSettings": { "text": "say \"hi\" \\ bye" })")},
      // JSON that is no object, and text that is no JSON: names only.
      {{"", "SetInputSettings", "z1", "Text", "5"}, input("")},
      {{"", "SetInputSettings", "z1", "Text", "[1]"}, input("")},
      {{"", "SetInputSettings", "z1", "Text", R"({"a": )"}, input("")},
      {{"", "SetInputSettings", "z1", "Text"}, input("")},
      {{"", "SetSourceFilterSettings", "z1", "Cam", "Blur", R"({"on" : true, "size": 0})"},
       single("SetSourceFilterSettings", "z1",
              R"({ "sourceName": "Cam", "filterName": "Blur", "filterSettings": { "on": true, "size": 0.0 } })")},
  });
}

}  // namespace obs_v5_request_test
