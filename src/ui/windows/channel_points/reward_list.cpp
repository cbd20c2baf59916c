#include "ui/windows/channel_points/reward_list.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace ui::channel_points {

namespace {

using integrations::twitch::RewardListKind;

constexpr double kTolerance = 0.00001;

// One reward's value in the sort column: numbers and booleans by number
// (false 0, true 1), texts byte by byte; a text sorts after every number.
struct SortValue {
  bool text = false;
  double number = 0;
  std::string bytes;
};

SortValue sort_value(rt::Runtime& runtime, rt::Handle reward, std::string_view key) {
  const rt::Value value = runtime.maps().find(reward, key);
  if (value.is_string()) return {true, 0, value.string()};
  if (value.is_real() || value.is_bool()) return {false, value.real(), {}};
  return {};
}

bool value_less(const SortValue& a, const SortValue& b) {
  if (a.text != b.text) return !a.text;
  if (a.text) return a.bytes < b.bytes;  // std::string compares as unsigned bytes
  return a.number < b.number - kTolerance;
}

bool value_equal(const SortValue& a, const SortValue& b) {
  if (a.text != b.text) return false;
  return a.text ? a.bytes == b.bytes : std::fabs(a.number - b.number) <= kTolerance;
}

bool yes_no_column(std::string_view key) { return key == kSortOn || key == kSortOwned; }

// Reorders the rewards by `key`. Rewards of equal value take the order the
// pass gives them, as they always have.
void sort_in(rt::Runtime& runtime, rt::Handle data, std::string_view key, bool ascending) {
  rt::ListStore& lists = runtime.lists();
  std::vector<rt::Value> items;
  std::vector<SortValue> values;
  const std::size_t n = lists.size(data);
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    items.push_back(lists.get(data, at));
    values.push_back(lists.is_map(data, at) ? sort_value(runtime, lists.get(data, at).handle(), key) : SortValue{});
  }
  std::vector<SortValue> wanted = values;
  std::stable_sort(wanted.begin(), wanted.end(), value_less);
  if (!ascending) std::reverse(wanted.begin(), wanted.end());
  std::vector<bool> maps_at;
  for (std::size_t i = 0; i < n; ++i) maps_at.push_back(lists.is_map(data, static_cast<std::ptrdiff_t>(i)));
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i; j < n; ++j) {
      if (!value_equal(values[j], wanted[i])) continue;
      std::rotate(items.begin() + i, items.begin() + j, items.begin() + j + 1);
      std::rotate(values.begin() + i, values.begin() + j, values.begin() + j + 1);
      std::rotate(maps_at.begin() + i, maps_at.begin() + j, maps_at.begin() + j + 1);
    }
  }
  // The same maps in the new order: taken out and put back, never copied.
  for (std::size_t i = n; i-- > 0;) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.is_map(data, at))
      (void)lists.take(data, at);
    else
      lists.remove(data, at);
  }
  for (std::size_t i = 0; i < n; ++i) {
    lists.add(data, items[i]);
    if (maps_at[i]) lists.mark_map(data, static_cast<std::ptrdiff_t>(i));
  }
}

// The direction the list was last sorted in by `sort_by`.
bool current_direction_ascending(const RewardList& list) {
  return yes_no_column(list.sort_by) ? list.last_sort != list.sort_by : list.last_sort == list.sort_by;
}

rt::Handle data_of(rt::Runtime& runtime, rt::Handle reply) {
  rt::MapStore& maps = runtime.maps();
  if (reply == rt::kNoHandle || !maps.exists(reply) || !maps.is_list(reply, "data")) return rt::kNoHandle;
  return maps.find(reply, "data").handle();
}

std::vector<std::string> ids_of(rt::Runtime& runtime, rt::Handle reply, bool owned_only) {
  std::vector<std::string> ids;
  const rt::Handle data = data_of(runtime, reply);
  if (data == rt::kNoHandle) return ids;
  rt::ListStore& lists = runtime.lists();
  for (std::size_t i = 0; i < lists.size(data); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(data, at)) continue;
    const rt::Handle reward = lists.get(data, at).handle();
    if (owned_only && !runtime.maps().find(reward, "owned").truthy()) continue;
    ids.push_back(reward_id(runtime, reward));
  }
  return ids;
}

// "owned" on every reward of the shown list: true for the first reward of
// each id in `owned_ids`, false for all others.
void mark_owned(rt::Runtime& runtime, rt::Handle whole, std::vector<std::string> owned_ids) {
  const rt::Handle data = data_of(runtime, whole);
  if (data == rt::kNoHandle) return;
  rt::ListStore& lists = runtime.lists();
  for (std::size_t i = 0; i < lists.size(data); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (!lists.is_map(data, at)) continue;
    const rt::Handle reward = lists.get(data, at).handle();
    const auto found = std::find(owned_ids.begin(), owned_ids.end(), reward_id(runtime, reward));
    const bool owned = found != owned_ids.end();
    if (owned) owned_ids.erase(found);
    runtime.maps().set(reward, "owned", rt::Value::boolean(owned));
  }
}

void free_map(rt::Runtime& runtime, rt::Handle& map) {
  if (map != rt::kNoHandle && runtime.maps().exists(map)) runtime.maps().destroy(map);
  map = rt::kNoHandle;
}

void fill_slot(rt::Runtime& runtime, rt::Handle& slot, ListState& state, rt::Handle reply) {
  free_map(runtime, slot);
  slot = reply;
  state = reply == rt::kNoHandle ? ListState::Failed : ListState::Loaded;
}

}  // namespace

