// Maps by handle: insertion-ordered, keys that are numbers or texts (12 and
// "12" are different keys), values that may carry the nested-map or
// nested-list mark, which makes the map own that child container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace rt {
class Runtime;

class MapStore {
 public:
  explicit MapStore(Runtime& runtime);
  ~MapStore();
  MapStore(const MapStore&) = delete;
  MapStore& operator=(const MapStore&) = delete;

  Handle create(Owner owner = Owner::Program);
  // One entry for create_from.
  using NewEntry = NewMapEntry;
  // A new map of the entries, stored in order as set, set_map and set_list
  // store them (a repeated key keeps its place and takes the later value),
  // with its room made once: for readers that gather a map's entries before
  // they make it. The keys and values are moved out of the span.
  Handle create_from(std::span<NewEntry> entries);
  // A text key as the store keeps it: the same text value as the store's
  // other recent keys of that text, so maps given it share one copy, and
  // lookups by it find their keys without reading the texts.
  Value shared_key(std::string_view text);
  // Destroys the map and, recursively, every map and list marked in it.
  void destroy(Handle map);
  bool exists(Handle map) const;
  // The program's for a map that does not exist.
  Owner owner(Handle map) const;
  bool users(Handle map) const { return owner(map) == Owner::User; }
  // Makes the map and every map and list nested in it the user's.
  void hand_to_user(Handle map);

  // Stores under the key, replacing any value there (and dropping its mark;
  // a replaced marked child is destroyed). A key that is neither a number
  // nor a text is a RuntimeError here; lookups simply find nothing for it.
  void set(Handle map, const KeyView& key, Value value);
  // Adds only when the key is absent; tells whether it added.
  bool add(Handle map, const KeyView& key, Value value);
  // Adds a child map or list under the key with its mark, only when the key
  // is absent (the child then belongs to this map, and to the user with its
  // own children when the map is the user's).
  bool add_map(Handle map, const KeyView& key, Handle child);
  bool add_list(Handle map, const KeyView& key, Handle child);
  // Adds each (key, value) whose key is absent, in order, as add would one
  // by one; a key that is neither a number nor a text is skipped.
  void add_absent(Handle map, std::span<const std::pair<Value, Value>> entries);
  // Entries that many maps get alike (the defaults of one kind of record),
  // made once: add_absent with them gives a map that holds none of their
  // keys all of them without a copy (the map copies them in only when a
  // change needs its own). To a map they are entries like any other.
  using SharedEntries = OrderedMap::Shared;
  static SharedEntries share(std::span<const std::pair<Value, Value>> entries) { return OrderedMap::share(entries); }
  void add_absent(Handle map, const SharedEntries& entries);
  // Stores like set, unless the key already holds an equal plain value (by
  // Value's ==, so true and 1 are equal and the stored one stays); tells
  // whether it stored. Rebuilding derived fields with it leaves unchanged
  // ones, and the text they save to, exactly as they were.
  bool set_unless_equal(Handle map, const KeyView& key, Value value);
  // Stores like set, unless the key already holds this very plain value: of
  // the same kind, a real with the same bits (-0 is not 0), the same text.
  // A reader can tell no difference from a store, while a key written every
  // frame that seldom changes costs a lookup instead; tells whether it stored.
  bool set_unless_same(Handle map, const KeyView& key, Value value);
  // For reals the program writes every frame into a map the user may have
  // removed: nothing when the map does not exist; else set_unless_same, or
  // with `always` set, in one lookup of the map and the key whenever the
  // key already holds a plain real. Tells whether it stored.
  bool set_real_if_exists(Handle map, const KeyView& key, double value, bool always);
  // set_real_if_exists for each in order, the map looked up once: a store
  // that replaces a marked child (which may free the map) looks it up again.
  struct RealStore {
    const FixedKey& key;
    double value;
    bool always;
  };
  void set_reals_if_exists(Handle map, std::span<const RealStore> stores);
  // Stores a child map or list under the key with its mark, replacing.
  // Marking a container that does not exist is a RuntimeError.
  // Appends `more` to the plain text under the key, in place: false, with
  // nothing changed, when the key holds no text (or a container).
  bool append_text(Handle map, const KeyView& key, std::string_view more);
  void set_map(Handle map, const KeyView& key, Handle child);
  void set_list(Handle map, const KeyView& key, Handle child);

