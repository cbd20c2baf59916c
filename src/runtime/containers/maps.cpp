/*
 * Keeps maps reached by handle: a call resolves its handle in the Impl's table, then finds the key
 * in the OrderedMap behind it. Writes that may replace a value meet in store, which checks the key
 * and child, swaps the entry and only then lets ContainerTree destroy a child that was replaced.
 * Destroying can follow a cycle back and free the map being changed, so a map reference must not
 * be used after such a call. Writes also raise changes_beside_reals, except a plain real rewritten
 * in place by store_real, so readers of that counter can ignore such ticks.
 */
#include "runtime/containers/maps.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

#include "runtime/containers/container_tree.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace {

// Run by writes before they touch the map, so a refused key leaves it as it was. Lookups don't
// call it; a key of another kind is simply not found there.
void require_key(const KeyView& key) {
  if (!key.is_key()) throw RuntimeError("a map key must be a number or a text");
}

// Arrays and structs are references: a store of one is always made.
bool same_value(const Value& stored, const Value& value) {
  // The kind comes first, so true over a stored 1 is a difference here, although Value's == calls
  // them equal.
  if (stored.kind() != value.kind()) return false;
  switch (value.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::Null:
      return true;
    case Value::Kind::Real:
      // Comparing bits also makes a NaN the same as itself, which == on doubles denies; otherwise
      // a NaN written every frame would be stored every time.
      return std::bit_cast<std::uint64_t>(stored.real()) == std::bit_cast<std::uint64_t>(value.real());
    case Value::Kind::Int64:
    case Value::Kind::Bool:
    case Value::Kind::String:
      return stored == value;
    default:
      return false;
  }
}

}  // namespace

MapStore::MapStore(Runtime& runtime) : impl_(new Impl), runtime_(runtime) {}
MapStore::~MapStore() { delete impl_; }

Handle MapStore::create(Owner owner) { return impl_->create(owner); }

// With keys a, b, a the first two go in through fill, which then returns 2, and the loop stores
// the third: it finds a in its first place and replaces the value there, destroying a child that
// was marked in it.
Handle MapStore::create_from(std::span<NewEntry> entries) {
  // Checked before anything is made or moved: a refused span stays whole.
  for (const NewEntry& entry : entries) {
    require_key(entry.key);
    if (entry.mark != Mark::None && !ContainerTree::exists(runtime_, {entry.mark, entry.value.handle()}))
      throw RuntimeError(std::string(entry.mark == Mark::Map ? "map " : "list ") + entry.value.to_text() +
                         " does not exist");
  }
  const Handle map = impl_->create();
  OrderedMap& data = impl_->table.get(map);
  ++impl_->changes_beside_reals;
  // A new map is the program's and holds nothing to replace, so the entries
  // go straight in; from a key given twice on, they are stored one by one,
  // the later value replacing.
  for (NewEntry& entry : entries.subspan(data.fill(entries)))
    store(map, entry.key, std::move(entry.value), entry.mark);
  return map;
}

// Only texts up to kSharedKeyLength are looked up among the shared keys; a longer one gets a value
// of its own at each call.
Value MapStore::shared_key(std::string_view text) {
  if (text.size() > Impl::kSharedKeyLength) return Value(text);
  return *impl_->shared(KeyView(text)).value();
}

void MapStore::destroy(Handle map) {
  impl_->table.get(map);
  ++impl_->changes_beside_reals;
  ContainerTree::destroy(runtime_, MarkedChild{Mark::Map, map});
}

[[gnu::hot]] bool MapStore::exists(Handle map) const { return impl_->table.find(map) != nullptr; }

Owner MapStore::owner(Handle map) const { return impl_->table.for_user(map) ? Owner::User : Owner::Program; }

void MapStore::hand_to_user(Handle map) { ContainerTree::hand_to_user(runtime_, {Mark::Map, map}); }

