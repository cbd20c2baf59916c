#include "runtime/containers/ordered_map.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>
#include <type_traits>

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace {

constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

// Stores keep maps in vectors and pages: a move that may throw would copy.
static_assert(std::is_nothrow_move_constructible_v<OrderedMap> && std::is_nothrow_move_assignable_v<OrderedMap>);

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

void OrderedMap::Entries::reserve(std::size_t count) {
  if (count <= room_) return;
  if (count > std::numeric_limits<std::int32_t>::max()) throw RuntimeError("map is full");
  auto* moved = static_cast<Entry*>(::operator new(count * sizeof(Entry)));
  for (std::uint32_t i = 0; i < size_; ++i) {
    new (moved + i) Entry(std::move(data_[i]));
    data_[i].~Entry();
  }
  ::operator delete(data_);
  data_ = moved;
  room_ = static_cast<std::uint32_t>(count);
}

void OrderedMap::Entries::append(const Entry* first, const Entry* last) {
  reserve(size_ + static_cast<std::size_t>(last - first));
  for (; first != last; ++first) new (data_ + size_++) Entry(*first);
}

void OrderedMap::Entries::truncate(std::size_t count) {
  while (size_ > count) data_[--size_].~Entry();
}

void OrderedMap::Entries::shrink_to_fit() {
  if (size_ == room_) return;
  Entries fitted;
  fitted.reserve(size_);
  for (std::uint32_t i = 0; i < size_; ++i) new (fitted.data_ + fitted.size_++) Entry(std::move(data_[i]));
  swap(fitted);
}

void OrderedMap::Entries::release() {
  truncate(0);
  ::operator delete(data_);
  data_ = nullptr;
  room_ = 0;
}

std::uint32_t OrderedMap::hash_of(const KeyView& key) {
  if (key.kind() == KeyView::Kind::Number) {
    double d = key.number();
    if (d == 0.0) d = 0.0;  // -0 and 0 are one key
    if (std::isnan(d)) d = std::numeric_limits<double>::quiet_NaN();
    return static_cast<std::uint32_t>(mix(std::bit_cast<std::uint64_t>(d)));
  }
  // A text's hash is kept with the text, so a key shared by many maps is
  // hashed once.
  return key.text_hash();
}

namespace {

// Inlined into the scans and probes below, which call it for every entry
// they pass.
[[gnu::always_inline]] inline bool same_key_inline(const Value& stored, const KeyView& key) {
  switch (key.kind()) {
    case KeyView::Kind::Number: {
      if (!stored.is_number()) return false;
      const double x = stored.real(), y = key.number();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case KeyView::Kind::Text: {
      if (!stored.is_string()) return false;
      // Copies of one text share it: equal without reading it.
      const std::string& text = stored.string();
      if (key.value() && &text == &key.value()->string()) return true;
      return detail::same_key_text(text, key.text());
    }
    case KeyView::Kind::None:
      break;
  }
  return false;
}

// An entry's hash, where it is kept, settles most compares with a key that
// came with its hash before the texts are read.
[[gnu::always_inline]] inline bool same_entry_key(const OrderedMap::Entry& entry, const KeyView& key) {
  if (key.known_hash() != 0 && entry.hash != 0 && entry.hash != key.known_hash()) return false;
  return same_key_inline(entry.key, key);
}

}  // namespace

bool OrderedMap::same_key(const Value& stored, const KeyView& key) { return same_key_inline(stored, key); }

std::int32_t OrderedMap::find_at_hint(const KeyView& key, std::int32_t hint) const {
  const auto at_hint = static_cast<std::size_t>(hint);
  if (at_hint < entries_.size()) {
    if (same_entry_key(entries_[at_hint], key)) return hint;
  } else if (at_hint < end() && same_entry_key(at(hint), key)) {
    return hint;
  }
  return find(key);
}

std::int32_t OrderedMap::scan_range(const KeyView& key, std::size_t from, std::size_t to) const {
  for (std::size_t i = from; i < to; ++i)
    if (same_entry_key(entries_[i], key)) return static_cast<std::int32_t>(i);
  return kNone;
}

[[gnu::hot]] std::size_t OrderedMap::slot_of(const KeyView& key, std::uint32_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot slot = slots_[i];
    if (slot == 0) return kNoSlot;
    const Entry& entry = entries_[slot - 1];
    if (entry.hash == hash && same_key_inline(entry.key, key)) return i;
  }
}

[[gnu::hot]] std::int32_t OrderedMap::find_own(const KeyView& key) const {
  if (!key.is_key()) return kNone;
  if (slots_.empty()) return scan_range(key, 0, entries_.size());
  std::size_t i = slot_of(key, hash_of(key));
  return i == kNoSlot ? kNone : static_cast<std::int32_t>(slots_[i] - 1);
}

std::int32_t OrderedMap::find_shared(const KeyView& key) const {
  const std::int32_t found = shared_->find_own(key);
  return found == kNone ? kNone : found + static_cast<std::int32_t>(entries_.size());
}

std::uint64_t OrderedMap::revision() const {
  if (revision_.number == 0) {
    // One counter for every map of every runtime: a number is never handed
    // out twice, whichever map or thread asks.
    static std::atomic<std::uint64_t> last{0};
    revision_.number = last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  return revision_.number;
}

std::uint64_t OrderedMap::layout() const {
  if (layout_.number == 0) {
    static std::atomic<std::uint64_t> last{0};
    layout_.number = last.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  return layout_.number;
}

OrderedMap::Shared OrderedMap::share(std::span<const std::pair<Value, Value>> entries) {
  Shared shared;
  shared.block_ = new Shared::Block;
  shared.block_->entries.add_absent(entries);
  return shared;
}

void OrderedMap::add_absent(const Shared& shared) {
  if (!shared || shared->size_ == 0) return;
  keys_changed();
  bool distinct = !shared_;
  for (std::size_t i = 0; distinct && i < entries_.size(); ++i)
    distinct = entries_[i].key.is_undefined() || shared->find_own(entries_[i].key) == kNone;
  if (!distinct) {
    for (const Entry& entry : shared->entries_) {
      const auto [position, added] = insert(entry.key);
      if (added) entries_[static_cast<std::size_t>(position)].value = entry.value;
    }
    return;
  }
  const auto own = static_cast<std::int32_t>(entries_.size());
  shared_ = shared;
  if (head_ == kNone) head_ = own;
  tail_ = own + static_cast<std::int32_t>(shared->entries_.size()) - 1;
  size_ += shared->size_;
}

bool OrderedMap::share_all() {
  if (entries_.empty()) return true;
  if (shared_ || size_ != entries_.size()) return false;
  for (const Entry& entry : entries_)
    if (entry.mark != Mark::None) return false;
  // Moved whole, index included: with no holes and nothing own left, every
  // entry keeps its position.
  keys_changed();
  Shared shared;
  shared.block_ = new Shared::Block;
  OrderedMap& frozen = shared.block_->entries;
  frozen.entries_.swap(entries_);
  frozen.slots_ = std::move(slots_);
  frozen.head_ = head_;
  frozen.tail_ = tail_;
  frozen.size_ = size_;
  shared_ = std::move(shared);
  return true;
}

void OrderedMap::take_shared() {
  keys_changed();
  const Shared shared = std::move(shared_);
  const std::size_t own = entries_.size();
  entries_.append(shared->entries_.begin(), shared->entries_.end());
  if (slots_.empty()) {
    if (entries_.size() > kScanLimit) build_index(index_capacity(entries_.size()));
    return;
  }
  // The map keeps hashes from the moment it has an index; a small shared
  // map has none to hand over.
  if (shared->slots_.empty())
    for (std::size_t i = own; i < entries_.size(); ++i) entries_[i].hash = hash_of(entries_[i].key);
  if (crowded(entries_.size(), slots_.size())) {
    build_index(index_capacity(entries_.size()));
    return;
  }
  for (std::size_t i = own; i < entries_.size(); ++i) place(static_cast<std::uint32_t>(i), entries_[i].hash);
}

void OrderedMap::place(std::uint32_t entry, std::uint32_t hash) {
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = entry + 1;
}

// Hashes are kept from the moment a map has an index: small maps never hash.
void OrderedMap::build_index(std::size_t capacity) {
  const bool hashed = !slots_.empty();
  slots_.assign(capacity);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.key.is_undefined()) continue;
    if (!hashed) entry.hash = hash_of(entry.key);
    place(static_cast<std::uint32_t>(i), entry.hash);
  }
}

std::pair<std::int32_t, bool> OrderedMap::insert(const KeyView& key) {
  // A key of its own is set in place; any other needs the shared entries
  // copied in first (a new key goes after them). The key may be read from
  // those very entries: they stay until it is stored.
  Shared read_from;
  if (shared_ && find_own(key) == kNone) {
    read_from = shared_;
    take_shared();
  }
  std::uint32_t hash = 0;
  if (slots_.empty()) {
    if (std::int32_t found = scan_range(key, 0, entries_.size()); found != kNone) return {found, false};
  } else {
    hash = hash_of(key);
    if (std::size_t found = slot_of(key, hash); found != kNoSlot)
      return {static_cast<std::int32_t>(slots_[found] - 1), false};
  }
  if (entries_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1))
    throw RuntimeError("map is full");

  keys_changed();
  if (entries_.capacity() == 0) entries_.reserve(4);
  const auto position = static_cast<std::int32_t>(entries_.size());
  Entry& entry = entries_.emplace_back();
  entry.key = key.to_value();
  if (tail_ == kNone) head_ = position;
  tail_ = position;
  ++size_;

  if (!slots_.empty()) {
    entry.hash = hash;
    if (crowded(entries_.size(), slots_.size())) build_index(slots_.size() * 2);
    else place(static_cast<std::uint32_t>(position), hash);
  } else if (entries_.size() > kScanLimit) {
    // Sized for the room the entries have: a record filled key by key
    // builds its index once, not again a few keys later.
    build_index(index_capacity(entries_.capacity()));
  }
  return {position, true};
}

