// Rules the protocol 4 and protocol 5 request builders share: the item id
// written into a source name, the settings text's own word for a boolean,
// and the traffic log entry of a request sent.
#pragma once

#include <string>
#include <string_view>

#include "engine/commands/obs_item_id.h"
#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// The item id text rule lives with the commands that read the caches too.
using engine::obs_item_id_of;

// JSON reads true and false as 1 and 0; the settings text itself tells them
// apart. `packed` is the text without its spaces (obs_packed_settings_text);
// only the first `name":` in it counts, wherever it stands.
std::string obs_packed_settings_text(std::string_view text);
bool obs_setting_written_as_boolean(std::string_view packed, std::string_view name);

// One "Send Message:" entry in "record_obs.txt" when the log is on.
void obs_log_sent_request(const ObsServices& s, std::string_view text);

}  // namespace integrations::obs
