/*
 * Keeps lists of values by handle, where an element may be marked as owning a child map or list.
 * Marks are set through one routine that checks the child and passes the list's owner on to it.
 * Methods that drop a marked element note its child, change the list, and only then let
 * ContainerTree free the child, since that may free the list too. Work that crosses from one
 * container to another goes through ContainerTree, and growth by index or by adding is checked
 * against one size limit first.
 */
#include "runtime/containers/lists.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "runtime/containers/container_tree.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.
#include "runtime/containers/sort_order.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace rt {

namespace {

// Far beyond any list the program builds; keeps a wild index from asking
// for gigabytes.
constexpr std::size_t kMaxListSize = std::size_t{1} << 24;

// Elements a cleared list keeps room for.
constexpr std::size_t kKeptRoom = std::size_t{1} << 16;

// Only checks, and reserves nothing. It takes the size wanted, not the index: index 16777216 needs
// size 16777217, one over the limit, and the message names the index.
void reserve_up_to(std::size_t size) {
  if (size > kMaxListSize)
    throw RuntimeError("list index " + std::to_string(size - 1) + " is too large");
}

}  // namespace

ListStore::ListStore(Runtime& runtime) : impl_(new Impl), runtime_(runtime) {}
// impl_ is a plain pointer owned by this store, so it is freed by hand here.
ListStore::~ListStore() { delete impl_; }

Handle ListStore::create(Owner owner) { return impl_->table.add(ListData(), owner == Owner::User); }

Handle ListStore::create_from(std::span<ListElement> elements) {
  // Checked before anything is made or moved: a refused span stays whole.
  reserve_up_to(elements.size());
  // Each marked element must name a live container of its kind; unmarked ones are not looked at.
  for (const ListElement& element : elements)
    if (element.mark != Mark::None && !ContainerTree::exists(runtime_, {element.mark, element.value.handle()}))
      throw RuntimeError(std::string(element.mark == Mark::Map ? "map " : "list ") + element.value.to_text() +
                         " does not exist");
  const Handle list = create();
  ListData& data = impl_->table.get(list);
  data.reserve(elements.size());
  // Elements go in unmarked and get their marks below through mark_as, so that a child given here
  // passes the same steps as one marked later. Only the value is moved out; the mark stays
  // readable in the span.
  for (ListElement& element : elements) data.push_back({std::move(element.value), Mark::None});
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (elements[i].mark != Mark::None) mark_as(list, static_cast<std::ptrdiff_t>(i), elements[i].mark);
  return list;
}

void ListStore::destroy(Handle list) {
  // Called for its error: the tree walk skips containers that are already gone, so a missing list
  // would otherwise pass in silence.
  impl_->table.get(list);
  ContainerTree::destroy(runtime_, MarkedChild{Mark::List, list});
}

[[gnu::hot]] bool ListStore::exists(Handle list) const { return impl_->table.find(list) != nullptr; }

Owner ListStore::owner(Handle list) const { return impl_->table.for_user(list) ? Owner::User : Owner::Program; }

void ListStore::hand_to_user(Handle list) { ContainerTree::hand_to_user(runtime_, {Mark::List, list}); }

void ListStore::add(Handle list, Value value) {
  ListData& data = impl_->table.get(list);
  reserve_up_to(data.size() + 1);
  data.push_back({std::move(value), Mark::None});
}

Value ListStore::get(Handle list, std::ptrdiff_t index) const {
  const ListData& data = impl_->table.get(list);
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) return Value();
  return data[static_cast<std::size_t>(index)].value;
}

// An index past the end grows the list: with 2 elements, setting index 5 makes 6, where 2 to 4
// hold 0. A negative index is ignored.
void ListStore::set(Handle list, std::ptrdiff_t index, Value value) {
  ListData& data = impl_->table.get(list);
  if (index < 0) return;
  auto at = static_cast<std::size_t>(index);
  if (at >= data.size()) {
    reserve_up_to(at + 1);
    data.resize(at + 1, ListElement{Value(0), Mark::None});
  }
  ListElement& element = data[at];
  // Noted before the overwrite, which wipes both the mark and the handle; without it the old child
  // could no longer be found to be freed.
  MarkedChild replaced{element.mark, element.value.handle()};
  element = {std::move(value), Mark::None};
  // Last, since freeing the old child may free this very list (a cycle).
  if (replaced.kind != Mark::None) ContainerTree::destroy(runtime_, replaced);
}

void ListStore::insert(Handle list, std::ptrdiff_t index, Value value) {
  ListData& data = impl_->table.get(list);
  if (index < 0) return;
  auto at = static_cast<std::size_t>(index);
  // The final size is one more than the larger of the index and the present size, as inserting
  // inside the list also adds an element.
  reserve_up_to(std::max(at, data.size()) + 1);
  // Pads up to the index but not over it, since the insert adds the last element: with 2 elements,
  // inserting at 4 pads to 4 and ends with 5.
  if (at > data.size()) data.resize(at, ListElement{Value(0), Mark::None});
  // begin() is read after the padding, because resize may move the storage.
  data.insert(data.begin() + index, ListElement{std::move(value), Mark::None});
}