  // The value under the key, undefined when absent.
  Value find(Handle map, const KeyView& key) const;
  // As find, and undefined as well when the map does not exist: for readers
  // that would ask exists first, in one handle lookup.
  Value find_if_exists(Handle map, const KeyView& key) const;
  // find_if_exists(...).truthy(), with nothing copied.
  bool truthy_if_exists(Handle map, const KeyView& key) const;
  // The map marked under the key; kNoHandle when the map does not exist, the
  // key is absent or it holds anything else. One lookup of each.
  Handle find_map_if_exists(Handle map, const KeyView& key) const;
  // The values under several keys of one map at once (undefined where
  // absent): found[i] for keys[i], with one handle lookup for all and the
  // reads of the entries overlapping, which matters in walks over
  // thousands of maps. The spans have the same size.
  void find_each(Handle map, std::span<const Value> keys, std::span<Value> found) const;
  bool has(Handle map, const KeyView& key) const;
  // The value under the key with its mark, in one lookup; none when absent.
  // Valid until the map changes.
  struct Item;
  std::optional<Item> find_item(Handle map, const KeyView& key) const;
  Mark mark(Handle map, const KeyView& key) const;
  bool is_map(Handle map, const KeyView& key) const { return mark(map, key) == Mark::Map; }
  bool is_list(Handle map, const KeyView& key) const { return mark(map, key) == Mark::List; }
  // Removes the key; a marked child is destroyed with it.
  void remove(Handle map, const KeyView& key);
  // Removes the key and hands over its marked child, which is not destroyed:
  // the caller owns it from now on. kNoHandle when the key is absent or held
  // no child (a plain value is removed all the same).
  Handle take(Handle map, const KeyView& key);
  std::size_t size(Handle map) const;
  // Room for `count` keys in all, so adding known keys grows the map once.
  void reserve(Handle map, std::size_t count);
  // The entries in insertion order, read in place: for the runtime's own
  // walks (the JSON writer). Program code walks a map with items().
  const OrderedMap& entries(Handle map) const;
  void clear(Handle map);
  // A number for what the map holds: it stays while the map is unchanged
  // and is new after any change, never one another map had, so a reader
  // that keeps it knows whether anything in the map changed since (nested
  // maps and lists are their own). 0 for a handle that names no map.
  std::uint64_t revision(Handle map) const;
  // A number for the map's keys at their positions: it stays while no key
  // is added, removed or moved (values may be set meanwhile) and is new
  // after, never one another map had. 0 for a handle that names no map.
  std::uint64_t layout(Handle map) const;
  // A count of the changes to the store's maps other than a plain real
  // rewritten in place as a plain real by set_real(s)_if_exists: while it
  // stays, every map's keys, marks and values but those reals are as they
  // were. A reader that follows a map's texts and kinds, not its numbers,
  // skips its walk over the map in the frames where only the clock moved.
  std::uint64_t changes_beside_reals() const;

  // One entry as items() shows it, read in place.
  struct Item {
    const Value& key;
    const Value& value;
    Mark mark;
  };
  class Items;
  // Every entry in insertion order, for a range-for; nothing is copied and
  // no lookup is made per step. The map must not change during the walk:
  // items and the walk are valid until it does.
  Items items(Handle map) const;

  // Iteration in insertion order, each step O(1). Undefined past the end.
  Value first(Handle map) const;
  Value last(Handle map) const;
  Value next(Handle map, const KeyView& key) const;
  Value previous(Handle map, const KeyView& key) const;

  // A new map tree equal to the source, with new children for every mark;
  // the program's until it is nested in one of the user's.
  Handle deep_copy(Handle map);

  std::size_t count() const;  // live maps, for leak checks in tests

 private:
  friend class ContainerTree;  // deep destroy and copy walk maps and lists together
  void store(Handle map, const KeyView& key, Value&& value, Mark mark);
  // The store of set_real_if_exists in a map that exists: none, in place,
  // or through store (which may have freed the map).
  enum class RealStored : unsigned char { No, InPlace, Stored };
  RealStored store_real(OrderedMap& data, Handle map, const KeyView& key, double value, bool always);
  bool store_if_absent(Handle map, const KeyView& key, Value&& value, Mark mark);
  // The key's entry, null when the map does not exist or the key is absent.
  const OrderedMap::Entry* entry_if_exists(Handle map, const KeyView& key) const;

  struct Impl;
  Impl* impl_;
  Runtime& runtime_;
};

class MapStore::Items {
 public:
  class iterator {
   public:
    iterator(const OrderedMap* map, std::int32_t position) : map_(map), position_(position) {}
    Item operator*() const {
      const OrderedMap::Entry& entry = map_->at(position_);
      return {entry.key, entry.value, entry.mark};
    }
    iterator& operator++() {
      position_ = map_->next_of(position_);
      return *this;
    }
    bool operator!=(const iterator& other) const { return position_ != other.position_; }

   private:
    const OrderedMap* map_;
    std::int32_t position_;
  };

  explicit Items(const OrderedMap& map) : map_(&map) {}
  iterator begin() const { return {map_, map_->head()}; }
  iterator end() const { return {map_, OrderedMap::kNone}; }
  std::size_t size() const { return map_->size(); }

 private:
  const OrderedMap* map_;
};

inline MapStore::Items MapStore::items(Handle map) const { return Items(entries(map)); }

}  // namespace rt
