// The channel points window's list of rewards: the two list replies (every
// reward of the channel, and those the program may manage), merged by id
// into one list whose rewards carry "owned", then sorted by a column. The
// changes Twitch confirms (a created, edited or deleted reward) land in it
// by the reward's id, never by a row number. The list owns every reward
// map it holds and frees what it replaces.
#pragma once

#include <string>
#include <string_view>

#include "integrations/twitch/reward_windows.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::channel_points {

enum class ListState { Waiting, Failed, Loaded };

struct RewardList {
  // `whole_map` and `own_whole_map`: a decoded reply ("data" holds the
  // rewards) once its state is Loaded.
  rt::Handle whole = rt::kNoHandle;
  rt::Handle own = rt::kNoHandle;
  ListState whole_state = ListState::Waiting;
  ListState own_state = ListState::Waiting;
  // `check_map`: both replies were examined; from then on the list is
  // ready (whole_state Loaded) or failed for good.
  bool checked = false;
  std::string sort_by;
  std::string last_sort;
};

// The sort columns.
inline constexpr std::string_view kSortOn = "is_enabled", kSortTitle = "title", kSortCost = "cost",
                                  kSortOwned = "owned";
// Twitch's limit of custom rewards per channel.
inline constexpr std::size_t kMaxRewards = 50;

// A reply came: `list` (kNoHandle when its body did not decode) is taken
// over. Before the check it fills its slot. After it, a list is merged into
// what the window shows: the rewards of a new full list keep the owned
// marks the old one gave by id, and a new list of manageable rewards marks
// the shown ones anew; the order stays the sort the user chose.
void receive_list(rt::Runtime& runtime, RewardList& list, integrations::twitch::RewardListKind kind, rt::Handle reply);

// The loading check of a drawn frame: once neither reply is waiting, marks
// the list checked and merges (both loaded) or fails it (either failed).
// True in the frame it changed.
bool check_lists(rt::Runtime& runtime, RewardList& list);

// The merge: "owned" on every reward whose id the manageable list holds
// (each id marks one reward), the manageable list freed, then sorted by cost.
void merge_owned(rt::Runtime& runtime, RewardList& list);

// Sorts by `sort_by`, the direction following the column's rule and
// `last_sort` (a repeated request reverses), and updates `last_sort`.
void sort_rewards(rt::Runtime& runtime, RewardList& list);

// The "data" list of the shown rewards, or kNoHandle while there is none.
rt::Handle rewards(rt::Runtime& runtime, const RewardList& list);
std::size_t reward_count(rt::Runtime& runtime, const RewardList& list);
// The reward with this id, or kNoHandle.
rt::Handle find_reward(rt::Runtime& runtime, const RewardList& list, std::string_view id);
std::string reward_id(rt::Runtime& runtime, rt::Handle reward);

// What Twitch confirmed. Each takes the reward map over.
void add_created(rt::Runtime& runtime, RewardList& list, rt::Handle reward);
void replace_edited(rt::Runtime& runtime, RewardList& list, rt::Handle reward);
// False when no reward has the id.
bool remove_reward(rt::Runtime& runtime, RewardList& list, std::string_view id);

// Frees whatever the list holds.
void free_lists(rt::Runtime& runtime, RewardList& list);

}  // namespace ui::channel_points