// Takes the value by rvalue but moves from it only after the key and child have been checked, so a
// store that throws leaves the caller's value whole and adds no key.
void MapStore::store(Handle map, const KeyView& key, Value&& value, Mark mark) {
  require_key(key);
  OrderedMap& data = impl_->table.get(map);
  // Raised before the child is checked, so a refused child counts as a change too. That costs a
  // reader one needless walk, while a change left uncounted would leave it with old data.
  ++impl_->changes_beside_reals;
  if (mark != Mark::None && !ContainerTree::exists(runtime_, {mark, value.handle()}))
    throw RuntimeError(std::string(mark == Mark::Map ? "map " : "list ") + value.to_text() +
                       " does not exist");
  // A fixed key written again (the globals every frame writes) is found
  // through its hint, with no look at the kept key texts. Other keys go
  // straight to insert, which finds one already there as well: looking
  // first would search twice for every new key.
  std::int32_t position = key.fixed() ? impl_->find(data, key) : OrderedMap::kNone;
  if (position == OrderedMap::kNone) position = data.insert(impl_->shared(key)).first;
  OrderedMap::Entry& entry = data.at(position);
  // Read before the entry is overwritten, as the old handle exists only in the old value.
  MarkedChild replaced{entry.mark, entry.mark == Mark::None ? kNoHandle : entry.value.handle()};
  // Storing the child that is already there, such as map 7 over map 7 under one key, must not
  // destroy it: the entry would be left naming a dead map.
  bool same_child = mark != Mark::None && replaced.kind == mark && replaced.handle == value.handle();
  // Taken now because the next statement moves the value away, and inherit_owner still needs the
  // handle.
  const Handle child = mark == Mark::None ? kNoHandle : value.handle();
  entry.value = std::move(value);
  entry.mark = mark;
  if (mark != Mark::None) ContainerTree::inherit_owner(runtime_, Mark::Map, map, {mark, child});
  // Last, since freeing the old child may free this very map (a cycle).
  if (replaced.kind != Mark::None && !same_child) ContainerTree::destroy(runtime_, replaced);
}

// False means the key was present: nothing is stored, a child passed in does not become this
// map's, and whether that child exists is not checked.
bool MapStore::store_if_absent(Handle map, const KeyView& key, Value&& value, Mark mark) {
  require_key(key);
  OrderedMap& data = impl_->table.get(map);
  if (mark == Mark::None) {
    // One search does both jobs: insert either finds the key or adds it, and the value is moved in
    // only when it was added.
    const auto [position, added] = data.insert(impl_->shared(key));
    if (added) {
      ++impl_->changes_beside_reals;
      data.at(position).value = std::move(value);
    }
    return added;
  }
  // A child goes through store instead of insert, because store checks that the child exists
  // before it adds the key. Inserting first would leave a key without its child when that check
  // throws.
  if (data.find(key) != OrderedMap::kNone) return false;
  store(map, key, std::move(value), mark);
  return true;
}

void MapStore::set(Handle map, const KeyView& key, Value value) {
  store(map, key, std::move(value), Mark::None);
}

// A number under the key is not turned into text; it returns false like an absent key, and the
// caller has to store the whole text itself.
bool MapStore::append_text(Handle map, const KeyView& key, std::string_view more) {
  require_key(key);
  OrderedMap& data = impl_->table.get(map);
  const std::int32_t position = impl_->find(data, key);
  if (position == OrderedMap::kNone) return false;
  // The look goes through the const at; the mutable one is called only once the append is certain.
  const OrderedMap::Entry& held = std::as_const(data).at(position);
  if (held.mark != Mark::None || !held.value.is_string()) return false;
  ++impl_->changes_beside_reals;
  data.at(position).value.append_text(more);
  return true;
}

// A marked child never counts as equal, even when the new value is the same number as its handle:
// the store goes ahead, drops the mark and destroys the child.
bool MapStore::set_unless_equal(Handle map, const KeyView& key, Value value) {
  require_key(key);
  const OrderedMap& data = impl_->table.get(map);
  const std::int32_t position = impl_->find(data, key);
  if (position != OrderedMap::kNone && data.at(position).mark == Mark::None && data.at(position).value == value)
    return false;
  store(map, key, std::move(value), Mark::None);
  return true;
}

bool MapStore::set_unless_same(Handle map, const KeyView& key, Value value) {
  require_key(key);
  const OrderedMap& data = impl_->table.get(map);
  const std::int32_t position = impl_->find(data, key);
  if (position != OrderedMap::kNone && data.at(position).mark == Mark::None && same_value(data.at(position).value, value))
    return false;
  store(map, key, std::move(value), Mark::None);
  return true;
}

// Over a plain 0.5, writing 0.5 gives No unless always is set, and writing 0.75 gives InPlace. An
// absent key, a text or a marked child goes through store and gives Stored, the one result after
// which data may no longer be valid.
[[gnu::always_inline]] inline MapStore::RealStored MapStore::store_real(OrderedMap& data, Handle map,
                                                                          const KeyView& key, double value,
                                                                          bool always) {
  const std::int32_t position = impl_->find(data, key);
  if (position != OrderedMap::kNone) {
    const OrderedMap::Entry& entry = std::as_const(data).at(position);
    // A child's handle is kept as a number too, so the kind alone can't tell it from a plain real.
    // Without the mark test the handle would be overwritten and its child never destroyed.
    if (entry.mark == Mark::None && entry.value.kind() == Value::Kind::Real) {
      if (!always && std::bit_cast<std::uint64_t>(entry.value.real()) == std::bit_cast<std::uint64_t>(value))
        return RealStored::No;
      // Leaves changes_beside_reals alone on purpose: this is the one write that counter excludes.
      data.at(position).value = Value(value);
      return RealStored::InPlace;
    }
  }
  store(map, key, Value(value), Mark::None);
  return RealStored::Stored;
}

