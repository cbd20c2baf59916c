#include "integrations/obs/obs_request_rules.h"

#include <algorithm>

#include "core/timers/timer_queue.h"
#include "net/router/traffic_log.h"

namespace integrations::obs {
namespace request_rules {
// The characters of an item id text that hold the id.
constexpr std::size_t kItemIdDigits = 6;
}  // namespace request_rules

std::optional<double> obs_item_id_of(const rt::Value& source_name) {
  if (!source_name.is_string()) return std::nullopt;
  const std::string& text = source_name.string();
  if (text.size() < 2 || text[0] != '#' || text[1] != ' ') return std::nullopt;
  const std::string_view digits = std::string_view(text).substr(2, request_rules::kItemIdDigits);
  std::size_t at = digits.find_first_not_of(' ');
  if (at == std::string_view::npos || digits[at] < '0' || digits[at] > '9') return std::nullopt;
  double id = 0;
  for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) id = id * 10 + (digits[at] - '0');
  return id;
}

std::string obs_packed_settings_text(std::string_view text) {
  std::string packed(text);
  std::erase(packed, ' ');
  return packed;
}

bool obs_setting_written_as_boolean(std::string_view packed, std::string_view name) {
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
