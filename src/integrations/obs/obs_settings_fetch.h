// The "Check Settings" buttons of the commands that change a source's or a
// filter's settings: one request for what is set now, sent on the
// command's OBS connection. The answer comes frames later and is shown by
// the settings inspector; nothing waits for it.
#pragma once

#include <optional>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// The request ids the reply routing knows these answers by.
inline constexpr const char* kSourceSettingsId = "c";
inline constexpr const char* kFilterSettingsId = "C";

enum class SettingsFetch {
  Sent,
  NoSource,      // "CommandsAlerts" "noSource"
  NoFilter,      // "CommandsAlerts" "noFilter"
  NotConnected,  // "OBS" "notConnected": nothing was sent
};

// `connection` is the command's "obsid" (its inserts are filled in here);
// `source` and `filter` go out as the command holds them. Without a filter
// the source's settings are asked for, with one the filter's. A connection
// that is not open, or not ready for requests yet (its protocol still
// unknown, or OBS 5 not done identifying the program), is sent nothing.
SettingsFetch obs_fetch_settings(const ObsServices& s, const rt::Value& connection, const rt::Value& source,
                                 const std::optional<rt::Value>& filter);

}  // namespace integrations::obs
