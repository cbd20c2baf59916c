// The storage of one map: entries in one array in insertion order, found by
// a short scan while the map is small and through an open-addressing index
// once it grows. Keys are numbers (compared by value) or texts; 12 and "12"
// are different keys. A map may end in shared entries (see Shared).
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/text/same_bytes.h"
#include "runtime/value.h"

namespace rt {

// Ownership mark of a value held in a map or list.
enum class Mark : unsigned char { None, Map, List };

// Whom a map or list is for. The program's own (accounts, connections,
// settings, caches, requests) are never reached through a number a run
// holds; the user's are those the variables the runs own hold, nested, and
// those commands make into them. A container nested in one of the user's
// becomes the user's with all it holds, and stays so.
enum class Owner : unsigned char { Program, User };

// One entry of a map made whole from entries gathered before it
// (MapStore::create_from, OrderedMap::fill).
struct NewMapEntry {
  Value key;
  Value value;
  Mark mark = Mark::None;
};

// A text key fixed in the code, made once (a static), so that lookups by it
// neither measure nor hash its text again:
//   static const rt::FixedKey kMouseX("mouse_x");
// It borrows the text, which must outlive it (a literal does). It remembers
// where it was last found, which most often is where it is found next; only
// a hint, checked on every use, so sharing one between threads is safe.
// Found twice running in the same map, it also remembers that map's key
// layout (OrderedMap::layout): while the layout stands, the position holds
// the key without its text being read again, which after a frame's sleep
// spares the pages the two texts lie on.
class FixedKey {
 public:
  explicit FixedKey(std::string_view text) : text_(text), hash_(rt::text_hash(text)) {}
  FixedKey(const FixedKey&) = delete;
  FixedKey& operator=(const FixedKey&) = delete;

  std::string_view text() const { return text_; }
  std::uint32_t hash() const { return hash_; }
  std::int32_t hint() const { return hint_.load(std::memory_order_relaxed); }
  // A layout remembered with the same position still holds: it names one
  // map's keys as they were when the key was found there.
  void found_at(std::int32_t position) const {
    if (hint() != position) remember(position, 0);
  }
  // Whether the key was last found (or found absent) in the map whose
  // layout this is (never 0): its position then, negative for absent.
  bool known_in(std::uint64_t layout, std::int32_t& position) const {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    const std::int32_t at = hint_.load(std::memory_order_relaxed);
    const std::uint64_t known = layout_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if ((before & 1) != 0 || known != layout || sequence_.load(std::memory_order_relaxed) != before) return false;
    position = at;
    return true;
  }
  // The key was just found at `position` of `map` (or found absent, a
  // negative position) by its text: the second time running in one map,
  // that map's layout is remembered with it.
  template <class Map>
  void confirmed(const Map& map, std::int32_t position) const {
    if (last_map_.load(std::memory_order_relaxed) != &map) {
      last_map_.store(&map, std::memory_order_relaxed);
      if (position >= 0) found_at(position);
      return;
    }
    remember(position, map.layout());
  }

 private:
  // Position and layout change together: a reader never pairs one writer's
  // position with another's layout. A writer that finds another writing
  // leaves it (it is only a hint).
  void remember(std::int32_t position, std::uint64_t layout) const {
    std::uint32_t at = sequence_.load(std::memory_order_relaxed);
    if ((at & 1) != 0 || !sequence_.compare_exchange_strong(at, at + 1, std::memory_order_acquire)) return;
    std::atomic_thread_fence(std::memory_order_release);
    hint_.store(position, std::memory_order_relaxed);
    layout_.store(layout, std::memory_order_relaxed);
    sequence_.store(at + 2, std::memory_order_release);
  }

  std::string_view text_;
  std::uint32_t hash_;
  mutable std::atomic<std::uint32_t> sequence_{0};
  mutable std::atomic<std::int32_t> hint_{-1};
  mutable std::atomic<std::uint64_t> layout_{0};
  mutable std::atomic<const void*> last_map_{nullptr};
};

// A key as a lookup is given it: borrowed, so finding a text key never
// copies the text. Numbers and texts are keys; anything else finds nothing.
class KeyView {
 public:
  enum class Kind : unsigned char { None, Number, Text };