bool MapStore::set_real_if_exists(Handle map, const KeyView& key, double value, bool always) {
  OrderedMap* data = impl_->table.find(map);
  return data && store_real(*data, map, key, value, always) != RealStored::No;
}

// The map pointer is kept from store to store and looked up again only after Stored. If that store
// freed the map, the new lookup gives null and the remaining stores are dropped.
[[gnu::hot]] void MapStore::set_reals_if_exists(Handle map, std::span<const RealStore> stores) {
  OrderedMap* data = impl_->table.find(map);
  for (const RealStore& s : stores) {
    if (!data) return;
    if (store_real(*data, map, s.key, s.value, s.always) == RealStored::Stored) data = impl_->table.find(map);
  }
}

bool MapStore::add(Handle map, const KeyView& key, Value value) {
  return store_if_absent(map, key, std::move(value), Mark::None);
}

// The counter rises even when every key was already present and nothing was added.
void MapStore::add_absent(Handle map, std::span<const std::pair<Value, Value>> entries) {
  impl_->table.get(map).add_absent(entries);
  ++impl_->changes_beside_reals;
}

void MapStore::add_absent(Handle map, const SharedEntries& entries) {
  impl_->table.get(map).add_absent(entries);
  ++impl_->changes_beside_reals;
}

bool MapStore::add_map(Handle map, const KeyView& key, Handle child) {
  // The handle is stored as a double, and only the mark beside it makes the map its owner.
  return store_if_absent(map, key, Value(static_cast<double>(child)), Mark::Map);
}

bool MapStore::add_list(Handle map, const KeyView& key, Handle child) {
  return store_if_absent(map, key, Value(static_cast<double>(child)), Mark::List);
}

void MapStore::set_map(Handle map, const KeyView& key, Handle child) {
  store(map, key, Value(static_cast<double>(child)), Mark::Map);
}

void MapStore::set_list(Handle map, const KeyView& key, Handle child) {
  store(map, key, Value(static_cast<double>(child)), Mark::List);
}

// Returns undefined for an absent key and for a stored undefined alike; has tells them apart. A
// child comes back as its handle's number, without its mark.
Value MapStore::find(Handle map, const KeyView& key) const {
  const OrderedMap& data = impl_->table.get(map);
  std::int32_t position = impl_->find(data, key);
  return position == OrderedMap::kNone ? Value() : data.at(position).value;
}

// The shared lookup behind the readers that accept a missing map. The pointer leads into the map's
// own storage, so it must be used before the map changes.
[[gnu::hot]] const OrderedMap::Entry* MapStore::entry_if_exists(Handle map, const KeyView& key) const {
  const OrderedMap* data = impl_->table.find(map);
  if (!data) return nullptr;
  const std::int32_t position = impl_->find(*data, key);
  return position == OrderedMap::kNone ? nullptr : &data->at(position);
}

Value MapStore::find_if_exists(Handle map, const KeyView& key) const {
  const OrderedMap::Entry* entry = entry_if_exists(map, key);
  return entry ? entry->value : Value();
}

[[gnu::hot]] bool MapStore::truthy_if_exists(Handle map, const KeyView& key) const {
  const OrderedMap::Entry* entry = entry_if_exists(map, key);
  return entry && entry->value.truthy();
}

[[gnu::hot]] Handle MapStore::find_map_if_exists(Handle map, const KeyView& key) const {
  const OrderedMap::Entry* entry = entry_if_exists(map, key);
  // The mark decides, not the value: a plain 7 gives kNoHandle even when a map with handle 7
  // exists.
  return entry && entry->mark == Mark::Map ? entry->value.handle() : kNoHandle;
}

void MapStore::find_each(Handle map, std::span<const Value> keys, std::span<Value> found) const {
  // Checked before the first write, so found is untouched when the sizes differ.
  if (keys.size() != found.size()) throw RuntimeError("find_each needs one place for each key");
  const OrderedMap& data = impl_->table.get(map);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::int32_t position = impl_->find(data, keys[i]);
    found[i] = position == OrderedMap::kNone ? Value() : data.at(position).value;
  }
}

std::optional<MapStore::Item> MapStore::find_item(Handle map, const KeyView& key) const {
  const OrderedMap& data = impl_->table.get(map);
  const std::int32_t position = impl_->find(data, key);
  if (position == OrderedMap::kNone) return std::nullopt;
  const OrderedMap::Entry& entry = data.at(position);
  return Item{entry.key, entry.value, entry.mark};
}

