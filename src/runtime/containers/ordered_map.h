// The storage of one map: entries in a slot vector chained in insertion order,
// found through an open-addressing index. Keys are numbers (compared by
// value) or texts; 12 and "12" are different keys.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/value.h"

namespace rt {

class OrderedMap {
 public:
  static constexpr std::int32_t kNone = -1;

  struct Entry {
    Value key;
    Value value;
    Mark mark = Mark::None;
    std::uint32_t hash = 0;
    std::int32_t prev = kNone;
    std::int32_t next = kNone;  // also links free slots
  };

  static bool is_key(const Value& key) { return key.is_number() || key.is_string(); }

  // Positions stay valid until the next erase or clear: an erase may
  // compact the entries once most of them are free.

  // Position of the key's entry, kNone when absent (or not a key at all).
  std::int32_t find(const Value& key) const;
  // Position of the key's entry, adding an undefined one at the end when
  // absent; the flag tells whether it was added. The key must pass is_key.
  std::pair<std::int32_t, bool> insert(const Value& key);
  void erase(std::int32_t position);
  void clear();

  Entry& at(std::int32_t position) { return entry_in(chunks_, static_cast<std::size_t>(position)); }
  const Entry& at(std::int32_t position) const {
    return entry_in(chunks_, static_cast<std::size_t>(position));
  }
  std::int32_t head() const { return head_; }
  std::int32_t tail() const { return tail_; }
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t entry_plus_one = 0;  // 0: empty
    std::uint32_t hash = 0;
  };

  static std::uint32_t hash_of(const Value& key);
  static bool same_key(const Value& a, const Value& b);
  std::size_t slot_of(const Value& key, std::uint32_t hash) const;
  void grow();
  void compact();
  void place(std::uint32_t entry, std::uint32_t hash);

  // Entries live in chunks that double in size (4, 4, 8, 16, ...): growing
  // never moves them, and the many small maps of a decoded document stay
  // small.
  using Chunks = std::vector<std::unique_ptr<Entry[]>>;
  static constexpr std::size_t kFirstChunk = 4;
  static constexpr std::size_t kCompactFrom = 1024;
  static std::size_t chunk_capacity(std::size_t chunk_count) {
    return chunk_count == 0 ? 0 : kFirstChunk << (chunk_count - 1);
  }
  static void add_chunk(Chunks& chunks) {
    std::size_t n = chunks.size();
    chunks.push_back(std::make_unique<Entry[]>(n == 0 ? kFirstChunk : kFirstChunk << (n - 1)));
  }
  static Entry& entry_in(const Chunks& chunks, std::size_t p) {
    if (p < kFirstChunk) return chunks[0][p];
    unsigned top = static_cast<unsigned>(std::bit_width(p)) - 1;  // p >= 4, so top >= 2
    return chunks[top - 1][p - (std::size_t{1} << top)];
  }
  Chunks chunks_;
  std::size_t used_ = 0;  // entries ever taken from the chunks
  std::vector<Slot> slots_;  // size is zero or a power of two
  std::int32_t head_ = kNone;
  std::int32_t tail_ = kNone;
  std::int32_t free_ = kNone;
  std::size_t size_ = 0;
};

}  // namespace rt