void ListStore::remove(Handle list, std::ptrdiff_t index) {
  ListData& data = impl_->table.get(list);
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) return;
  const ListElement& element = data[static_cast<std::size_t>(index)];
  // A copy, because element refers into the vector and no longer names this element after the
  // erase. The child is freed last, as in set, and data must not be used after that.
  MarkedChild removed{element.mark, element.value.handle()};
  data.erase(data.begin() + index);
  if (removed.kind != Mark::None) ContainerTree::destroy(runtime_, removed);
}

// Removes the element without freeing its child, which the caller now has to look after. An
// unmarked element is removed too, but gives kNoHandle, the same answer as an index outside the
// list.
Handle ListStore::take(Handle list, std::ptrdiff_t index) {
  ListData& data = impl_->table.get(list);
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) return kNoHandle;
  const ListElement& element = data[static_cast<std::size_t>(index)];
  const Handle child = element.mark == Mark::None ? kNoHandle : element.value.handle();
  data.erase(data.begin() + index);
  return child;
}

// Scans from the front and gives the first match, or -1; marks play no part in the comparison.
std::ptrdiff_t ListStore::find_index(Handle list, const Value& value) const {
  const ListData& data = impl_->table.get(list);
  for (std::size_t i = 0; i < data.size(); ++i)
    if (data[i].value == value) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

std::size_t ListStore::size(Handle list) const { return impl_->table.get(list).size(); }

// Gives 0 for a missing list as well as for an empty one, where size throws.
[[gnu::hot]] std::size_t ListStore::size_if_exists(Handle list) const {
  const ListData* data = impl_->table.find(list);
  return data ? data->size() : 0;
}

void ListStore::clear(Handle list) {
  ListData& data = impl_->table.get(list);
  const auto marked = [](const ListElement& element) { return element.mark != Mark::None; };
  if (std::none_of(data.begin(), data.end(), marked)) {
    // A list cleared to be filled again (an index rebuilt) keeps its room;
    // only a very large one gives it back.
    if (data.capacity() > kKeptRoom) ListData().swap(data);
    else data.clear();
    return;
  }
  // The handles are gathered first, because emptying the list destroys the elements that hold
  // them.
  std::vector<MarkedChild> children;
  for (const ListElement& element : data)
    if (marked(element)) children.push_back({element.mark, element.value.handle()});
  // The list is emptied before its children go, so a walk that comes back to it through a cycle
  // finds no children here. Such a cycle may free the list, so data is not touched afterwards.
  ListData().swap(data);
  ContainerTree::destroy(runtime_, std::move(children));
}

// Whole elements are moved, so each mark stays with its value; equal elements keep their order.
void ListStore::sort(Handle list, bool ascending) {
  ListData& data = impl_->table.get(list);
  // Descending is the ascending order reversed, numbers after texts.
  std::stable_sort(data.begin(), data.end(), [ascending](const ListElement& a, const ListElement& b) {
    return sorts_before(a.value, b.value, ascending);
  });
}

void ListStore::shuffle(Handle list) {
  ListData& data = impl_->table.get(list);
  Random& random = runtime_.random();
  // Works from the end: i counts the elements not yet placed, and one of them is swapped into
  // position i - 1. It may be swapped with itself, which an even shuffle needs. Three elements
  // take two draws, and lists of 0 or 1 take none.
  for (std::size_t i = data.size(); i > 1; --i) {
    auto j = static_cast<std::size_t>(random.index_below(i));
    std::swap(data[i - 1], data[j]);
  }
}

// Unlike get and set, an index outside the list throws here. Both checks come before the change,
// so a failed call leaves the mark as it was.
void ListStore::mark_as(Handle list, std::ptrdiff_t index, Mark mark) {
  ListData& data = impl_->table.get(list);
  if (index < 0 || static_cast<std::size_t>(index) >= data.size())
    throw RuntimeError("list " + std::to_string(list) + " has no element " + std::to_string(index) +
                       " to mark");
  ListElement& element = data[static_cast<std::size_t>(index)];
  if (!ContainerTree::exists(runtime_, {mark, element.value.handle()}))
    throw RuntimeError(std::string(mark == Mark::Map ? "map " : "list ") + element.value.to_text() +
                       " does not exist");
  element.mark = mark;
  // Comes after the mark is in place, so a child marked in a user's list becomes the user's too,
  // along with what is nested in it.
  ContainerTree::inherit_owner(runtime_, Mark::List, list, {mark, element.value.handle()});
}

void ListStore::mark_map(Handle list, std::ptrdiff_t index) { mark_as(list, index, Mark::Map); }

void ListStore::mark_list(Handle list, std::ptrdiff_t index) { mark_as(list, index, Mark::List); }

// None stands both for an unmarked element and for an index outside the list.
Mark ListStore::mark(Handle list, std::ptrdiff_t index) const {
  const ListData& data = impl_->table.get(list);
  if (index < 0 || static_cast<std::size_t>(index) >= data.size()) return Mark::None;
  return data[static_cast<std::size_t>(index)].mark;
}

// Gives the list's own storage, not a copy, so the reference must not be kept across changes to
// the list or its destruction.
[[gnu::hot]] const ListData& ListStore::elements(Handle list) const { return impl_->table.get(list); }

Handle ListStore::deep_copy(Handle list) {
  // The copy requires a root that exists, so a missing list is turned into an error here.
  impl_->table.get(list);
  return ContainerTree::copy(runtime_, {Mark::List, list});
}

std::size_t ListStore::count() const { return impl_->table.size(); }

}  // namespace rt
