#include "runtime/containers/container_tree.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "runtime/runtime.h"

namespace rt {

namespace {

// Open addressing over (kind, handle) keys; handles are never 0.
class CopyTable {
 public:
  // The slot for the source's copy and whether it was just added.
  std::pair<Handle&, bool> find_or_add(Mark kind, Handle source) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const Handle key = tagged(kind, source);
    std::size_t i = home(key);
    while (slots_[i].key != 0) {
      if (slots_[i].key == key) return {slots_[i].copy, false};
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i].key = key;
    ++used_;
    return {slots_[i].copy, true};
  }

 private:
  struct Slot {
    Handle key = 0;
    Handle copy = kNoHandle;
  };
  static Handle tagged(Mark kind, Handle source) { return source * 2 + (kind == Mark::List ? 1 : 0); }
  std::size_t home(Handle key) const {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(key) * 0x9e3779b97f4a7c15ULL >> 32) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (slot.key == 0) continue;
      std::size_t i = home(slot.key);
      while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace

// The children still to free, last in first out. Most trees are a map or
// two deep, so the first few wait without a heap block.
class PendingChildren {
 public:
  bool empty() const { return count_ == 0 && more_.empty(); }
  void push(MarkedChild child) {
    if (count_ < near_.size()) near_[count_++] = child;
    else more_.push_back(child);
  }
  MarkedChild pop() {
    if (more_.empty()) return near_[--count_];
    const MarkedChild child = more_.back();
    more_.pop_back();
    return child;
  }

 private:
  std::array<MarkedChild, 16> near_;
  std::size_t count_ = 0;
  std::vector<MarkedChild> more_;
};

void ContainerTree::destroy_pending(Runtime& runtime, PendingChildren& pending) {
  MapStore::Impl& map_store = *runtime.maps().impl_;
  auto& maps = map_store.table;
  auto& lists = runtime.lists().impl_->table;
  // Each container leaves its table before its children are visited, so a
  // mark that leads back to it finds nothing to free.
  while (!pending.empty()) {
    const MarkedChild child = pending.pop();
    if (child.kind == Mark::Map) {
      std::optional<OrderedMap> map = maps.take(child.handle);
      if (!map) continue;
      if (map->may_hold_marks()) {
        for (std::int32_t i = map->head(); i != OrderedMap::kNone; i = map->next_of(i)) {
          const OrderedMap::Entry& entry = std::as_const(*map).at(i);
          if (entry.mark != Mark::None) pending.push({entry.mark, entry.value.handle()});
        }
      }
      map_store.retire(std::move(*map));
    } else if (child.kind == Mark::List) {
      std::optional<ListData> list = lists.take(child.handle);
      if (!list) continue;
      for (const ListElement& element : *list)
        if (element.mark != Mark::None) pending.push({element.mark, element.value.handle()});
    }
  }
}

void ContainerTree::destroy(Runtime& runtime, std::vector<MarkedChild> children) {
  PendingChildren pending;
  for (const MarkedChild& child : children) pending.push(child);
  destroy_pending(runtime, pending);
}

void ContainerTree::destroy(Runtime& runtime, MarkedChild child) {
  PendingChildren pending;
  pending.push(child);
  destroy_pending(runtime, pending);
}

bool ContainerTree::exists(Runtime& runtime, MarkedChild child) {
  switch (child.kind) {
    case Mark::Map:
      return runtime.maps().impl_->table.find(child.handle) != nullptr;
    case Mark::List:
      return runtime.lists().impl_->table.find(child.handle) != nullptr;
    case Mark::None:
      break;
  }
  return false;
}

void ContainerTree::hand_to_user(Runtime& runtime, MarkedChild root) {
  auto& maps = runtime.maps().impl_->table;
  auto& lists = runtime.lists().impl_->table;
  PendingChildren pending;
  pending.push(root);
  while (!pending.empty()) {
    const MarkedChild child = pending.pop();
    if (child.kind == Mark::Map) {
      const OrderedMap* map = maps.find(child.handle);
      if (!map || maps.for_user(child.handle)) continue;
      maps.set_for_user(child.handle);
      for (std::int32_t i = map->head(); i != OrderedMap::kNone; i = map->next_of(i)) {
        const OrderedMap::Entry& entry = map->at(i);
        if (entry.mark != Mark::None) pending.push({entry.mark, entry.value.handle()});
      }
    } else if (child.kind == Mark::List) {
      const ListData* list = lists.find(child.handle);
      if (!list || lists.for_user(child.handle)) continue;
      lists.set_for_user(child.handle);
      for (const ListElement& element : *list)
        if (element.mark != Mark::None) pending.push({element.mark, element.value.handle()});
    }
  }
}

void ContainerTree::inherit_owner(Runtime& runtime, Mark parent_kind, Handle parent, MarkedChild child) {
  const bool users = parent_kind == Mark::Map ? runtime.maps().impl_->table.for_user(parent)
                                              : runtime.lists().impl_->table.for_user(parent);
  if (users) hand_to_user(runtime, child);
}

Handle ContainerTree::copy(Runtime& runtime, MarkedChild root) {
  auto& maps = runtime.maps().impl_->table;
  auto& lists = runtime.lists().impl_->table;

  // Source (kind, handle) to its copy's handle: a child reached twice is
  // copied once. A flat table: a tree of many small containers would
  // otherwise cost a heap block per container twice over.
  CopyTable copies;
  struct Job {
    Mark kind;
    Handle source;
    Handle target;
  };
  std::vector<Job> jobs;

  auto copy_of = [&](Mark kind, Handle source) -> Handle {
    auto [copy, added] = copies.find_or_add(kind, source);
    if (added) {
      copy = kind == Mark::Map ? runtime.maps().impl_->create() : lists.add();
      jobs.push_back({kind, source, copy});
    }
    return copy;
  };
  // A marked value becomes the copy of its child; a mark whose child is
  // already gone is dropped and the number kept.
  auto retarget = [&](Value& value, Mark& mark) {
    if (mark == Mark::None) return;
    if (exists(runtime, {mark, value.handle()})) value = Value(static_cast<double>(copy_of(mark, value.handle())));
    else mark = Mark::None;
  };

  if (!exists(runtime, root)) throw RuntimeError("deep copy of a container that does not exist");
  Handle result = copy_of(root.kind, root.handle);

  // In the order the children were met, so a list's elements are copied,
  // and later walked, at ascending addresses.
  for (std::size_t next = 0; next < jobs.size(); ++next) {
    const Job job = jobs[next];
    // Containers are copied whole (a map keeps its order and index), then
    // only the marked values are pointed at their children's copies. Adding
    // copies never moves a container, so `target` stays valid meanwhile.
    if (job.kind == Mark::Map) {
      OrderedMap& source = maps.get(job.source);
      OrderedMap& target = maps.get(job.target);
      // A map without children shares its entries with the copy until one
      // of them changes: most records of a copied tree never do (an undo
      // step copies every record of a list to change one or two).
      const bool childless = source.share_all();
      target = source;
      if (childless) continue;
      for (std::int32_t i = target.head(); i != OrderedMap::kNone; i = target.next_of(i)) {
        // Read first: shared entries are never marked and stay shared.
        if (std::as_const(target).at(i).mark == Mark::None) continue;
        OrderedMap::Entry& entry = target.at(i);
        retarget(entry.value, entry.mark);
      }
    } else {
      ListData& target = lists.get(job.target);
      target = lists.get(job.source);
      for (ListElement& element : target) retarget(element.value, element.mark);
    }
  }
  return result;
}

}  // namespace rt
