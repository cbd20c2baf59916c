#include "integrations/twitch/helix_names.h"

#include <algorithm>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

std::string helix_name(std::string_view text, std::size_t max_characters) {
  std::string kept;
  kept.reserve(std::min(text.size(), max_characters * 4));
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) continue;
    // U+0080 to U+009F, the C1 controls.
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) {
        ++i;
        continue;
      }
    }
    const bool continuation = (byte & 0xc0) == 0x80;
    if (!continuation && ++characters > max_characters) break;
    kept += static_cast<char>(byte);
  }
  return kept;
}

void clean_reward_titles(rt::Runtime& runtime, rt::Handle body) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(body) || !maps.is_list(body, "data")) return;
  const rt::Handle data = maps.find(body, "data").handle();
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(lists.size(data)); ++i) {
    if (!lists.is_map(data, i)) continue;
    const rt::Handle reward = lists.get(data, i).handle();
    const rt::Value title = maps.find(reward, "title");
    if (maps.mark(reward, "title") == rt::Mark::None && title.is_string())
      maps.set(reward, "title", helix_name(title.string(), kTwitchRewardTitleChars));
  }
}

}  // namespace integrations::twitch