  [[gnu::always_inline]] KeyView(const Value& value) : value_(&value) {  // NOLINT(google-explicit-constructor)
    if (value.is_number()) {
      kind_ = Kind::Number;
      number_ = value.real();
    } else if (value.is_string()) {
      kind_ = Kind::Text;
      text_ = value.string();
    }
  }
  // A text value whose text the caller knows: equal to the value's, so
  // the value's own need not be read.
  KeyView(const Value& value, std::string_view same_text) : value_(&value), kind_(Kind::Text), text_(same_text) {}
  KeyView(const FixedKey& key)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::Text), fixed_(&key), text_(key.text()) {}
  KeyView(const char* text) : kind_(Kind::Text), text_(text) {}  // NOLINT(google-explicit-constructor)
  KeyView(std::string_view text) : kind_(Kind::Text), text_(text) {}  // NOLINT(google-explicit-constructor)
  KeyView(const std::string& text) : kind_(Kind::Text), text_(text) {}  // NOLINT(google-explicit-constructor)
  template <class T>
    requires std::is_arithmetic_v<T>
  KeyView(T number)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::Number), boolean_(std::is_same_v<T, bool>), number_(static_cast<double>(number)) {}

  Kind kind() const { return kind_; }
  bool is_key() const { return kind_ != Kind::None; }
  double number() const { return number_; }
  std::string_view text() const { return text_; }
  // The value the view was made from, if any.
  const Value* value() const { return value_; }
  std::uint32_t text_hash() const {
    if (fixed_) return fixed_->hash();
    return value_ ? value_->text_hash() : rt::text_hash(text_);
  }
  // The fixed key the view was made from, if any.
  const FixedKey* fixed() const { return fixed_; }
  // The text's hash when it came with the key (a fixed key's), else 0: a
  // lookup may compare it with stored hashes for free.
  std::uint32_t known_hash() const { return fixed_ ? fixed_->hash() : 0; }
  // The key as it is stored in a map.
  Value to_value() const {
    if (value_) return *value_;
    if (kind_ == Kind::Text) return Value(text_);
    if (boolean_) return Value(number_ != 0);
    return Value(number_);
  }

 private:
  const Value* value_ = nullptr;
  Kind kind_ = Kind::None;
  bool boolean_ = false;
  const FixedKey* fixed_ = nullptr;
  double number_ = 0;
  std::string_view text_;
};

namespace detail {

// Whether a stored text is the key's, in line for the short keys most are.
[[gnu::always_inline]] inline bool same_key_text(const std::string& stored, std::string_view key) {
  return stored.size() == key.size() && same_bytes(stored.data(), key.data(), key.size());
}

}  // namespace detail

class OrderedMap {
 public:
  static constexpr std::int32_t kNone = -1;

  // An erased entry stays as a hole (undefined key) until the map compacts.
  struct Entry {
    Value key;
    Value value;
    // Kept from the moment the map has an index; before that 0. Either 0 or
    // the key's hash, never another (a text's hash is never 0).
    std::uint32_t hash = 0;
    Mark mark = Mark::None;
  };

  // Entries that many maps get alike (the defaults of one kind of record),
  // made once: a frozen map whose entries another map takes on as its last
  // ones without copying them. A map copies them in the moment a change
  // needs its own (a new key, a shared key set or removed), so a change
  // never shows in another map, and reading finds them as its own. Counted
  // like values, on the runtime's thread; one pointer in every map.
  class Shared {
   public:
    Shared() = default;
    Shared(const Shared& other) noexcept;
    Shared(Shared&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    Shared& operator=(Shared other) noexcept {
      std::swap(block_, other.block_);
      return *this;
    }
    ~Shared();
    explicit operator bool() const { return block_ != nullptr; }
    const OrderedMap* operator->() const;
    void reset() { Shared().swap(*this); }
    void swap(Shared& other) noexcept { std::swap(block_, other.block_); }

   private:
    friend class OrderedMap;
    struct Block;
    Block* block_ = nullptr;
  };
  // Each (key, value) whose key is not in it yet; keys that are not keys
  // are left out.
  static Shared share(std::span<const std::pair<Value, Value>> entries);

  static bool is_key(const Value& key) { return key.is_number() || key.is_string(); }
  // Whether a stored key is the given one: texts by their text, numbers by
  // value (NaN matches NaN).
  static bool same_key(const Value& stored, const KeyView& key);

  // Positions stay valid until the next erase or clear (an erase may
  // compact the entries); references to entries only until the next insert.

