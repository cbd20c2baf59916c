// trigger_hotkey_list's groups by the virtual-key code of their key, so the
// hotkey check looks at a group only when its key went down or up, or when
// the modifier keys changed while its key is held: after a look at every
// group, a group whose key state did not change has nothing to press or
// release. A look at every group comes after each rebuild of the list.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

class HotkeyIndex {
 public:
  // Virtual-key codes run from 0 to kKeyCodes - 1; a key outside them (or a
  // text) is never down.
  static constexpr int kKeyCodes = 256;
  using KeysDown = std::bitset<kKeyCodes>;

  // Whether it was built from this very list, with this many groups.
  bool built_for(rt::Handle hotkey_list, std::size_t groups) const {
    return hotkey_list == list_ && groups == group_keys_.size();
  }
  // Indexes the groups of the list by the key of their first record, as the
  // hotkey check reads it; the next look takes in every group.
  void build(rt::Runtime& runtime, rt::Handle hotkey_list);

  // The codes the groups wait on, each once, ascending.
  const std::vector<int>& keys() const { return keys_; }
  // The groups to look at, ascending, for the key state now (`down` holds
  // the state of every code in keys()) and the modifier keys held; the
  // state is kept for the next look. Nothing when the state is the last
  // look's.
  std::vector<std::uint32_t> look(const KeysDown& down, int modifiers);

 private:
  rt::Handle list_ = rt::kNoHandle;
  std::vector<int> group_keys_;  // per group: its code, or -1
  std::vector<int> keys_;
  bool look_all_ = true;
  KeysDown seen_down_;
  int seen_modifiers_ = 0;
};

}  // namespace model
