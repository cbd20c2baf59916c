// The storage behind maps and lists, and the walks over trees of marked
// children (deep destroy, deep copy) that cross from one kind to the other.
// Internal to the containers.
#pragma once

#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <cstdint>
#include <vector>

#include "runtime/containers/handle_table.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace rt {

struct MapStore::Impl {
  HandleTable<OrderedMap> table{"map"};
  // MapStore::changes_beside_reals.
  std::uint64_t changes_beside_reals = 0;

  // Maps are made and freed in bursts (an event per chat line, a reply per
  // request): a freed small map is kept, with its room, for the next one.
  Handle create(Owner owner = Owner::Program) {
    const bool for_user = owner == Owner::User;
    if (spare_maps.empty()) return table.add(OrderedMap(), for_user);
    const Handle map = table.add(std::move(spare_maps.back()), for_user);
    spare_maps.pop_back();
    return map;
  }
  void retire(OrderedMap&& map) {
    if (spare_maps.size() == kSpareMaps) return;
    // Empty, it keeps the room of a small map only.
    map.clear();
    spare_maps.push_back(std::move(map));
  }
  static constexpr std::size_t kSpareMaps = 32;
  std::vector<OrderedMap> spare_maps;

  // Programs store the same few text keys in thousands of maps: recent
  // ones are kept, so those maps share one copy of each key's text (less
  // memory, and lookups compare texts that are already in the cache).
  KeyView shared(const KeyView& key) {
    if (key.kind() != KeyView::Kind::Text || key.value() || key.text().size() > kSharedKeyLength) return key;
    const KeyBytes bytes(key.text());
    // Two keys a slot, the newer first: two keys of one slot that a program
    // stores by turns stay kept.
    RecentKey* kept = &recent_keys[2 * bytes.slot()];
    if (!kept[0].holds(bytes, key.text())) {
      if (kept[1].holds(bytes, key.text())) return KeyView(kept[1].key, key.text());
      kept[1] = std::move(kept[0]);
      kept[0] = {Value(key.text()), bytes};
    }
    return KeyView(kept[0].key, key.text());
  }
  static constexpr std::size_t kSharedKeyLength = 64;
  // A key's length and its first and last eight bytes (all of a key of up
  // to sixteen): where it is kept, and most of the compare with a kept key,
  // read once from the key and never from the kept text.
  struct KeyBytes {
    explicit KeyBytes(std::string_view text) : size(text.size()) {
      const char* data = text.data();
      if (size >= 8) {
        std::memcpy(&head, data, 8);
        std::memcpy(&tail, data + size - 8, 8);
        std::memcpy(&middle, data + size / 2 - 4, 8);
      } else if (size >= 4) {
        // Two overlapping halves: with the size, every byte of the key.
        std::uint32_t low = 0, high = 0;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + size - 4, 4);
        head = std::uint64_t{high} << 32 | low;
      } else if (size > 0) {
        head = static_cast<unsigned char>(data[0]) | static_cast<unsigned char>(data[size / 2]) << 8 |
               static_cast<unsigned char>(data[size - 1]) << 16;
      }
    }
    KeyBytes() = default;
    bool operator==(const KeyBytes& other) const {
      return size == other.size && head == other.head && tail == other.tail;
    }
    // Keys that differ only where no byte is read take turns.
    // One multiply: every stored key waits on this before its slot is read.
    std::size_t slot() const {
      const std::uint64_t x = head ^ std::rotl(tail, 23) ^ std::rotl(middle, 41) ^ size;
      return static_cast<std::size_t>((x * 0x9e3779b97f4a7c15ULL) >> (64 - kSlotBits));
    }
    std::size_t size = ~std::size_t{0};  // no key's
    std::uint64_t head = 0, tail = 0, middle = 0;
  };
  struct RecentKey {
    [[gnu::always_inline]] bool holds(const KeyBytes& other, std::string_view text) const {
      return bytes == other && (text.size() <= 16 || key.string() == text);
    }
    Value key;
    KeyBytes bytes;
  };
  static constexpr int kSlotBits = 9;
  static constexpr std::size_t kRecentKeys = std::size_t{2} << kSlotBits;
  std::array<RecentKey, kRecentKeys> recent_keys;

  // The position each recent lookup key was last found at, by where the
  // key's text lives: walks over many maps of one shape, and expressions
  // read again and again, find most keys at the first try. Only a hint,
  // checked on every use, so changes to maps need not touch it.
  [[gnu::hot]] std::int32_t find(const OrderedMap& map, const KeyView& key) {
    if (key.kind() != KeyView::Kind::Text) return map.find(key);
    if (const FixedKey* fixed = key.fixed()) return find_fixed(map, key, *fixed);
    const void* text = key.value() ? static_cast<const void*>(&key.value()->string()) : key.text().data();
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(text);
    Hint& hint = hints[(address * 0x9e3779b97f4a7c15ULL) >> (64 - kHintBits)];
    const std::int32_t position = map.find(key, hint.text == text ? hint.position : OrderedMap::kNone);
    if (position != OrderedMap::kNone) hint = {text, position};
    return position;
  }
  // A fixed key keeps its own hint. Out of line, so that the lookup by
  // other keys stays small enough to be inlined where it is called; the
  // key found at its hint, as nearly always, costs no more than the look.
  [[gnu::noinline, gnu::hot]] static std::int32_t find_fixed(const OrderedMap& map, const KeyView& key, const FixedKey& fixed) {
    std::int32_t position;
    if (const std::uint64_t layout = map.layout_if_named(); layout != 0 && fixed.known_in(layout, position)) [[likely]]
      return position;
    const std::int32_t hint = fixed.hint();
    if (map.holds_at(hint, fixed)) {
      fixed.confirmed(map, hint);
      return hint;
    }
    return find_fixed_elsewhere(map, key, fixed);
  }
  [[gnu::noinline, gnu::hot]] static std::int32_t find_fixed_elsewhere(const OrderedMap& map, const KeyView& key,
                                                             const FixedKey& fixed) {
    // Absent is remembered like present: a key added changes the layout.
    const std::int32_t position = map.find_hashed(key, fixed.hint());
    fixed.confirmed(map, position);
    return position;
  }
  struct Hint {
    const void* text = nullptr;
    std::int32_t position = OrderedMap::kNone;
  };
  static constexpr int kHintBits = 6;
  std::array<Hint, std::size_t{1} << kHintBits> hints;
};

