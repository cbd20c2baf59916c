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

// Whom a run works for, from what started it (runtime/side.h). A run is
// the streamer's, an event's or a stranger's, never the program's.
using RunSide = rt::Side;

// The side of the runs each trigger type's events start; position = id.
// The streamer's: a hotkey typed on the keyboard (one the program pressed
// itself keeps the side of the run that pressed it), a companion app's
// press and the command editor's run. An event's: a timer, OBS acting on
// what no run of ours asked (one that answers a run's request keeps that
// run's side) and the program's own events. A stranger's: what people
// watching can set off, and an extension's events, which come from whatever
// it listens to (another site's chat, tips). Trigger Button and the delayed
// one are fired by a run, whose side the runs they start keep: those two
// rows are never read, and say Stranger so that a slip stays bounded.
inline constexpr std::array<RunSide, 26> kTriggerTypeSides = {
    RunSide::Stranger,  // twitchchat
    RunSide::Stranger,  // twitchsub
    RunSide::Stranger,  // twitchcommunitygift
    RunSide::Stranger,  // twitchredeem
    RunSide::Stranger,  // twitchraid
    RunSide::Stranger,  // twitchbits
    RunSide::Stranger,  // twitchfollower
    RunSide::Streamer,  // hotkey
    RunSide::Event,     // timer
    RunSide::Event,     // obstrigger
    RunSide::Event,     // druvo: Startup, Shutdown, Reset, Deck Reload ...
    RunSide::Stranger,  // twitchmoderation
    RunSide::Stranger,  // extensiontrigger
    RunSide::Stranger,  // twitchwhispers
    RunSide::Stranger,  // twitchhost
    RunSide::Stranger,  // twitchprediction
    RunSide::Stranger,  // twitchpoll
    RunSide::Stranger,  // twitchhypetrain
    RunSide::Stranger,  // youtubechat
    RunSide::Stranger,  // youtubesubscriber
    RunSide::Stranger,  // youtubesuperchat
    RunSide::Stranger,  // youtubesupersticker
    RunSide::Stranger,  // youtubemember
    RunSide::Streamer,  // Druvo Deck: a companion app's press, the command editor's run
    RunSide::Stranger,  // triggerbutton: the firing run's side
    RunSide::Stranger,  // triggerbuttondelay: the firing run's side
};
static_assert(kTriggerTypeSides.size() == kTriggerTypeNames.size(), "every named trigger type has its side");

// A type without a row (outside input may name any number) is a stranger's.
constexpr RunSide run_side_of(int type) {
  if (type < 0 || type >= static_cast<int>(kTriggerTypeSides.size())) return RunSide::Stranger;
  return kTriggerTypeSides[static_cast<std::size_t>(type)];
}
constexpr RunSide run_side_of(TriggerType type) { return run_side_of(id_of(type)); }

}  // namespace model