  // Position of the key's entry, kNone when absent (or not a key at all).
  std::int32_t find(const KeyView& key) const {
    const std::int32_t found = find_own(key);
    return found != kNone || !shared_ ? found : find_shared(key);
  }
  // As find, trying `hint` first: maps made by the same code keep their
  // keys at the same positions, and one compare there saves the index
  // probe. Any hint is safe; a wrong one only costs that compare.
  std::int32_t find(const KeyView& key, std::int32_t hint) const {
    // Most lookups come with no hint: they go to the search with no call
    // between.
    return hint < 0 ? find(key) : find_at_hint(key, hint);
  }
  std::int32_t find_at_hint(const KeyView& key, std::int32_t hint) const;
  // Whether the map's own entry at `position` holds the fixed key: its
  // hash (or none yet) and its bytes, compared in line with no call. False
  // for a key longer than 32 bytes, which only find_hashed tells.
  bool holds_at(std::int32_t position, const FixedKey& key) const {
    const auto at = static_cast<std::size_t>(position);  // kNone is past every entry
    if (at >= entries_.size() || key.text().size() > 32) return false;
    const Entry& entry = entries_[at];
    if (entry.hash != key.hash() && entry.hash != 0) return false;
    const std::string* text = entry.key.held_text();
    return text && detail::same_key_text(*text, key.text());
  }
  // The same for a text key that came with its hash (a FixedKey's), with
  // the entry at the hint told apart by its hash and bytes in line.
  std::int32_t find_hashed(const KeyView& key, std::int32_t hint) const {
    const auto at_hint = static_cast<std::size_t>(hint);  // kNone is past every entry
    const Entry* entry = at_hint < entries_.size() ? &entries_[at_hint]
                         : at_hint < end()         ? &at(hint)
                                                   : nullptr;
    if (entry && (entry->hash == key.known_hash() || entry->hash == 0) && entry->key.is_string() &&
        detail::same_key_text(entry->key.string(), key.text()))
      return hint;
    return find(key);
  }
  // Position of the key's entry, adding an undefined one at the end when
  // absent; the flag tells whether it was added. The key must pass is_key.
  std::pair<std::int32_t, bool> insert(const KeyView& key);
  // Appends each (key, value) whose key the map does not hold yet, in
  // order; a key repeated in `entries` is added once, with its first value.
  void add_absent(std::span<const std::pair<Value, Value>> entries);
  // Appends the entries to a map that holds none yet, in order, moving
  // their keys (which must pass is_key) and values in, with its room made
  // once; it stops at the first key that is already in the map and tells
  // how many it took (all of them when none repeats).
  std::size_t fill(std::span<NewMapEntry> entries);
  // The same for shared entries: a map that holds none of their keys (and
  // ends in no shared entries yet) takes them on without a copy.
  void add_absent(const Shared& shared);
  void erase(std::int32_t position);
  void clear();
  // Makes the map read all its entries as shared ones, so a copy of it
  // takes them on without copying any, and the first change to either
  // copies them in for that one alone: for deep copies of records that
  // mostly stay as they are. Only a map with no marked entries and no
  // holes can; tells whether all its entries are now shared (as those of
  // an empty map are).
  bool share_all();
  // Whether some entry may be marked: shared ones never are.
  bool may_hold_marks() const { return !entries_.empty(); }
  // Room for `count` entries in all without growing again.
  void reserve(std::size_t count);

  // An entry to change: a shared one is copied in first (positions stay).
  Entry& at(std::int32_t position) {
    changed();
    if (shared_ && static_cast<std::size_t>(position) >= entries_.size()) take_shared();
    return entries_[static_cast<std::size_t>(position)];
  }
  const Entry& at(std::int32_t position) const {
    const auto p = static_cast<std::size_t>(position);
    return p < entries_.size() ? entries_[p] : shared_entry(p - entries_.size());
  }
  std::int32_t head() const { return head_; }
  std::int32_t tail() const { return tail_; }
  // The live entry after or before `position`, kNone at either end. Shared
  // entries, after the map's own, have no holes.
  std::int32_t next_of(std::int32_t position) const {
    if (position == tail_) return kNone;
    const auto own = static_cast<std::int32_t>(entries_.size());
    do ++position;
    while (position < own && entries_[static_cast<std::size_t>(position)].key.is_undefined());
    return position;
  }
  std::int32_t prev_of(std::int32_t position) const {
    if (position == head_) return kNone;
    const auto own = static_cast<std::int32_t>(entries_.size());
    do --position;
    while (position < own && entries_[static_cast<std::size_t>(position)].key.is_undefined());
    return position;
  }
  std::size_t size() const { return size_; }

