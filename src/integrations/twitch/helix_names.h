// Names that come from Twitch (logins, display names, reward titles), kept
// as Twitch itself bounds them: no longer than its own limits, and without
// what would break a line, turn words round or hide text where they are
// shown, whatever a broken or hostile host sends. Lengths count characters
// (UTF-8 code points); a cut never splits one, nor parts a flag or a
// variation selector from its character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace integrations::twitch {

inline constexpr std::size_t kTwitchLoginChars = 25;
inline constexpr std::size_t kTwitchDisplayNameChars = 25;
inline constexpr std::size_t kTwitchRewardTitleChars = 45;
// "partner", "affiliate" or empty; kept as the program always cut it.
inline constexpr std::size_t kTwitchBroadcasterTypeChars = 101;

// The text's folding (core/utils/text_folding.h) with its breaks (the
// controls, the line and paragraph separators) and the characters it drops
// (bidi controls, invisible formatting, stray tags) left out, each
// ill-formed byte U+FFFD, cut after `max_characters` characters.
std::string helix_name(std::string_view text, std::size_t max_characters);

// The "title" of every reward in a decoded Helix body's "data" list, made
// a helix_name; a title that is no text is left as it is.
void clean_reward_titles(rt::Runtime& runtime, rt::Handle body);

}  // namespace integrations::twitch
