// Trigger type ids: the position of a trigger type in the trigger type list,
// stored in every trigger record (`trg`) and in the event data of a run.
// Triggers, the button index, the global variables and start-up all name
// them from here.
#pragma once

#include <array>
#include <string_view>

namespace model {

enum class TriggerType : int {
  TwitchChat = 0,
  TwitchSub = 1,
  TwitchCommunityGift = 2,
  TwitchRedeem = 3,
  TwitchRaid = 4,
  TwitchBits = 5,
  TwitchFollower = 6,
  Hotkey = 7,
  RepeatInterval = 8,  // "timer"
  Obs = 9,
  System = 10,  // the program's own events: Startup, Shutdown, Reset, Deck Reload
  TwitchModeration = 11,
  Extension = 12,
  TwitchWhispers = 13,
  TwitchHost = 14,
  TwitchPrediction = 15,
  TwitchPoll = 16,
  TwitchHypeTrain = 17,
  YouTubeChat = 18,
  YouTubeSubscriber = 19,
  YouTubeSuperChat = 20,
  YouTubeSuperSticker = 21,
  YouTubeMember = 22,
  DruvoDeck = 23,
  TriggerButton = 24,
  TriggerButtonDelay = 25,
};

// Ids 0..29 each have a list in `truckers`; those past the named ones are
// kept free for types to come.
inline constexpr int kTriggerTypeCount = 30;

// The names the global variable `trigger_type` lists; position = id.
inline constexpr std::array<std::string_view, 26> kTriggerTypeNames = {
    "twitchchat",          "twitchsub",         "twitchcommunitygift", "twitchredeem",
    "twitchraid",          "twitchbits",        "twitchfollower",      "hotkey",
    "timer",               "obstrigger",        "druvo",               "twitchmoderation",
    "extensiontrigger",    "twitchwhispers",    "twitchhost",          "twitchprediction",
    "twitchpoll",          "twitchhypetrain",   "youtubechat",         "youtubesubscriber",
    "youtubesuperchat",    "youtubesupersticker", "youtubemember",     "Druvo Deck",
    "triggerbutton",       "triggerbuttondelay"};
static_assert(kTriggerTypeNames.size() == static_cast<std::size_t>(TriggerType::TriggerButtonDelay) + 1,
              "every named trigger type has its name, in id order");
static_assert(kTriggerTypeNames.size() <= kTriggerTypeCount);

constexpr int id_of(TriggerType type) { return static_cast<int>(type); }

}  // namespace model