struct ListStore::Impl {
  HandleTable<ListData> table{"list"};
};

// A marked child: which kind it is and its handle.
struct MarkedChild {
  Mark kind;
  Handle handle;
};

class PendingChildren;

class ContainerTree {
 public:
  // Destroys every child that still exists and, with it, everything it
  // owns. Children already gone are skipped, so a child marked twice or a
  // cycle of marks is freed once. Works without recursion, so the depth of
  // a tree is unbounded.
  static void destroy(Runtime& runtime, std::vector<MarkedChild> children);
  static void destroy(Runtime& runtime, MarkedChild child);

  // Copies the tree under root (which must exist). Each marked child is
  // copied once, so shared children stay shared and cycles stay cycles;
  // unmarked values, handles included, are copied as they are.
  static Handle copy(Runtime& runtime, MarkedChild root);

  // Whether a handle names a live container of the mark's kind.
  static bool exists(Runtime& runtime, MarkedChild child);

  // Makes the child and everything nested in it the user's. A container
  // that is the user's already holds only the user's, so the walk stops
  // there (which also ends it in a cycle).
  static void hand_to_user(Runtime& runtime, MarkedChild root);
  // A child just marked in `parent` (a map or list, as `parent_kind` says)
  // becomes the user's when the parent is.
  static void inherit_owner(Runtime& runtime, Mark parent_kind, Handle parent, MarkedChild child);

 private:
  static void destroy_pending(Runtime& runtime, PendingChildren& pending);
};

}  // namespace rt
