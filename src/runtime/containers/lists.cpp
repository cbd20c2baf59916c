// Placeholder until the container implementation lands.
#include "runtime/containers/lists.h"
#include "runtime/containers/lists.h"

namespace rt {
struct ListStore::Impl {};
ListStore::ListStore(Runtime& runtime) : impl_(new Impl), runtime_(runtime) {}
ListStore::~ListStore() { delete impl_; }
}  // namespace rt
