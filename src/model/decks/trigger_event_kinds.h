// The kinds of the Twitch event triggers (moderation, prediction, poll,
// hype train). A kind is its position: the PubSub event sources send it as
// the event's "type" and a trigger record stores it under `type`, so the
// order is fixed; the names are what the trigger editor shows and what the
// runs see as the event's text.
#pragma once

#include <array>
#include <string_view>

namespace model {

inline constexpr std::array<std::string_view, 17> kModerationKinds = {
    "ban",         "unban",          "timeout",          "untimeout",       "clear chat",           "raid",
    "unraid",      "host",           "unhost",           "emote only",      "emote only off",       "followers only",
    "followers only off", "subscribers only", "subscribers only off", "slow mode", "slow mode off"};
inline constexpr std::array<std::string_view, 5> kPredictionKinds = {"Created", "Voted", "Locked", "Resolved",
                                                                     "Canceled"};
inline constexpr std::array<std::string_view, 4> kPollKinds = {"Created", "Voted", "Ended", "Archived"};
inline constexpr std::array<std::string_view, 7> kHypeTrainKinds = {
    "Approaching", "Started", "Updated", "Leveled Up", "Ended", "Cooldown Expired", "Progressed"};

}  // namespace model
