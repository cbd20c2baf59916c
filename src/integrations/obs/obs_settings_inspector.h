// The settings inspector's protocol 5 side: the answers to "GetInputSettings"
// (tag "c") and "GetSourceFilter" (tag "C") that succeeded, shown in a
// message box. `text` is the whole received message.
#pragma once

#include <string_view>

#include "integrations/obs/obs_services.h"

namespace integrations::obs {

void obs_v5_source_settings_answer(const ObsServices& s, std::string_view text);  // "c"
void obs_v5_filter_settings_answer(const ObsServices& s, std::string_view text);  // "C"

}  // namespace integrations::obs
