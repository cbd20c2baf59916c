/*
 * Checks the JSON texts built for protocol 4 requests and how they are sent. Most tests are
 * tables: an argument list goes through the fixture's build into OBSws4_protocol, and the text
 * that comes back is compared with the expected one. The first two arguments are the request type
 * and the message id; the meaning of the others depends on the type. The remaining tests look at
 * side effects, namely the alert for a volume out of range, the request log, and the frames
 * written by obs_send_text. Runtime, manual clock and recorders are shared through the fixture,
 * which gtest builds anew for each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "integrations/obs/obs_v4_requests.h"
#include "net/sockets/connections.h"
#include "obs_world.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"

namespace obs_request_test {

using rt::Value;

// A default-constructed Value is undefined. In the tables it stands for an argument that is
// present in the list but has no value.
const Value U;  // an argument left undefined

using obs_test::RequestCase;

class ObsV4RequestTest : public ::testing::Test {
 protected:
  // The clock is handed over to the instances, which own it from then on; clock_ keeps the plain
  // pointer so that a test can move the time. This happens in the body because runtime_ has to
  // exist first.
  ObsV4RequestTest() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock_ = manual.get();
    runtime_.instances().set_clock(std::move(manual));
  }
  // Goes through the same entry function for every request type, so the tables also cover the
  // choice by type name.
  std::string build(const std::vector<Value>& args) {
    return integrations::obs::OBSws4_protocol(world_.services(), args);
  }
  // Hands build to the shared table check as a callback, so the check needs to know nothing of
  // protocol 4 itself.
  void expect_all(const std::vector<RequestCase>& cases) {
    obs_test::expect_requests(cases, [this](const std::vector<Value>& args) { return build(args); });
  }

  // Declared before world_, which is built with a reference to it. Members are destroyed in
  // reverse order, so the runtime also outlives the world.
  rt::Runtime runtime_;
  // Does not own the clock; it stays valid as long as the instances keep the clock set in the
  // constructor.
  rt::ManualClock* clock_ = nullptr;
  obs_test::ObsWorld world_{runtime_};
};

// A type without a rule of its own is not refused: it goes out with its name and id, and further
// arguments such as "ignored" and 5 are dropped. With an empty argument list both header fields
// are null.
TEST_F(ObsV4RequestTest, UnknownTypesCarryOnlyTheHeader) {
  expect_all({
      {{"StartRecording", "z12"}, R"({ "request-type": "StartRecording", "message-id": "z12" })"},
      {{"StartStopStreaming", "z3", "ignored", 5}, R"({ "request-type": "StartStopStreaming", "message-id": "z3" })"},
      // Letter case counts; a number is no name and goes out as a number.
      {{"setcurrentscene", "z1", "Scene"}, R"({ "request-type": "setcurrentscene", "message-id": "z1" })"},
      {{12, "m"}, R"({ "request-type": 12.0, "message-id": "m" })"},
      {{}, R"({ "request-type": null, "message-id": null })"},
  });
}

// Booleans are read from numbers and texts alike. In the table 0.4 gives false and "0.6" true,
// "TRUE" counts as true, and "yes", "false" or a missing value count as false.
TEST_F(ObsV4RequestTest, QueriesSourcesAndMedia) {
  // DisableStudioMode turns into EnableStudioMode when its third argument is true, so one type
  // serves both directions. GetSceneItemProperties without an item still sends an empty item map.
  // In CreateSource the settings text is decoded and "unload": true goes out as 1.0, whereas
  // setVisible is written as a real boolean. The key for the scene differs between the requests:
  // "scene-name", "sceneName" or "scene".
  expect_all({
      {{"GetSceneItemProperties", "tMain", "Main", "Cam", 4},
       R"({ "request-type": "GetSceneItemProperties", "message-id": "tMain", "scene-name": "Main", "item": { "name": "Cam", "id": 4.0 } })"},
      {{"GetSceneItemProperties", "tMain", "Main"},
       R"({ "request-type": "GetSceneItemProperties", "message-id": "tMain", "scene-name": "Main", "item": { } })"},
      {{"GetSourceFilters", "fCam", "Cam"},
       R"({ "request-type": "GetSourceFilters", "message-id": "fCam", "sourceName": "Cam" })"},
      {{"DisableStudioMode", "z9", 1}, R"({ "request-type": "EnableStudioMode", "message-id": "z9" })"},
      {{"DisableStudioMode", "z9", true}, R"({ "request-type": "EnableStudioMode", "message-id": "z9" })"},
      {{"DisableStudioMode", "z9", "TRUE"}, R"({ "request-type": "EnableStudioMode", "message-id": "z9" })"},
      {{"DisableStudioMode", "z9", 0}, R"({ "request-type": "DisableStudioMode", "message-id": "z9" })"},
      {{"DisableStudioMode", "z9", U}, R"({ "request-type": "DisableStudioMode", "message-id": "z9" })"},
      {{"DisableStudioMode", "z9", "false"}, R"({ "request-type": "DisableStudioMode", "message-id": "z9" })"},
      // No boolean restoration for a new source's settings.
      {{"CreateSource", "z1", "Text", "text_ft2_source", "Main", R"({"unload": true, "size": 2})", "1"},
       R"({ "request-type": "CreateSource", "message-id": "z1", "sourceName": "Text", "sourceKind": "text_ft2_source", "sceneName": "Main", "sourceSettings": { "unload": 1.0, "size": 2.0 }, "setVisible": true })"},
      {{"CreateSource", "z1", "Text", "k", "Main", "", 0.4},
       R"({ "request-type": "CreateSource", "message-id": "z1", "sourceName": "Text", "sourceKind": "k", "sceneName": "Main", "sourceSettings": { "default": "" }, "setVisible": false })"},
      // The scene goes under "scene", never "scene-name", even when empty.
      {{"DeleteSceneItem", "z2", "", "# 5"},
       R"({ "request-type": "DeleteSceneItem", "message-id": "z2", "scene": "", "item": { "id": 5.0 } })"},
      {{"AddSceneItem", "z3", "Cam", "Main", "yes"},
       R"({ "request-type": "AddSceneItem", "message-id": "z3", "sourceName": "Cam", "sceneName": "Main", "setVisible": false })"},
      {{"CreateScene", "z4", "New"}, R"({ "request-type": "CreateScene", "message-id": "z4", "sceneName": "New" })"},
      {{"GetVolume", "yMic", "Mic"}, R"({ "request-type": "GetVolume", "message-id": "yMic", "source": "Mic" })"},
      {{"PlayPauseMedia", "z5", "Clip", "0.6"},
       R"({ "request-type": "PlayPauseMedia", "message-id": "z5", "sourceName": "Clip", "playPause": true })"},
      {{"SetMediaTime", "z6", "Clip", 1500},
       R"({ "request-type": "SetMediaTime", "message-id": "z6", "sourceName": "Clip", "timestamp": 1500.0 })"},
      {{"RestartMedia", "z7", "Clip"},
       R"({ "request-type": "RestartMedia", "message-id": "z7", "sourceName": "Clip" })"},
      {{"StopMedia", "z7", "Clip"}, R"({ "request-type": "StopMedia", "message-id": "z7", "sourceName": "Clip" })"},
      {{"NextMedia", "z7", "Clip"}, R"({ "request-type": "NextMedia", "message-id": "z7", "sourceName": "Clip" })"},
      {{"PreviousMedia", "z7", "Clip"},
       R"({ "request-type": "PreviousMedia", "message-id": "z7", "sourceName": "Clip" })"},
  });
}

// 100000 means "leave this value out", as a number or as the text "100000"; 99999.5 is sent. A
// scene given as an empty text drops "scene-name". The short types rotation, scale, centerpoint,
// visibility and cropping all go out as SetSceneItemProperties and fill one field each.
TEST_F(ObsV4RequestTest, SceneItemsAreNamedOrAddressedByIdAndUnsetValuesStayOut) {
  // An item text of "# " and a number is an id, read from at most six characters: "# 12345678"
  // gives 123456. "#12" lacks the space and stays a name, and so does the number 3. Missing values
  // differ by type: position and crop go out as empty maps, rotation as null, and scale is left
  // out entirely, though a scale of 100000 sends an empty map. Cropping 1, 100000, 3, 4 sets left,
  // right and bottom and skips the second side.
  expect_all({
      {{"SetSceneItemProperties", "z23", "", "# 12"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z23", "item": { "id": 12.0 }, "position": { } })"},
      {{"SetSceneItemProperties", "z23", "Main", "#12", 100000, 100000},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z23", "scene-name": "Main", "item": { "name": "#12" }, "position": { } })"},
      {{"SetSceneItemProperties", "z23", 7, "# 12345678", 99999.5, "40.5px"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z23", "scene-name": 7.0, "item": { "id": 123456.0 }, "position": { "x": 99999.5, "y": "40.5px" } })"},
      {{"SetSceneItemProperties", "z67", "Main", "Cam", "100000", -3},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z67", "scene-name": "Main", "item": { "name": "Cam" }, "position": { "y": -3.0 } })"},
      // Only the number at the start of the six id characters counts; a
      // text with no number there names the item.
      {{"rotation", "z41", "Main", "# 12 cam", 90},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "scene-name": "Main", "item": { "id": 12.0 }, "rotation": 90.0 })"},
      {{"rotation", "z41", "Main", "# 7"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "scene-name": "Main", "item": { "id": 7.0 }, "rotation": null })"},
      {{"rotation", "z41", "Main", "#"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "scene-name": "Main", "item": { "name": "#" }, "rotation": null })"},
      {{"rotation", "z41", "Main", "# cam"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "scene-name": "Main", "item": { "name": "# cam" }, "rotation": null })"},
      {{"rotation", "z41", "Main", 3, 1},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "scene-name": "Main", "item": { "name": 3.0 }, "rotation": 1.0 })"},
      {{"scale", "z38", "", "Cam", 1.5},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z38", "item": { "name": "Cam" }, "scale": { "x": 1.5 } })"},
      {{"scale", "z38", "", "Cam"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z38", "item": { "name": "Cam" } })"},
      {{"scale", "z38", "", "Cam", 100000},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z38", "item": { "name": "Cam" }, "scale": { } })"},
      {{"scale", "z38", "Main", "Cam", 2, 0.5},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z38", "scene-name": "Main", "item": { "name": "Cam" }, "scale": { "x": 2.0, "y": 0.5 } })"},
      {{"centerpoint", "z1", "Main", "Cam", 9},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z1", "scene-name": "Main", "item": { "name": "Cam" }, "position": { "alignment": 9.0 } })"},
      {{"visibility", "z1", "Main", "Cam", "false"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z1", "scene-name": "Main", "item": { "name": "Cam" }, "visible": false })"},
      {{"cropping", "z145", "Main", "Cam"},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z145", "scene-name": "Main", "item": { "name": "Cam" }, "crop": { } })"},
      {{"cropping", "z145", "Main", "Cam", 1, 100000, 3, 4},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z145", "scene-name": "Main", "item": { "name": "Cam" }, "crop": { "left": 1.0, "right": 3.0, "bottom": 4.0 } })"},
  });
}

// Decoding a settings text turns true and false into 1.0 and 0.0. For source and filter settings
// the booleans are then restored by looking in the text for the word behind the key; for
// transition settings they stay numbers.
TEST_F(ObsV4RequestTest, SettingsTextsAndTheirBooleans) {
  // Restoring covers the top level: "a": true comes back as true, while the nested "d": false
  // stays 0.0. The search stops at the first place a key is written, so with "c": {"a": 1} in
  // front it finds the 1 and the outer "a" remains 1.0. A text that is no JSON object goes under
  // "default", and one that breaks off inside an object leaves the settings key out, so the
  // request is sent without it.
  expect_all({
      {{"SetSourceSettings", "z1", "Text", R"({"a": true, "b": 1, "c": {"d": false}})"},
       R"({ "request-type": "SetSourceSettings", "message-id": "z1", "sourceName": "Text", "sourceSettings": { "a": true, "b": 1.0, "c": { "d": 0.0 } } })"},
      // Spaces around the colon do not hide the word.
      {{"SetSourceSettings", "z1", "Text", R"({"a" :  false})"},
       R"({ "request-type": "SetSourceSettings", "message-id": "z1", "sourceName": "Text", "sourceSettings": { "a": false } })"},
      // Only the first place the key is written counts.
      {{"SetSourceSettings", "z1", "Text", R"({"c": {"a": 1}, "a": true})"},
       R"({ "request-type": "SetSourceSettings", "message-id": "z1", "sourceName": "Text", "sourceSettings": { "c": { "a": 1.0 }, "a": 1.0 } })"},
      {{"SetSourceFilterSettings", "z1", "Cam", "Blur", R"({"on": true, "size": 0})"},
       R"({ "request-type": "SetSourceFilterSettings", "message-id": "z1", "sourceName": "Cam", "filterName": "Blur", "filterSettings": { "on": true, "size": 0.0 } })"},
      {{"SetSourceSettings", "z1", "Text", "word"},
       R"({ "request-type": "SetSourceSettings", "message-id": "z1", "sourceName": "Text", "sourceSettings": { "default": "word" } })"},
      {{"SetSourceSettings", "z1", "Text", R"({"a": "b)"},
       R"({ "request-type": "SetSourceSettings", "message-id": "z1", "sourceName": "Text" })"},
      {{"SetTransitionSettings", "z1", "Fade", "{\n\n}"},
       R"({ "request-type": "SetTransitionSettings", "message-id": "z1", "transitionName": "Fade", "transitionSettings": { } })"},
      {{"SetTransitionSettings", "z1", "Fade", "word"},
       R"({ "request-type": "SetTransitionSettings", "message-id": "z1", "transitionName": "Fade", "transitionSettings": { "default": "word" } })"},
      {{"SetTransitionSettings", "z1", "Fade", R"({"a": "b)"},
       R"({ "request-type": "SetTransitionSettings", "message-id": "z1", "transitionName": "Fade" })"},
      {{"SetTransitionSettings", "z1", "Fade", R"({"x": true})"},
       R"({ "request-type": "SetTransitionSettings", "message-id": "z1", "transitionName": "Fade", "transitionSettings": { "x": 1.0 } })"},
  });
}

// These types mostly copy their arguments into fields of fixed names. An argument that was not
// given is sent as null, as with the text of SetTextFreetype2Properties and the duration of
// SetTransitionDuration, and the field is not dropped.
TEST_F(ObsV4RequestTest, ScenesAudioTextFiltersTransitionsAndHotkeys) {
  // SetCurrentScene keeps "scene-name" even when it is empty, unlike the scene item requests.
  // motionfilter and alphafilter both become SetSourceFilterSettings: the first takes the
  // setting's name as an argument, the second has "opacity" built in, so its value comes one place
  // earlier. The modifiers of TriggerHotkeyBySequence are read in the order control, alt, shift;
  // with 1 and 0 given, control is true, alt false, and the missing shift false too.
  expect_all({
      {{"SetCurrentScene", "z1", ""}, R"({ "request-type": "SetCurrentScene", "message-id": "z1", "scene-name": "" })"},
      {{"SetAudioMonitorType", "z1", "Mic", "monitorOnly"},
       R"({ "request-type": "SetAudioMonitorType", "message-id": "z1", "sourceName": "Mic", "monitorType": "monitorOnly" })"},
      {{"SetMute", "z1", "Mic", 1},
       R"({ "request-type": "SetMute", "message-id": "z1", "source": "Mic", "mute": true })"},
      {{"ToggleMute", "z1", "Mic"}, R"({ "request-type": "ToggleMute", "message-id": "z1", "source": "Mic" })"},
      {{"SetTextGDIPlusProperties", "z1", "Title", "Hi"},
       R"({ "request-type": "SetTextGDIPlusProperties", "message-id": "z1", "source": "Title", "text": "Hi" })"},
      {{"SetTextFreetype2Properties", "z1", "Title"},
       R"({ "request-type": "SetTextFreetype2Properties", "message-id": "z1", "source": "Title", "text": null })"},
      {{"motionfilter", "z42", "Cam", "Color", "opacity", 40},
       R"({ "request-type": "SetSourceFilterSettings", "message-id": "z42", "sourceName": "Cam", "filterName": "Color", "filterSettings": { "opacity": 40.0 } })"},
      {{"alphafilter", "z40", "Cam", "Color", 0.5},
       R"({ "request-type": "SetSourceFilterSettings", "message-id": "z40", "sourceName": "Cam", "filterName": "Color", "filterSettings": { "opacity": 0.5 } })"},
      {{"SetSourceFilterVisibility", "z1", "Cam", "Blur", 0},
       R"({ "request-type": "SetSourceFilterVisibility", "message-id": "z1", "sourceName": "Cam", "filterName": "Blur", "filterEnabled": false })"},
      {{"SetSceneTransitionOverride", "z1", "Main", "Fade", 300},
       R"({ "request-type": "SetSceneTransitionOverride", "message-id": "z1", "sceneName": "Main", "transitionName": "Fade", "transitionDuration": 300.0 })"},
      {{"RemoveSceneTransitionOverride", "z1", "Main"},
       R"({ "request-type": "RemoveSceneTransitionOverride", "message-id": "z1", "sceneName": "Main" })"},
      {{"SetCurrentTransition", "z1", "Cut"},
       R"({ "request-type": "SetCurrentTransition", "message-id": "z1", "transition-name": "Cut" })"},
      {{"SetTransitionDuration", "z1"},
       R"({ "request-type": "SetTransitionDuration", "message-id": "z1", "duration": null })"},
      {{"TriggerHotkeyByName", "z1", "OBSBasic.Screenshot"},
       R"({ "request-type": "TriggerHotkeyByName", "message-id": "z1", "hotkeyName": "OBSBasic.Screenshot" })"},
      {{"TriggerHotkeyBySequence", "z1", "OBS_KEY_A", 1, 0},
       R"({ "request-type": "TriggerHotkeyBySequence", "message-id": "z1", "keyId": "OBS_KEY_A", "keyModifiers": { "control": true, "alt": false, "shift": false } })"},
      {{"GetSourceSettings", "c", "Text"},
       R"({ "request-type": "GetSourceSettings", "message-id": "c", "sourceName": "Text" })"},
      {{"GetSourceFilterInfo", "C", "Cam", "Blur"},
       R"({ "request-type": "GetSourceFilterInfo", "message-id": "C", "sourceName": "Cam", "filterName": "Blur" })"},
  });
}

TEST_F(ObsV4RequestTest, AVolumeOutsideZeroToOneIsToldButSent) {
  // told says whether the alert is expected; the volume itself has to go out in either case.
  struct VolumeCase {
    Value volume;
    bool told;
  };
  // Only numbers are checked, so the text "1.5" passes without an alert. 1.000005 lies above 1 by
  // 0.000005 and is not told either, so the comparison allows a little slack.
  const std::vector<VolumeCase> cases{
      {1.5, true}, {-0.25, true}, {"1.5", false}, {1.000005, false}, {0.5, false}, {true, false}, {U, false},
  };
  for (const VolumeCase& c : cases) {
    // The recorder is shared by all cases, so an alert from the case before would otherwise be
    // counted again.
    world_.alerts.texts.clear();
    // The request is decoded again and only the volume compared. The final 0 says that the value
    // is not in decibels, which keeps the range check on.
    const rt::Handle sent = rt::json::decode(runtime_, build({"SetVolume", "z39", "Mic", c.volume, 0}));
    const Value volume = runtime_.maps().find(sent, "volume");
    // The decoded map belongs to the test and has to be freed here; the volume was taken out
    // beforehand.
    runtime_.maps().destroy(sent);
    // The three branches follow the type of the input: undefined arrives as null, a text stays the
    // same text, and everything else is compared as a real, so that true matches 1.0.
    if (c.volume.is_undefined()) {
      EXPECT_TRUE(volume.is_null());
    } else if (c.volume.is_string()) {
      EXPECT_EQ(volume, c.volume);
    } else {
      EXPECT_DOUBLE_EQ(volume.real(), c.volume.real());
    }
    if (c.told) {
      // Two entries are expected in this order: the recorder's mark for closing all open alerts,
      // then the new message. Showing the message first would let the close take it away again.
      EXPECT_EQ(world_.alerts.texts,
                (std::vector<std::string>{std::string(test_support::RecordingAlerts::kClosedAll),
                                          "Change Volume Command expects the volume value to be between 0 and 1."}))
          << c.volume.to_text();
    } else {
      EXPECT_TRUE(world_.alerts.texts.empty()) << c.volume.to_text();
    }
  }
}

// The range from 0 to 1 does not apply to decibels: -20 and 6 are both outside it and raise no
// alert.
TEST_F(ObsV4RequestTest, AVolumeInDecibelsSaysSoAndIsNotTold) {
  // The decibel argument is read as a boolean, so "1" counts and 0.4 does not. When it is false or
  // missing, "useDecibel" is left out instead of being sent as false.
  expect_all({
      {{"SetVolume", "z39", "Mic", -20, true},
       R"({ "request-type": "SetVolume", "message-id": "z39", "source": "Mic", "volume": -20.0, "useDecibel": true })"},
      {{"SetVolume", "z39", "Mic", 6, "1"},
       R"({ "request-type": "SetVolume", "message-id": "z39", "source": "Mic", "volume": 6.0, "useDecibel": true })"},
      {{"SetVolume", "z39", "Mic", 0.5, 0.4},
       R"({ "request-type": "SetVolume", "message-id": "z39", "source": "Mic", "volume": 0.5 })"},
      {{"SetVolume", "z39", "Mic", 0.5},
       R"({ "request-type": "SetVolume", "message-id": "z39", "source": "Mic", "volume": 0.5 })"},
  });
  // Checked once behind the table, since alerts would add up over all four requests.
  EXPECT_TRUE(world_.alerts.texts.empty());
}

// Angles are not brought into the range from 0 to 360: 400 is not sent as 40, nor -30 as 330.
TEST_F(ObsV4RequestTest, ARotationGoesOutAsComputed) {
  expect_all({
      {{"rotation", "z41", "", "Cam", 400},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "item": { "name": "Cam" }, "rotation": 400.0 })"},
      {{"rotation", "z41", "", "Cam", -30},
       R"({ "request-type": "SetSceneItemProperties", "message-id": "z41", "item": { "name": "Cam" }, "rotation": -30.0 })"},
  });
}

TEST_F(ObsV4RequestTest, TheRequestLogGetsOneEntryPerRequestWhileItIsOn) {
  // mkdtemp writes the final name over the six X characters, so it needs the string's own writable
  // buffer and not a literal.
  std::string pattern = (std::filesystem::temp_directory_path() / "druvo-obs-log-XXXXXX").string();
  // The slash is needed because file names are appended to the directory as they are.
  const std::string home = std::string(::mkdtemp(pattern.data())) + "/";
  runtime_.files().set_program_directory(home);
  runtime_.maps().set(world_.global_variable, "since_2020", 1000);
  // Counted after since_2020 is set and before the first request, so only what the requests leave
  // behind could change it.
  const std::size_t maps_before = runtime_.maps().count();

  build({"StartRecording", "z1"});
  // The log is still off here, and the file must not even be created.
  EXPECT_FALSE(std::filesystem::exists(home + "record_obs.txt"));

  world_.settings.record_obs = true;
  // Moves the clock by 2.25 seconds. Only the fraction, .250, shows in the stamp; the whole
  // seconds come from since_2020, which stays at 1000 because no frame runs here.
  clock_->advance_ms(2250);
  const std::string first = build({"StartRecording", "z1"});
  const std::string second = build({"GetVolume", "yMic", "Mic"});
  // Opened in binary mode so that the line ends are compared exactly as they were written.
  std::ifstream file(home + "record_obs.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // The seconds since 2020 and the clock's fraction of a second.
  const std::string stamp = "<----1000.250---->\r\n";
  // Each entry holds the very text that build returned, in the order of the calls. The request
  // built while the log was off is missing.
  EXPECT_EQ(text.str(), stamp + "Send Message:" + first + "\r\n" + stamp + "Send Message:" + second + "\r\n");
  // Nothing of the requests is left behind.
  EXPECT_EQ(runtime_.maps().count(), maps_before);
  // Removes the temporary directory with the log in it. The checks above are EXPECTs, which do not
  // leave the test early, so a failed one does not skip this line.
  std::filesystem::remove_all(home);
}

TEST_F(ObsV4RequestTest, SendingWritesOneTextFrameOnTheConnection) {
  // Socket 7 gets a record and socket 8 none, which is what separates the calls below.
  world_.connections.add_record(7, net::ConnectionKind::Obs4);
  integrations::obs::obs_send_text(world_.services(), 7, R"({"request-type":"GetVersion","message-id":"V"})");
  integrations::obs::obs_send_text(world_.services(), 7, "x");
  // Sending to a socket without a record is dropped silently, so two messages are logged and not
  // three.
  integrations::obs::obs_send_text(world_.services(), 8, "no record");
  // An ASSERT, because the lines below index into the list and must not run when it is shorter.
  ASSERT_EQ(world_.connections.sent().size(), 2u);
  EXPECT_EQ(world_.connections.sent()[0].bytes, R"({"request-type":"GetVersion","message-id":"V"})");
  // The text goes out as it is: "x" is no JSON and is neither checked nor wrapped.
  EXPECT_EQ(world_.connections.sent()[1].bytes, "x");
  // The way is recorded with each message, so a change to binary frames or plain socket data would
  // show here.
  EXPECT_EQ(world_.connections.sent()[1].way, test_support::SentMessage::Way::WebSocketText);
}

}  // namespace obs_request_test
