// The storage behind maps and lists, and the walks over trees of marked
// children (deep destroy, deep copy) that cross from one kind to the other.
// Internal to the containers.
#pragma once

#include <vector>

#include "runtime/containers/handle_table.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace rt {

struct ListElement {
  Value value;
  Mark mark = Mark::None;
};
using ListData = std::vector<ListElement>;

struct MapStore::Impl {
  HandleTable<OrderedMap> table{"map"};
};

struct ListStore::Impl {
  HandleTable<ListData> table{"list"};
};

// A marked child: which kind it is and its handle.
struct MarkedChild {
  Mark kind;
  Handle handle;
};

class ContainerTree {
 public:
  // Destroys every child that still exists and, with it, everything it
  // owns. Children already gone are skipped, so a child marked twice or a
  // cycle of marks is freed once. Works without recursion, so the depth of
  // a tree is unbounded.
  static void destroy(Runtime& runtime, std::vector<MarkedChild> children);
  static void destroy(Runtime& runtime, MarkedChild child) { destroy(runtime, std::vector{child}); }

  // Copies the tree under root (which must exist). Each marked child is
  // copied once, so shared children stay shared and cycles stay cycles;
  // unmarked values, handles included, are copied as they are.
  static Handle copy(Runtime& runtime, MarkedChild root);

  // Whether a handle names a live container of the mark's kind.
  static bool exists(Runtime& runtime, MarkedChild child);
};

}  // namespace rt
