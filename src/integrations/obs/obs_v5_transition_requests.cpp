// Protocol 5 requests for a text source's text and for scene transitions.
#include <algorithm>
#include <array>

#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_transition_requests {

constexpr double kShortestDuration = 50;
constexpr double kLongestDuration = 20000;

// Only a number is held to the range; anything else goes as it is and OBS
// judges it.
rt::Value duration(const rt::Value& value) {
  if (!value.is_real() && !value.is_int64()) return value;
  return std::clamp(value.real(), kShortestDuration, kLongestDuration);
}

// Only the text setting: OBS keeps the input's other settings.
void set_text(V5Request& r) {
  r.data().set("inputName", r.param(1));
  r.data().set("inputSettings", obs_v5_struct({{"text", r.param(2)}}));
  r.set_type("SetInputSettings");
}

// Without a transition and duration OBS removes the scene's override.
void scene_transition_override(V5Request& r) {
  r.data().set("sceneName", r.param(1));
  r.data().set("transitionName", r.param(2));
  r.data().set("transitionDuration", duration(r.param(3)));
}

void current_transition(V5Request& r) { r.data().set("transitionName", r.param(1)); }

void current_duration(V5Request& r) { r.data().set("transitionDuration", duration(r.param(1))); }

// Acts on OBS's current transition; param1, the command's transition name,
// is not sent.
void current_settings(V5Request& r) {
  if (const rt::Value settings = obs_v5_settings_struct(r.param(2)); settings.is_struct())
    r.data().set("transitionSettings", settings);
}

constexpr std::array<V5RequestType, 5> kTransitionRequestTypes{{
    {"SetText", set_text},
    {"SetSceneSceneTransitionOverride", scene_transition_override},
    {"SetCurrentSceneTransition", current_transition},
    {"SetCurrentSceneTransitionDuration", current_duration},
    {"SetCurrentSceneTransitionSettings", current_settings},
}};

}  // namespace v5_transition_requests

std::span<const V5RequestType> obs_v5_transition_request_types() {
  return v5_transition_requests::kTransitionRequestTypes;
}

}  // namespace integrations::obs
