// The storage of one map: entries in one array in insertion order, found by
// a short scan while the map is small and through an open-addressing index
// once it grows. Keys are numbers (compared by value) or texts; 12 and "12"
// are different keys.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace rt {

// Ownership mark of a value held in a map or list.
enum class Mark : unsigned char { None, Map, List };

class OrderedMap {
 public:
  static constexpr std::int32_t kNone = -1;

  // An erased entry stays as a hole (undefined key) until the map compacts.
  struct Entry {
    Value key;
    Value value;
    std::uint32_t hash = 0;  // kept only while the map has an index
    Mark mark = Mark::None;
  };

  static bool is_key(const Value& key) { return key.is_number() || key.is_string(); }

  // Positions stay valid until the next erase or clear (an erase may
  // compact the entries); references to entries only until the next insert.

  // Position of the key's entry, kNone when absent (or not a key at all).
  std::int32_t find(const Value& key) const;
  // Position of the key's entry, adding an undefined one at the end when
  // absent; the flag tells whether it was added. The key must pass is_key.
  std::pair<std::int32_t, bool> insert(const Value& key);
  void erase(std::int32_t position);
  void clear();
  // Room for `count` entries in all without growing again.
  void reserve(std::size_t count);

  Entry& at(std::int32_t position) { return entries_[static_cast<std::size_t>(position)]; }
  const Entry& at(std::int32_t position) const { return entries_[static_cast<std::size_t>(position)]; }
  std::int32_t head() const { return head_; }
  std::int32_t tail() const { return tail_; }
  // The live entry after or before `position`, kNone at either end.
  std::int32_t next_of(std::int32_t position) const {
    if (position == tail_) return kNone;
    do ++position;
    while (entries_[static_cast<std::size_t>(position)].key.is_undefined());
    return position;
  }
  std::int32_t prev_of(std::int32_t position) const {
    if (position == head_) return kNone;
    do --position;
    while (entries_[static_cast<std::size_t>(position)].key.is_undefined());
    return position;
  }
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t entry_plus_one = 0;  // 0: empty
    std::uint32_t hash = 0;
  };
  // Up to this many entries (holes included) a scan beats hashing.
  static constexpr std::size_t kScanLimit = 8;

  static std::uint32_t hash_of(const Value& key);
  static bool same_key(const Value& a, const Value& b);
  std::int32_t scan(const Value& key) const;
  std::size_t slot_of(const Value& key, std::uint32_t hash) const;
  void build_index(std::size_t capacity);
  void compact();
  void place(std::uint32_t entry, std::uint32_t hash);

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // empty while the map is small, else a power of two
  std::int32_t head_ = kNone;
  std::int32_t tail_ = kNone;
  std::size_t size_ = 0;
};

}  // namespace rt
