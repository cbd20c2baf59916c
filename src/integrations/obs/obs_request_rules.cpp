/*
 * Tells from the letter after a key whether a settings text spells its value as true or false, and
 * logs outgoing requests only while `record_obs` is on.
 */
#include "integrations/obs/obs_request_rules.h"

#include <algorithm>

#include "core/timers/timer_queue.h"
#include "net/router/traffic_log.h"

namespace integrations::obs {

std::string obs_packed_settings_text(std::string_view text) {
  std::string packed(text);
  std::erase(packed, ' ');
  return packed;
}

bool obs_setting_written_as_boolean(std::string_view packed, std::string_view name) {
  // For the name `muted` the key is `muted":`, so in `{"muted":true}` the character after it is
  // `t` and the result is true; a written `1` gives false.
  const std::string key = std::string(name) + "\":";
  const std::size_t at = packed.find(key);
  if (at == std::string_view::npos || at + key.size() >= packed.size()) return false;
  const char written = packed[at + key.size()];
  return written == 't' || written == 'f';
}

void obs_log_sent_request(const ObsServices& s, std::string_view text) {
  if (!s.settings.record_obs) return;
  net::append_traffic_log(s.runtime, s.global_variable, s.timers.current_time(), "record_obs.txt",
                          "Send Message:" + std::string(text));
}

}  // namespace integrations::obs
