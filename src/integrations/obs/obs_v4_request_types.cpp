// Protocol 4 request types: scenes, audio, text, item transforms, filters,
// transitions, hotkeys and the fetches of the parameter editor. The
// program's own names for one property of a filter or scene item go out as
// the real request that changes it.
#include <array>

#include "integrations/obs/obs_v4_requests.h"
#include "runtime/containers/maps.h"

namespace integrations::obs {
// Named apart: the folder's files compile together.
namespace v4_request_types {

// Argument 0 is the request type and argument 1 the message-id, so the parameters of a request
// start at 2. The protocol spells its keys unevenly, "scene-name" here and "sceneName" elsewhere,
// and each must stay as OBS expects it.
void set_current_scene(V4Request& r) { r.set("scene-name", r.arg(2)); }

void set_audio_monitor_type(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("monitorType", r.arg(3));
}

void set_mute(V4Request& r) {
  r.set("source", r.arg(2));
  // The truth of the argument is sent, so a number or text does not go out in its own form.
  r.set("mute", obs_v4_truth(r.arg(3)));
}

void toggle_mute(V4Request& r) { r.set("source", r.arg(2)); }

// Serves both kinds of text source in the table; their requests differ in the type name alone.
void set_text_properties(V4Request& r) {
  r.set("source", r.arg(2));
  r.set("text", r.arg(3));
}

// Overwrites the request type that OBSws4_protocol took from the argument, since "motionfilter"
// and "alphafilter" are no requests OBS knows.
void filter_target(V4Request& r) {
  r.set("request-type", "SetSourceFilterSettings");
  r.set("sourceName", r.arg(2));
  r.set("filterName", r.arg(3));
}

// A setting name that is no key (undefined, a boolean) goes by its text.
rt::Value setting_key(const rt::Value& name) {
  // A boolean can pass as a number, hence the extra test. A text or the number 3 stays as it is.
  return name.is_string() || (name.is_number() && !name.is_bool()) ? name : rt::Value(name.to_text());
}

void motion_filter(V4Request& r) {
  filter_target(r);
  // Only this one setting is sent; OBS merges it into the filter's current settings.
  r.maps.set(r.child("filterSettings"), setting_key(r.arg(4)), r.arg(5));
}

void alpha_filter(V4Request& r) {
  filter_target(r);
  r.maps.set(r.child("filterSettings"), "opacity", r.arg(4));
}

// Replaces the program's own type name as filter_target does, then names the scene item. The
// callers add just the property they change.
void item_target(V4Request& r) {
  r.set("request-type", "SetSceneItemProperties");
  obs_v4_scene_item_target(r);
}

void scale(V4Request& r) {
  item_target(r);
  // With neither factor given, no "scale" member is made. With 1.5 for argument 4 and argument 5
  // undefined, the member is {"x": 1.5}.
  if (r.arg(4).is_undefined() && r.arg(5).is_undefined()) return;
  const rt::Handle factors = r.child("scale");
  obs_v4_set_under_unset_limit(r, factors, "x", 4);
  obs_v4_set_under_unset_limit(r, factors, "y", 5);
}

void rotation(V4Request& r) {
  item_target(r);
  r.set("rotation", r.arg(4));
}

void center_point(V4Request& r) {
  item_target(r);
  // OBS keeps the anchor of an item as the alignment of its position; x and y are left out of the
  // request.
  r.maps.set(r.child("position"), "alignment", r.arg(4));
}

void visibility(V4Request& r) {
  item_target(r);
  r.set("visible", obs_v4_truth(r.arg(4)));
}

void set_source_filter_visibility(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("filterName", r.arg(3));
  r.set("filterEnabled", obs_v4_truth(r.arg(4)));
}

void set_scene_transition_override(V4Request& r) {
  r.set("sceneName", r.arg(2));
  r.set("transitionName", r.arg(3));
  r.set("transitionDuration", r.arg(4));
}

void remove_scene_transition_override(V4Request& r) { r.set("sceneName", r.arg(2)); }

void set_current_transition(V4Request& r) { r.set("transition-name", r.arg(2)); }

void set_transition_duration(V4Request& r) { r.set("duration", r.arg(2)); }

void set_transition_settings(V4Request& r) {
  r.set("transitionName", r.arg(2));
  // False sends the settings as they were decoded, without turning any 1 or 0 back into a boolean.
  obs_v4_settings_child(r, "transitionSettings", 3, false);
}

void trigger_hotkey_by_name(V4Request& r) { r.set("hotkeyName", r.arg(2)); }

void trigger_hotkey_by_sequence(V4Request& r) {
  r.set("keyId", r.arg(2));
  // All three modifiers are written each time, so one that is not held goes out as false.
  const rt::Handle modifiers = r.child("keyModifiers");
  r.maps.set(modifiers, "control", obs_v4_truth(r.arg(3)));
  r.maps.set(modifiers, "alt", obs_v4_truth(r.arg(4)));
  r.maps.set(modifiers, "shift", obs_v4_truth(r.arg(5)));
}

void cropping(V4Request& r) {
  item_target(r);
  // A side that is undefined or not below the unset limit is left out, not sent as 0. The "crop"
  // member itself is made in any case.
  const rt::Handle crop = r.child("crop");
  obs_v4_set_under_unset_limit(r, crop, "left", 4);
  obs_v4_set_under_unset_limit(r, crop, "top", 5);
  obs_v4_set_under_unset_limit(r, crop, "right", 6);
  obs_v4_set_under_unset_limit(r, crop, "bottom", 7);
}

void get_source_settings(V4Request& r) { r.set("sourceName", r.arg(2)); }

void get_source_filter_info(V4Request& r) {
  r.set("sourceName", r.arg(2));
  r.set("filterName", r.arg(3));
}

// Names are matched exactly, case included. The size is part of the type, so a further row does
// not compile until the number is raised.
constexpr std::array<V4RequestType, 23> kLaterRequestTypes{{
    {"SetCurrentScene", set_current_scene},
    {"SetAudioMonitorType", set_audio_monitor_type},
    {"SetMute", set_mute},
    {"ToggleMute", toggle_mute},
    {"SetTextGDIPlusProperties", set_text_properties},
    {"SetTextFreetype2Properties", set_text_properties},
    {"motionfilter", motion_filter},
    {"alphafilter", alpha_filter},
    {"scale", scale},
    {"rotation", rotation},
    {"centerpoint", center_point},
    {"visibility", visibility},
    {"SetSourceFilterVisibility", set_source_filter_visibility},
    {"SetSceneTransitionOverride", set_scene_transition_override},
    {"RemoveSceneTransitionOverride", remove_scene_transition_override},
    {"SetCurrentTransition", set_current_transition},
    {"SetTransitionDuration", set_transition_duration},
    {"SetTransitionSettings", set_transition_settings},
    {"TriggerHotkeyByName", trigger_hotkey_by_name},
    {"TriggerHotkeyBySequence", trigger_hotkey_by_sequence},
    {"cropping", cropping},
    {"GetSourceSettings", get_source_settings},
    {"GetSourceFilterInfo", get_source_filter_info},
}};

}  // namespace v4_request_types

// The array has static storage, so the span stays valid for the whole run.
std::span<const V4RequestType> obs_v4_later_request_types() { return v4_request_types::kLaterRequestTypes; }

}  // namespace integrations::obs
