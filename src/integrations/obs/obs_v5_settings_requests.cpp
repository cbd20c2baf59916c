// Protocol 5 settings of an input or a filter from the JSON text the user
// wrote. JSON reads true and false as 1 and 0; a top-level member the text
// wrote as a word goes out as a boolean again.
#include <array>
#include <cmath>
#include <string>

#include "integrations/obs/obs_request_rules.h"
#include "integrations/obs/obs_v5_requests.h"

namespace integrations::obs {
namespace v5_settings_requests {

constexpr double kSettingTolerance = 0.00001;

bool near(double value, double target) { return std::fabs(value - target) <= kSettingTolerance; }

void set_settings(V5Request& r, std::string_view member, const rt::Value& text) {
  const rt::Value settings = obs_v5_settings_struct(text);
  if (!settings.is_struct()) return;
  const std::string packed = obs_packed_settings_text(text.is_string() ? text.string() : text.to_text());
  rt::Struct& members = *settings.struct_ref();
  std::vector<std::string> written_as_words;
  for (const auto& [name, value] : members.members())
    if (value.is_number() && (near(value.real(), 0) || near(value.real(), 1)) &&
        obs_setting_written_as_boolean(packed, name))
      written_as_words.push_back(name);
  for (const std::string& name : written_as_words) members.set(name, near(members.get(name).real(), 1));
  r.data().set(member, settings);
}

void input_settings(V5Request& r) {
  r.data().set("inputName", r.param(1));
  set_settings(r, "inputSettings", r.param(2));
}

void filter_settings(V5Request& r) {
  r.data().set("sourceName", r.param(1));
  r.data().set("filterName", r.param(2));
  set_settings(r, "filterSettings", r.param(3));
}

constexpr std::array<V5RequestType, 2> kSettingsRequestTypes{{
    {"SetInputSettings", input_settings},
    {"SetSourceFilterSettings", filter_settings},
}};

}  // namespace v5_settings_requests

std::span<const V5RequestType> obs_v5_settings_request_types() { return v5_settings_requests::kSettingsRequestTypes; }

}  // namespace integrations::obs