std::string reward_id(rt::Runtime& runtime, rt::Handle reward) {
  const rt::Value id = runtime.maps().find(reward, "id");
  return id.is_string() ? id.string() : std::string();
}

void receive_list(rt::Runtime& runtime, RewardList& list, RewardListKind kind, rt::Handle reply) {
  const bool all = kind == RewardListKind::All;
  if (!list.checked) {
    if (all)
      fill_slot(runtime, list.whole, list.whole_state, reply);
    else
      fill_slot(runtime, list.own, list.own_state, reply);
    return;
  }
  // After the check: a failed window stays failed, and a list that did not
  // decode leaves the shown one as it is.
  if (list.whole_state != ListState::Loaded || data_of(runtime, reply) == rt::kNoHandle) {
    free_map(runtime, reply);
    return;
  }
  if (all) {
    mark_owned(runtime, reply, ids_of(runtime, list.whole, true));
    free_map(runtime, list.whole);
    list.whole = reply;
    if (!list.sort_by.empty())
      sort_in(runtime, data_of(runtime, list.whole), list.sort_by, current_direction_ascending(list));
  } else {
    mark_owned(runtime, list.whole, ids_of(runtime, reply, false));
    free_map(runtime, reply);
  }
}

bool check_lists(rt::Runtime& runtime, RewardList& list) {
  if (list.checked || list.whole_state == ListState::Waiting || list.own_state == ListState::Waiting) return false;
  list.checked = true;
  if (list.whole_state == ListState::Loaded && list.own_state == ListState::Loaded &&
      data_of(runtime, list.whole) != rt::kNoHandle) {
    merge_owned(runtime, list);
    return true;
  }
  free_map(runtime, list.whole);
  free_map(runtime, list.own);
  list.whole_state = list.own_state = ListState::Failed;
  return true;
}

void merge_owned(rt::Runtime& runtime, RewardList& list) {
  mark_owned(runtime, list.whole, ids_of(runtime, list.own, false));
  free_map(runtime, list.own);
  list.sort_by = std::string(kSortCost);
  sort_rewards(runtime, list);
}

void sort_rewards(rt::Runtime& runtime, RewardList& list) {
  const rt::Handle data = rewards(runtime, list);
  const std::string& key = list.sort_by;
  const bool ascending = yes_no_column(key) ? list.last_sort == key : list.last_sort != key;
  if (data != rt::kNoHandle) sort_in(runtime, data, key, ascending);
  list.last_sort = list.last_sort == key ? std::string() : key;
}

rt::Handle rewards(rt::Runtime& runtime, const RewardList& list) {
  return list.whole_state == ListState::Loaded ? data_of(runtime, list.whole) : rt::kNoHandle;
}

std::size_t reward_count(rt::Runtime& runtime, const RewardList& list) {
  const rt::Handle data = rewards(runtime, list);
  return data == rt::kNoHandle ? 0 : runtime.lists().size(data);
}

rt::Handle find_reward(rt::Runtime& runtime, const RewardList& list, std::string_view id) {
  const rt::Handle data = rewards(runtime, list);
  if (data == rt::kNoHandle || id.empty()) return rt::kNoHandle;
  rt::ListStore& lists = runtime.lists();
  for (std::size_t i = 0; i < lists.size(data); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.is_map(data, at) && reward_id(runtime, lists.get(data, at).handle()) == id)
      return lists.get(data, at).handle();
  }
  return rt::kNoHandle;
}

void add_created(rt::Runtime& runtime, RewardList& list, rt::Handle reward) {
  const rt::Handle data = rewards(runtime, list);
  if (data == rt::kNoHandle || !list.checked) {
    free_map(runtime, reward);
    return;
  }
  runtime.maps().set(reward, "owned", rt::Value::boolean(true));
  runtime.lists().insert(data, 0, rt::Value(static_cast<double>(reward)));
  runtime.lists().mark_map(data, 0);
}

void replace_edited(rt::Runtime& runtime, RewardList& list, rt::Handle reward) {
  const rt::Handle data = rewards(runtime, list);
  const std::string id = reward_id(runtime, reward);
  rt::ListStore& lists = runtime.lists();
  if (data != rt::kNoHandle && !id.empty()) {
    for (std::size_t i = 0; i < lists.size(data); ++i) {
      const auto at = static_cast<std::ptrdiff_t>(i);
      if (!lists.is_map(data, at)) continue;
      const rt::Handle old = lists.get(data, at).handle();
      if (reward_id(runtime, old) != id) continue;
      if (runtime.maps().has(old, "owned")) runtime.maps().set(reward, "owned", runtime.maps().find(old, "owned"));
      lists.remove(data, at);  // frees the old reward
      lists.insert(data, at, rt::Value(static_cast<double>(reward)));
      lists.mark_map(data, at);
      return;
    }
  }
  free_map(runtime, reward);
}

bool remove_reward(rt::Runtime& runtime, RewardList& list, std::string_view id) {
  const rt::Handle data = rewards(runtime, list);
  if (data == rt::kNoHandle || id.empty()) return false;
  rt::ListStore& lists = runtime.lists();
  for (std::size_t i = 0; i < lists.size(data); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.is_map(data, at) && reward_id(runtime, lists.get(data, at).handle()) == id) {
      lists.remove(data, at);
      return true;
    }
  }
  return false;
}

void free_lists(rt::Runtime& runtime, RewardList& list) {
  free_map(runtime, list.whole);
  free_map(runtime, list.own);
}

}  // namespace ui::channel_points
