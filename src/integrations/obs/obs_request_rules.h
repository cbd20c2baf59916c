// Rules the protocol 4 and protocol 5 request builders share: the item id
// written into a source name, the settings text's own word for a boolean,
// and the traffic log entry of a request sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "integrations/obs/obs_services.h"
#include "runtime/value.h"

namespace integrations::obs {

// The id of an item id text ("#", a space, then the id in the next six
// characters), or nothing for any other value, and for such a text with no
// number where the id belongs.
std::optional<double> obs_item_id_of(const rt::Value& source_name);

// JSON reads true and false as 1 and 0; the settings text itself tells them
// apart. `packed` is the text without its spaces (obs_packed_settings_text);
// only the first `name":` in it counts, wherever it stands.
std::string obs_packed_settings_text(std::string_view text);
bool obs_setting_written_as_boolean(std::string_view packed, std::string_view name);

// One "Send Message:" entry in "record_obs.txt" when the log is on.
void obs_log_sent_request(const ObsServices& s, std::string_view text);

}  // namespace integrations::obs
