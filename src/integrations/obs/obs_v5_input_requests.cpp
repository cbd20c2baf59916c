// Protocol 5 requests about an input: volume, mute, monitoring, settings,
// creation, and the media controls, which OBS takes as one request with an
// action.
#include <algorithm>
#include <array>

#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_input_requests {

// The limits OBS accepts for a volume, in decibels and as a multiplier whose lower end is 0.
// set_volume clamps to them because OBS refuses a request outside the range instead of adjusting
// it.
constexpr double kLowestDb = -100;
constexpr double kHighestDb = 26;
constexpr double kHighestMultiplier = 20;

void input_only(V5Request& r) { r.data().set("inputName", r.param(1)); }

// A volume that is no number goes out without a level; OBS refuses it.
void set_volume(V5Request& r) {
  input_only(r);
  const std::optional<double> level = obs_v5_number(r.param(2));
  if (!level) return;
  // Parameter 3 picks the unit, and with it the range. A level of 30 goes out as 26 dB when it is
  // true and as multiplier 20 when it is false; -5 stays -5 dB in the first case and becomes 0 in
  // the second.
  if (obs_v5_truth(r.param(3)))
    r.data().set("inputVolumeDb", std::clamp(*level, kLowestDb, kHighestDb));
  else
    r.data().set("inputVolumeMul", std::clamp(*level, 0.0, kHighestMultiplier));
}

void set_mute(V5Request& r) {
  input_only(r);
  r.data().set("inputMuted", obs_v5_truth(r.param(2)));
}

void set_monitor_type(V5Request& r) {
  input_only(r);
  const std::string& type = r.param(2).string();
  // Any text other than "none" and "monitorOnly" ends up as monitor and output.
  r.data().set("monitorType", type == "none"          ? "OBS_MONITORING_TYPE_NONE"
                              : type == "monitorOnly" ? "OBS_MONITORING_TYPE_MONITOR_ONLY"
                                                      : "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT");
}

void create_input(V5Request& r) {
  input_only(r);
  r.data().set("inputKind", r.param(2));
  r.data().set("sceneName", r.param(3));
  r.data().set("sceneItemEnabled", obs_v5_truth(r.param(5)));
  // Settings that do not yield a struct are left out of the request, and OBS then creates the
  // input with the defaults of its kind.
  if (const rt::Value settings = obs_v5_settings_struct(r.param(4)); settings.is_struct())
    r.data().set("inputSettings", settings);
}

// Replaces the program's command name with the one OBS request type for media control; the action
// text alone tells play, stop and the rest apart.
void media_action(V5Request& r, std::string_view action) {
  r.set_type("TriggerMediaInputAction");
  input_only(r);
  r.data().set("mediaAction", rt::Value(action));
}

// Not a toggle: parameter 2 states the wanted result, true for pause and false for play, so
// repeating the command does not flip the state.
void play_pause(V5Request& r) {
  media_action(
      r, obs_v5_truth(r.param(2)) ? "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PAUSE" : "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PLAY");
}
void stop(V5Request& r) { media_action(r, "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_STOP"); }
void restart(V5Request& r) { media_action(r, "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_RESTART"); }
void next(V5Request& r) { media_action(r, "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_NEXT"); }
void previous(V5Request& r) { media_action(r, "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PREVIOUS"); }

void set_media_cursor(V5Request& r) {
  input_only(r);
  // OBS counts the cursor in milliseconds and the value is passed on as given, so 1500 means one
  // and a half seconds into the media.
  r.data().set("mediaCursor", r.param(2));
}

// The five rows from "MediaPlayPause" to "MediaPrevious" change their type in media_action. The
// others go out under the name listed here, which therefore has to match OBS's spelling exactly.
constexpr std::array<V5RequestType, 14> kInputRequestTypes{{
    {"MediaPlayPause", play_pause},
    {"MediaStop", stop},
    {"MediaRestart", restart},
    {"MediaNext", next},
    {"MediaPrevious", previous},
    {"SetMediaInputCursor", set_media_cursor},
    {"SetInputAudioMonitorType", set_monitor_type},
    {"CreateInput", create_input},
    {"SetInputVolume", set_volume},
    {"SetInputMute", set_mute},
    {"GetInputVolume", input_only},
    {"GetInputMute", input_only},
    {"GetInputSettings", input_only},
    {"ToggleInputMute", input_only},
}};

}  // namespace v5_input_requests

std::span<const V5RequestType> obs_v5_input_request_types() { return v5_input_requests::kInputRequestTypes; }

}  // namespace integrations::obs
