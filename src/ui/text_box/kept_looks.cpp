/*
 * Keeps composed looks in a list ordered by use, with a map from box to list node. A caller takes
 * a look with use, fills it, then calls settle, which recounts it and evicts from the back.
 */
#include "ui/text_box/kept_looks.h"

#include <iterator>

#include "runtime/graphics/display.h"

namespace ui::text_box {

KeptLook& KeptLooks::use(std::int64_t box) {
  if (auto found = index_.find(box); found != index_.end()) {
    // Splicing moves the node itself, so the iterator in index_ stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->look;
  }
  order_.push_front(Entry{box, {}, 0});
  index_.emplace(box, order_.begin());
  return order_.front().look;
}

void KeptLooks::settle(std::int64_t box, rt::Display& display) {
  const auto found = index_.find(box);
  if (found == index_.end()) return;
  Entry& entry = *found->second;
  std::size_t bytes = entry.look.text.string().size() + entry.look.before + entry.look.selected;
  if (display.surface_exists(entry.look.surface))
    bytes += std::size_t{4} * static_cast<std::size_t>(display.surface_width(entry.look.surface)) *
             static_cast<std::size_t>(display.surface_height(entry.look.surface));
  // The entry's old count comes off first: a total of 100 with an entry grown from 30 to 50
  // becomes 120.
  bytes_ = bytes_ - entry.bytes + bytes;
  entry.bytes = bytes;
  while (bytes_ > max_bytes_ && order_.size() > 1) {
    auto oldest = std::prev(order_.end());
    if (oldest == found->second) oldest = std::prev(oldest);
    if (display.surface_exists(oldest->look.surface)) display.surface_free(oldest->look.surface);
    bytes_ -= oldest->bytes;
    index_.erase(oldest->box);
    order_.erase(oldest);
  }
}

}  // namespace ui::text_box
