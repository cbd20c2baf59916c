#include "model/decks/hotkey_index.h"

#include <algorithm>

#include "model/decks/trigger_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

namespace {

// The code a key value is asked about, as the hotkey check truncates it;
// -1 for a key that can never be down.
int key_code(const rt::Value& key) {
  if (!key.is_number()) return -1;
  const double real = key.real();
  if (!(real > -1 && real < HotkeyIndex::kKeyCodes)) return -1;
  return static_cast<int>(real);
}

}  // namespace

void HotkeyIndex::build(rt::Runtime& runtime, rt::Handle hotkey_list) {
  const rt::ListStore& lists = runtime.lists();
  const rt::MapStore& maps = runtime.maps();
  list_ = hotkey_list;
  group_keys_.clear();
  keys_.clear();
  look_all_ = true;
  if (!lists.exists(hotkey_list)) return;
  const std::size_t groups = lists.size(hotkey_list);
  group_keys_.resize(groups, -1);
  KeysDown used;
  for (std::size_t g = 0; g < groups; ++g) {
    const rt::Handle group = lists.get(hotkey_list, static_cast<std::ptrdiff_t>(g)).handle();
    if (!lists.exists(group) || lists.size(group) == 0) continue;
    const rt::Handle first = lists.get(group, 0).handle();
    if (!maps.exists(first)) continue;
    const int code = key_code(maps.find(first, trigger_keys::key));
    group_keys_[g] = code;
    if (code >= 0) used.set(static_cast<std::size_t>(code));
  }
  for (int code = 0; code < kKeyCodes; ++code)
    if (used.test(static_cast<std::size_t>(code))) keys_.push_back(code);
}

std::vector<std::uint32_t> HotkeyIndex::look(const KeysDown& down, int modifiers) {
  std::vector<std::uint32_t> groups;
  const bool modifiers_changed = modifiers != seen_modifiers_;
  if (look_all_) {
    groups.resize(group_keys_.size());
    for (std::size_t g = 0; g < groups.size(); ++g) groups[g] = static_cast<std::uint32_t>(g);
  } else if (down != seen_down_ || modifiers_changed) {
    const KeysDown changed = down ^ seen_down_;
    for (std::size_t g = 0; g < group_keys_.size(); ++g) {
      const int code = group_keys_[g];
      if (code < 0) continue;
      const auto bit = static_cast<std::size_t>(code);
      if (changed.test(bit) || (modifiers_changed && down.test(bit))) groups.push_back(static_cast<std::uint32_t>(g));
    }
  }
  look_all_ = false;
  seen_down_ = down;
  seen_modifiers_ = modifiers;
  return groups;
}

}  // namespace model