bool MapStore::has(Handle map, const KeyView& key) const {
  return impl_->find(impl_->table.get(map), key) != OrderedMap::kNone;
}

// None means either an absent key or a plain value.
Mark MapStore::mark(Handle map, const KeyView& key) const {
  const OrderedMap& data = impl_->table.get(map);
  std::int32_t position = impl_->find(data, key);
  return position == OrderedMap::kNone ? Mark::None : data.at(position).mark;
}

void MapStore::remove(Handle map, const KeyView& key) {
  OrderedMap& data = impl_->table.get(map);
  std::int32_t position = data.find(key);
  if (position == OrderedMap::kNone) return;
  // Copied out before erase, since the entry is gone afterwards. The handle means something only
  // when the kind is not None.
  MarkedChild removed{data.at(position).mark, data.at(position).value.handle()};
  data.erase(position);
  ++impl_->changes_beside_reals;
  // Last for the same reason as in store: a cycle may free this map, and data with it.
  if (removed.kind != Mark::None) ContainerTree::destroy(runtime_, removed);
}

Handle MapStore::take(Handle map, const KeyView& key) {
  OrderedMap& data = impl_->table.get(map);
  std::int32_t position = data.find(key);
  if (position == OrderedMap::kNone) return kNoHandle;
  const OrderedMap::Entry& entry = data.at(position);
  // Must be read before erase, which ends the entry that the reference names.
  const Handle child = entry.mark == Mark::None ? kNoHandle : entry.value.handle();
  data.erase(position);
  ++impl_->changes_beside_reals;
  return child;
}

// Doesn't raise the counter, as no key, mark or value changes.
void MapStore::reserve(Handle map, std::size_t count) { impl_->table.get(map).reserve(count); }

const OrderedMap& MapStore::entries(Handle map) const { return impl_->table.get(map); }

std::uint64_t MapStore::revision(Handle map) const {
  const OrderedMap* data = impl_->table.find(map);
  return data ? data->revision() : 0;
}

std::uint64_t MapStore::layout(Handle map) const {
  const OrderedMap* data = impl_->table.find(map);
  return data ? data->layout() : 0;
}

std::uint64_t MapStore::changes_beside_reals() const { return impl_->changes_beside_reals; }

[[gnu::hot]] std::size_t MapStore::size(Handle map) const { return impl_->table.get(map).size(); }

// The children are gathered while the entries can still be walked, then the map is emptied, and
// only then are they destroyed. Destroying them during the walk could free this map under the loop
// when a child leads back to it.
void MapStore::clear(Handle map) {
  OrderedMap& data = impl_->table.get(map);
  const OrderedMap& read = data;
  std::vector<MarkedChild> children;
  for (std::int32_t i = read.head(); i != OrderedMap::kNone; i = read.next_of(i))
    if (read.at(i).mark != Mark::None) children.push_back({read.at(i).mark, read.at(i).value.handle()});
  data.clear();
  ++impl_->changes_beside_reals;
  ContainerTree::destroy(runtime_, std::move(children));
}

Value MapStore::first(Handle map) const {
  const OrderedMap& data = impl_->table.get(map);
  return data.head() == OrderedMap::kNone ? Value() : data.at(data.head()).key;
}

Value MapStore::last(Handle map) const {
  const OrderedMap& data = impl_->table.get(map);
  return data.tail() == OrderedMap::kNone ? Value() : data.at(data.tail()).key;
}

// Finds the key anew at each step, so a loop that removes keys must ask for the next one before
// removing the current: a removed key is not found, and the undefined returned looks like the end.
Value MapStore::next(Handle map, const KeyView& key) const {
  const OrderedMap& data = impl_->table.get(map);
  std::int32_t position = data.find(key);
  if (position == OrderedMap::kNone) return Value();
  std::int32_t following = data.next_of(position);
  return following == OrderedMap::kNone ? Value() : data.at(following).key;
}

Value MapStore::previous(Handle map, const KeyView& key) const {
  const OrderedMap& data = impl_->table.get(map);
  std::int32_t position = data.find(key);
  if (position == OrderedMap::kNone) return Value();
  std::int32_t preceding = data.prev_of(position);
  return preceding == OrderedMap::kNone ? Value() : data.at(preceding).key;
}

Handle MapStore::deep_copy(Handle map) {
  impl_->table.get(map);
  return ContainerTree::copy(runtime_, {Mark::Map, map});
}

std::size_t MapStore::count() const { return impl_->table.size(); }

}  // namespace rt
