// Trigger type ids: the position of a trigger type in the trigger type list,
// stored in every trigger record (`trg`) and in the event data of a run.
// Triggers, the button index, the global variables and start-up all name
// them from here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "runtime/side.h"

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

// The side of the runs each trigger type's events start (never the
// program's: that side is for its own dialogs); position = id.
// The streamer's: a hotkey typed on the keyboard (one the program pressed
// itself keeps the side of the run that pressed it), a companion app's
// press and the command editor's run. An event's: a timer, OBS acting on
// what no run of ours asked (one that answers a run's request keeps that
// run's side) and the program's own events. A stranger's: what people
// watching can set off, and an extension's events, which come from whatever
// it listens to (another site's chat, tips). Trigger Button and the delayed
// one are fired by a run, whose side the runs they start keep: those two
// rows are never read, and say Stranger so that a slip stays bounded.
inline constexpr std::array<rt::Side, 26> kTriggerTypeSides = {
    rt::Side::Stranger,  // twitchchat
    rt::Side::Stranger,  // twitchsub
    rt::Side::Stranger,  // twitchcommunitygift
    rt::Side::Stranger,  // twitchredeem
    rt::Side::Stranger,  // twitchraid
    rt::Side::Stranger,  // twitchbits
    rt::Side::Stranger,  // twitchfollower
    rt::Side::Streamer,  // hotkey
    rt::Side::Event,     // timer
    rt::Side::Event,     // obstrigger
    rt::Side::Event,     // druvo: Startup, Shutdown, Reset, Deck Reload ...
    rt::Side::Stranger,  // twitchmoderation
    rt::Side::Stranger,  // extensiontrigger
    rt::Side::Stranger,  // twitchwhispers
    rt::Side::Stranger,  // twitchhost
    rt::Side::Stranger,  // twitchprediction
    rt::Side::Stranger,  // twitchpoll
    rt::Side::Stranger,  // twitchhypetrain
    rt::Side::Stranger,  // youtubechat
    rt::Side::Stranger,  // youtubesubscriber
    rt::Side::Stranger,  // youtubesuperchat
    rt::Side::Stranger,  // youtubesupersticker
    rt::Side::Stranger,  // youtubemember
    rt::Side::Streamer,  // Druvo Deck: a companion app's press, the command editor's run
    rt::Side::Stranger,  // triggerbutton: the firing run's side
    rt::Side::Stranger,  // triggerbuttondelay: the firing run's side
};
static_assert(kTriggerTypeSides.size() == kTriggerTypeNames.size(), "every named trigger type has its side");

// A type without a row (outside input may name any number) is a stranger's.
constexpr rt::Side run_side_of(int type) {
  if (type < 0 || type >= static_cast<int>(kTriggerTypeSides.size())) return rt::Side::Stranger;
  return kTriggerTypeSides[static_cast<std::size_t>(type)];
}
constexpr rt::Side run_side_of(TriggerType type) { return run_side_of(id_of(type)); }

}  // namespace model
