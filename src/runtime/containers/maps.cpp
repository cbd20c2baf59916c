// Placeholder until the container implementation lands.
#include "runtime/containers/maps.h"
#include "runtime/containers/lists.h"

namespace rt {
struct MapStore::Impl {};
MapStore::MapStore(Runtime& runtime) : impl_(new Impl), runtime_(runtime) {}
MapStore::~MapStore() { delete impl_; }
}  // namespace rt