void OrderedMap::add_absent(std::span<const std::pair<Value, Value>> entries) {
  if (entries.empty()) return;
  keys_changed();
  if (shared_) take_shared();
  const std::size_t most = entries_.size() + entries.size();
  if (most >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1)) throw RuntimeError("map is full");
  reserve(most);
  // The index is sized once for everything that may come.
  if (most > kScanLimit && crowded(most, slots_.size())) build_index(index_capacity(most));
  for (const auto& [key, value] : entries) {
    const KeyView view(key);
    if (!view.is_key()) continue;
    std::uint32_t hash = 0;
    if (slots_.empty()) {
      if (scan_range(view, 0, entries_.size()) != kNone) continue;
    } else {
      hash = hash_of(view);
      if (slot_of(view, hash) != kNoSlot) continue;
    }
    const auto position = static_cast<std::int32_t>(entries_.size());
    Entry& entry = entries_.emplace_back();
    entry.key = key;
    entry.value = value;
    entry.hash = hash;
    if (!slots_.empty()) place(static_cast<std::uint32_t>(position), hash);
    if (tail_ == kNone) head_ = position;
    tail_ = position;
    ++size_;
  }
}

std::size_t OrderedMap::fill(std::span<NewMapEntry> entries) {
  if (size_ != 0 || shared_) throw RuntimeError("only an empty map is filled");
  if (entries.empty()) return 0;
  keys_changed();
  // Room and index made once for all; a map of more than kScanLimit keys
  // is hashed from its first.
  reserve(entries.size());
  for (std::size_t taken = 0; taken < entries.size(); ++taken) {
    NewMapEntry& given = entries[taken];
    const KeyView key(given.key);
    std::uint32_t hash = 0;
    if (slots_.empty()) {
      if (scan_range(key, 0, entries_.size()) != kNone) return taken;
    } else {
      hash = hash_of(key);
      if (slot_of(key, hash) != kNoSlot) return taken;
    }
    const auto position = static_cast<std::int32_t>(entries_.size());
    entries_.append_in_room(std::move(given.key), std::move(given.value), hash, given.mark);
    if (!slots_.empty()) place(static_cast<std::uint32_t>(position), hash);
    if (tail_ == kNone) head_ = position;
    tail_ = position;
    ++size_;
  }
  return entries.size();
}