  // Names what the map holds now: the same number until it changes, a new
  // one after. Numbers come from one counter for all maps and are never 0,
  // so a reader may keep one and compare it with any map's later on, even
  // a map made since in the same storage.
  std::uint64_t revision() const;
  // A number naming the map's present keys at their positions, never
  // handed out twice (by any map): it changes whenever a key is added,
  // removed or moved, or the whole map is replaced, not when a value is set.
  std::uint64_t layout() const;
  // The same, or 0 while none was asked for since the keys last changed.
  std::uint64_t layout_if_named() const { return layout_.number; }

  // What a handle table keeps where no map lives: an empty map marked so,
  // which spares the table a flag of its own beside every map.
  static OrderedMap vacant() {
    OrderedMap map;
    map.vacant_ = true;
    return map;
  }
  bool is_vacant() const { return vacant_; }

 private:
  // The entries: what the map needs of a vector, in two thirds of its size
  // (every map holds one). Room grows as a vector's does.
  class Entries {
   public:
    Entries() = default;
    Entries(const Entries& other) { append(other.begin(), other.end()); }
    Entries(Entries&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          room_(std::exchange(other.room_, 0)) {}
    Entries& operator=(const Entries& other) {
      if (this != &other) {
        Entries copy(other);
        swap(copy);
      }
      return *this;
    }
    Entries& operator=(Entries&& other) noexcept {
      Entries taken(std::move(other));
      swap(taken);
      return *this;
    }
    ~Entries() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return room_; }
    Entry& operator[](std::size_t i) { return data_[i]; }
    const Entry& operator[](std::size_t i) const { return data_[i]; }
    Entry* begin() { return data_; }
    Entry* end() { return data_ + size_; }
    const Entry* begin() const { return data_; }
    const Entry* end() const { return data_ + size_; }

    // Room for exactly `count` entries, when there is less.
    void reserve(std::size_t count);
    Entry& emplace_back() {
      if (size_ == room_) reserve(room_ == 0 ? 1 : 2 * std::size_t{room_});
      return *new (data_ + size_++) Entry();
    }
    // An entry made of these, where there is room for it already.
    void append_in_room(Value&& key, Value&& value, std::uint32_t hash, Mark mark) {
      new (data_ + size_++) Entry{std::move(key), std::move(value), hash, mark};
    }
    void append(const Entry* first, const Entry* last);
    // Drops the entries from `count` on.
    void truncate(std::size_t count);
    void shrink_to_fit();
    // No entries; the room stays.
    void clear() { truncate(0); }
    // No entries and no room.
    void release();
    void swap(Entries& other) noexcept {
      std::swap(data_, other.data_);
      std::swap(size_, other.size_);
      std::swap(room_, other.room_);
    }

   private:
    Entry* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t room_ = 0;
  };

  // An index slot holds its entry's position plus one; 0 is empty.
  using Slot = std::uint32_t;
  // The index's slots, a power of two of them, counted by their logarithm
  // so that the map's own fields fill the rest of the word.
  class Slots {
   public:
    Slots() = default;
    Slots(const Slots& other) { *this = other; }
    Slots(Slots&& other) noexcept
        : data_(std::move(other.data_)),
          size_bits_(std::exchange(other.size_bits_, 0)),
          room_bits_(std::exchange(other.room_bits_, 0)) {}
    Slots& operator=(const Slots& other) {
      if (this == &other) return *this;
      if (other.size_bits_ > room_bits_) {
        data_ = std::make_unique_for_overwrite<Slot[]>(other.size());
        room_bits_ = other.size_bits_;
      }
      size_bits_ = other.size_bits_;
      std::copy_n(other.data_.get(), size(), data_.get());
      return *this;
    }
    Slots& operator=(Slots&& other) noexcept {
      data_ = std::move(other.data_);
      size_bits_ = std::exchange(other.size_bits_, 0);
      room_bits_ = std::exchange(other.room_bits_, 0);
      return *this;
    }
    bool empty() const { return size_bits_ == 0; }
    std::size_t size() const { return bits_count(size_bits_); }
    Slot& operator[](std::size_t i) { return data_[i]; }
    Slot operator[](std::size_t i) const { return data_[i]; }
    // `count` (a power of two) empty slots, in the room there is when it
    // is enough.
    void assign(std::size_t count) {
      const auto bits = static_cast<std::uint8_t>(std::countr_zero(count) + 1);
      if (bits > room_bits_) {
        data_ = std::make_unique<Slot[]>(count);
        room_bits_ = bits;
      } else {
        std::fill_n(data_.get(), count, Slot{0});
      }
      size_bits_ = bits;
    }
    // No slots; the room stays for the next index.
    void clear() { size_bits_ = 0; }
    // No slots and no room.
    void release() { *this = Slots(); }

