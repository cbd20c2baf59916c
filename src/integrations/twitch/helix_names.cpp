/*
 * Trims and cleans reward titles in place inside a decoded body, running them through the
 * line-joining helper that helix_name also offers for any other name.
 */
#include "integrations/twitch/helix_names.h"

#include "core/utils/text_folding.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

std::string helix_name(std::string_view text, std::size_t max_characters) {
  return core::joined_line(text, max_characters);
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
    // A nested object or list under "title" is stored as a marked handle, so only unmarked text is
    // rewritten.
    if (maps.mark(reward, "title") == rt::Mark::None && title.is_string())
      maps.set(reward, "title", helix_name(title.string(), kTwitchRewardTitleChars));
  }
}

}  // namespace integrations::twitch