void OrderedMap::reserve(std::size_t count) {
  if (count <= size_) return;
  // Room is asked for keys to come, which need the shared entries in.
  if (shared_) take_shared();
  if (count > entries_.capacity()) entries_.reserve(count);
  if (count > kScanLimit && crowded(count, slots_.size())) build_index(index_capacity(count));
}

void OrderedMap::erase(std::int32_t position) {
  keys_changed();
  if (shared_) take_shared();
  Entry& entry = at(position);
  if (!slots_.empty()) {
    std::size_t mask = slots_.size() - 1;
    std::size_t hole = slot_of(entry.key, entry.hash);
    // Backward-shift deletion: pull later members of the probe run into the
    // hole so lookups never need tombstones.
    for (std::size_t j = (hole + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
      std::size_t home = entries_[slots_[j] - 1].hash & mask;
      bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
      if (movable) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = 0;
  }

  const std::int32_t following = next_of(position);
  const std::int32_t preceding = prev_of(position);
  entry.key = Value();
  entry.value = Value();
  entry.mark = Mark::None;
  if (position == head_) head_ = following;
  if (position == tail_) tail_ = preceding;
  --size_;

  if (size_ == 0) {
    clear();
    return;
  }
  // Holes cost scans and iteration steps: at most half the entries are.
  if (entries_.size() >= 2 * kScanLimit && size_ * 2 < entries_.size()) compact();
}

void OrderedMap::compact() {
  keys_changed();
  std::size_t used = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].key.is_undefined()) continue;
    if (i != used) entries_[used] = std::move(entries_[i]);
    ++used;
  }
  entries_.truncate(used);
  // A map that once held many keys gives the memory back.
  if (entries_.capacity() > 64 && used * 4 < entries_.capacity()) entries_.shrink_to_fit();
  head_ = 0;
  tail_ = static_cast<std::int32_t>(used - 1);
  if (used <= kScanLimit) {
    slots_.release();
    return;
  }
  slots_.release();
  slots_.assign(index_capacity(used));
  for (std::size_t i = 0; i < used; ++i) place(static_cast<std::uint32_t>(i), entries_[i].hash);
}

void OrderedMap::clear() {
  keys_changed();
  shared_.reset();
  // Small maps keep their room, index included (a new one is built in it);
  // a big one gives it back.
  if (entries_.capacity() > 64) {
    entries_.release();
    slots_.release();
  } else {
    entries_.clear();
    slots_.clear();
  }
  head_ = tail_ = kNone;
  size_ = 0;
}

}  // namespace rt
