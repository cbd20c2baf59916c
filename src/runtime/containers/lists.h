// Lists by handle; an element may carry the nested-map or nested-list mark.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/value.h"

namespace rt {

// One element of a list with its mark, as elements() shows it.
struct ListElement {
  Value value;
  Mark mark = Mark::None;
};
using ListData = std::vector<ListElement>;

class ListStore {
 public:
  explicit ListStore(Runtime& runtime);
  ~ListStore();
  ListStore(const ListStore&) = delete;
  ListStore& operator=(const ListStore&) = delete;

  Handle create(Owner owner = Owner::Program);
  // A new list of the elements in order, as add and mark_map or mark_list
  // make it, with its room made once: for readers that gather a list's
  // elements before they make it. The values are moved out of the span.
  Handle create_from(std::span<ListElement> elements);
  // Destroys the list and, recursively, every map and list marked in it.
  void destroy(Handle list);
  bool exists(Handle list) const;
  // As for maps (see Owner).
  Owner owner(Handle list) const;
  bool users(Handle list) const { return owner(list) == Owner::User; }
  void hand_to_user(Handle list);

  void add(Handle list, Value value);
  // Undefined past the end or before the start.
  Value get(Handle list, std::ptrdiff_t index) const;
  // Setting past the end grows the list, filling with 0. A negative index
  // is ignored; an index beyond 16 million elements is a RuntimeError.
  void set(Handle list, std::ptrdiff_t index, Value value);
  // Past the end: grows like set, then inserts.
  void insert(Handle list, std::ptrdiff_t index, Value value);
  // Removes the element (nothing outside the list); a marked child is
  // destroyed with it.
  void remove(Handle list, std::ptrdiff_t index);
  // Removes the element and hands over its marked child, which is not
  // destroyed: the caller owns it from now on. kNoHandle when the index is
  // outside the list or the element held no child.
  Handle take(Handle list, std::ptrdiff_t index);
  // Index of the first equal element, -1 when none.
  std::ptrdiff_t find_index(Handle list, const Value& value) const;
  std::size_t size(Handle list) const;
  // 0 as well for a list that does not exist: for readers that would ask
  // exists first, in one handle lookup.
  std::size_t size_if_exists(Handle list) const;
  void clear(Handle list);
  // Numbers before texts, each in order; stable.
  void sort(Handle list, bool ascending);
  // Uses the runtime's seeded generator, so a seed repeats a shuffle.
  void shuffle(Handle list);

  // The element must exist and hold a live container of that kind, else
  // RuntimeError. Marks travel with their elements (insert, remove, sort).
  // A child marked in a list of the user's becomes the user's.
  void mark_map(Handle list, std::ptrdiff_t index);
  void mark_list(Handle list, std::ptrdiff_t index);
  Mark mark(Handle list, std::ptrdiff_t index) const;
  bool is_map(Handle list, std::ptrdiff_t index) const { return mark(list, index) == Mark::Map; }
  bool is_list(Handle list, std::ptrdiff_t index) const { return mark(list, index) == Mark::List; }
  // The elements with their marks, read in place (for walks over large
  // trees); valid until the list changes.
  const ListData& elements(Handle list) const;

  Handle deep_copy(Handle list);

  std::size_t count() const;

 private:
  friend class ContainerTree;  // deep destroy and copy walk maps and lists together
  void mark_as(Handle list, std::ptrdiff_t index, Mark mark);

  struct Impl;
  Impl* impl_;
  Runtime& runtime_;
};

}  // namespace rt
