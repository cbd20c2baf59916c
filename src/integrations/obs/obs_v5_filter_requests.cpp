// Protocol 5 requests about filters, hotkeys and the studio mode. The
// motions' "motionfilter" and "alphafilter" change one setting of a filter.
#include <array>

#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_filter_requests {

void filter_target(V5Request& r) {
  r.data().set("sourceName", r.param(1));
  r.data().set("filterName", r.param(2));
}

// Sends a struct with a single member: name "radius" and value 5 give filterSettings {radius: 5}.
// OBS lays these over the filter's present settings by default, so the others keep their values.
// The type must be set because the program's own command names mean nothing to OBS.
void one_filter_setting(V5Request& r, std::string_view name, const rt::Value& value) {
  filter_target(r);
  r.data().set("filterSettings", obs_v5_struct({{name, value}}));
  r.set_type("SetSourceFilterSettings");
}

void motion_filter(V5Request& r) { one_filter_setting(r, r.param(3).to_text(), r.param(4)); }

// The setting's name is fixed here, so the value sits in parameter 3, while motion_filter reads
// the name there and the value from parameter 4.
void alpha_filter(V5Request& r) { one_filter_setting(r, "opacity", r.param(3)); }

void set_filter_enabled(V5Request& r) {
  filter_target(r);
  r.data().set("filterEnabled", obs_v5_truth(r.param(3)));
}

void filter_list(V5Request& r) { r.data().set("sourceName", r.param(1)); }

void hotkey_by_name(V5Request& r) { r.data().set("hotkeyName", r.param(1)); }

void hotkey_by_key_sequence(V5Request& r) {
  // Parameter 1 is the key itself; control, alt and shift follow in that order as 2, 3 and 4.
  const rt::Value modifiers = obs_v5_struct(
      {{"control", obs_v5_truth(r.param(2))}, {"alt", obs_v5_truth(r.param(3))}, {"shift", obs_v5_truth(r.param(4))}});
  r.data().set("keyId", r.param(1));
  r.data().set("keyModifiers", modifiers);
}

void studio_mode(V5Request& r) { r.data().set("studioModeEnabled", obs_v5_truth(r.param(1))); }

// The first two names are the program's own and get their OBS type in one_filter_setting. The
// others are already OBS request types, so their handlers fill in data alone.
constexpr std::array<V5RequestType, 7> kFilterRequestTypes{{
    {"motionfilter", motion_filter},
    {"alphafilter", alpha_filter},
    {"TriggerHotkeyByName", hotkey_by_name},
    {"TriggerHotkeyByKeySequence", hotkey_by_key_sequence},
    {"SetSourceFilterEnabled", set_filter_enabled},
    {"SetStudioModeEnabled", studio_mode},
    {"GetSourceFilterList", filter_list},
}};

}  // namespace v5_filter_requests

std::span<const V5RequestType> obs_v5_filter_request_types() { return v5_filter_requests::kFilterRequestTypes; }

}  // namespace integrations::obs
