#include "runtime/containers/ordered_map.h"

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

namespace rt {

namespace {

constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

std::uint32_t OrderedMap::hash_of(const Value& key) {
  if (key.is_number()) {
    double d = key.real();
    if (d == 0.0) d = 0.0;  // -0 and 0 are one key
    if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
    return static_cast<std::uint32_t>(mix(std::bit_cast<std::uint64_t>(d)));
  }
  // Texts get a different mix so a text and a number rarely share a chain.
  std::uint64_t h = std::hash<std::string_view>()(key.string());
  return static_cast<std::uint32_t>(mix(h ^ 0x5bd1e9955bd1e995ULL) >> 32);
}

bool OrderedMap::same_key(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    double x = a.real(), y = b.real();
    return x == y || (std::isnan(x) && std::isnan(y));
  }
  return a.is_string() && b.is_string() && a.string() == b.string();
}

std::size_t OrderedMap::slot_of(const Value& key, std::uint32_t hash) const {
  if (slots_.empty()) return kNoSlot;
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry_plus_one == 0) return kNoSlot;
    if (slot.hash == hash && same_key(at(static_cast<std::int32_t>(slot.entry_plus_one - 1)).key, key))
      return i;
  }
}

std::int32_t OrderedMap::find(const Value& key) const {
  if (!is_key(key)) return kNone;
  std::size_t i = slot_of(key, hash_of(key));
  return i == kNoSlot ? kNone : static_cast<std::int32_t>(slots_[i].entry_plus_one - 1);
}

void OrderedMap::place(std::uint32_t entry, std::uint32_t hash) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].entry_plus_one != 0) i = (i + 1) & mask;
  slots_[i] = Slot{entry + 1, hash};
}

void OrderedMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 8 : old.size() * 2, Slot{});
  for (const Slot& slot : old)
    if (slot.entry_plus_one != 0) place(slot.entry_plus_one - 1, slot.hash);
}

std::pair<std::int32_t, bool> OrderedMap::insert(const Value& key) {
  std::uint32_t hash = hash_of(key);
  std::size_t found = slot_of(key, hash);
  if (found != kNoSlot) return {static_cast<std::int32_t>(slots_[found].entry_plus_one - 1), false};
  if (size_ >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1))
    throw RuntimeError("map is full");

  // Linear probing stays short while the index is at most half full.
  if ((size_ + 1) * 2 > slots_.size()) grow();

  std::int32_t position;
  if (free_ != kNone) {
    position = free_;
    free_ = at(position).next;
  } else {
    if (used_ == chunk_capacity(chunks_.size())) add_chunk(chunks_);
    position = static_cast<std::int32_t>(used_++);
  }
  Entry& entry = at(position);
  entry.key = key;
  entry.value = Value();
  entry.mark = Mark::None;
  entry.hash = hash;
  entry.prev = tail_;
  entry.next = kNone;
  if (tail_ != kNone) at(tail_).next = position;
  else head_ = position;
  tail_ = position;
  place(static_cast<std::uint32_t>(position), hash);
  ++size_;
  return {position, true};
}

void OrderedMap::erase(std::int32_t position) {
  Entry& entry = at(position);
  std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot_of(entry.key, entry.hash);

  // Backward-shift deletion: pull later members of the probe run into the
  // hole so lookups never need tombstones.
  for (std::size_t j = (hole + 1) & mask; slots_[j].entry_plus_one != 0; j = (j + 1) & mask) {
    std::size_t home = slots_[j].hash & mask;
    bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
    if (movable) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = Slot{};

  if (entry.prev != kNone) at(entry.prev).next = entry.next;
  else head_ = entry.next;
  if (entry.next != kNone) at(entry.next).prev = entry.prev;
  else tail_ = entry.prev;

  entry.key = Value();
  entry.value = Value();
  entry.mark = Mark::None;
  entry.prev = kNone;
  entry.next = free_;
  free_ = position;
  --size_;

  // A map that once held many keys gives the memory back once most are gone.
  if (used_ >= kCompactFrom && size_ * 4 < used_) compact();
}

void OrderedMap::compact() {
  Chunks chunks;
  std::size_t used = 0;
  for (std::int32_t i = head_; i != kNone; i = at(i).next) {
    if (used == chunk_capacity(chunks.size())) add_chunk(chunks);
    Entry& moved = entry_in(chunks, used);
    moved = std::move(at(i));
    moved.prev = used == 0 ? kNone : static_cast<std::int32_t>(used - 1);
    moved.next = used + 1 == size_ ? kNone : static_cast<std::int32_t>(used + 1);
    ++used;
  }
  chunks_ = std::move(chunks);
  used_ = used;
  free_ = kNone;
  head_ = size_ == 0 ? kNone : 0;
  tail_ = size_ == 0 ? kNone : static_cast<std::int32_t>(size_ - 1);

  std::size_t capacity = 8;
  while (capacity < size_ * 2 + 2) capacity *= 2;
  std::vector<Slot>(capacity).swap(slots_);
  for (std::size_t i = 0; i < used_; ++i) place(static_cast<std::uint32_t>(i), at(static_cast<std::int32_t>(i)).hash);
}

void OrderedMap::clear() {
  decltype(chunks_)().swap(chunks_);
  used_ = 0;
  slots_ = {};
  head_ = tail_ = free_ = kNone;
  size_ = 0;
}

}  // namespace rt