   private:
    static std::size_t bits_count(std::uint8_t bits) { return bits == 0 ? 0 : std::size_t{1} << (bits - 1); }
    std::unique_ptr<Slot[]> data_;
    // 0 for none, else the count's logarithm plus one.
    std::uint8_t size_bits_ = 0;
    std::uint8_t room_bits_ = 0;
  };
  // Linear probing stays short while the index is at most three quarters
  // full; a new index starts at most two thirds full.
  static bool crowded(std::size_t count, std::size_t capacity) { return count * 4 > capacity * 3; }
  static std::size_t index_capacity(std::size_t count) { return std::bit_ceil(count * 3 / 2 + 1); }
  // Up to this many entries (holes included) a scan beats hashing.
  static constexpr std::size_t kScanLimit = 8;

  static std::uint32_t hash_of(const KeyView& key);
  const Entry& shared_entry(std::size_t i) const;
  // One past the last position, shared entries included.
  std::size_t end() const;
  std::int32_t find_own(const KeyView& key) const;
  std::int32_t find_shared(const KeyView& key) const;
  // Copies the shared entries in as the map's own, at the same positions.
  void take_shared();
  std::int32_t scan_range(const KeyView& key, std::size_t from, std::size_t to) const;
  std::size_t slot_of(const KeyView& key, std::uint32_t hash) const;
  void build_index(std::size_t capacity);
  void compact();
  void place(std::uint32_t entry, std::uint32_t hash);

  Entries entries_;
  // Empty while the map is small. The fields after it lie in its padding.
  [[no_unique_address]] Slots slots_;
  // Only a table's empty cell is vacant (see vacant()).
  bool vacant_ = false;
  std::uint32_t size_ = 0;
  // The shared entries after entries_, none of whose keys is in entries_.
  Shared shared_;
  std::int32_t head_ = kNone;
  std::int32_t tail_ = kNone;

  // Every change drops the revision; the next reading takes a new one. A
  // copied or moved map holds another map's contents, so it starts without.
  void changed() { revision_.number = 0; }
  void keys_changed() {
    revision_.number = 0;
    layout_.number = 0;
  }
  struct Revision {
    Revision() = default;
    Revision(const Revision&) noexcept {}
    Revision& operator=(const Revision&) noexcept {
      number = 0;
      return *this;
    }
    mutable std::uint64_t number = 0;
  };
  Revision revision_;
  // A moved-from map loses its keys, so its layout goes too.
  struct Layout {
    Layout() = default;
    Layout(const Layout&) noexcept {}
    Layout(Layout&& other) noexcept { other.number = 0; }
    Layout& operator=(const Layout&) noexcept {
      number = 0;
      return *this;
    }
    Layout& operator=(Layout&& other) noexcept {
      number = 0;
      other.number = 0;
      return *this;
    }
    mutable std::uint64_t number = 0;
  };
  Layout layout_;
};

// A map fills one cache line.
static_assert(sizeof(OrderedMap) == 64);

struct OrderedMap::Shared::Block {
  std::size_t refs = 1;
  OrderedMap entries;
};

inline OrderedMap::Shared::Shared(const Shared& other) noexcept : block_(other.block_) {
  if (block_) ++block_->refs;
}
inline OrderedMap::Shared::~Shared() {
  if (block_ && --block_->refs == 0) delete block_;
}
inline const OrderedMap* OrderedMap::Shared::operator->() const { return &block_->entries; }

inline std::size_t OrderedMap::end() const { return entries_.size() + (shared_ ? shared_->entries_.size() : 0); }
inline const OrderedMap::Entry& OrderedMap::shared_entry(std::size_t i) const { return shared_->entries_[i]; }

}  // namespace rt
