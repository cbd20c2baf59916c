// Placeholder until the frame implementation lands.
#include "runtime/frame/instances.h"

namespace rt {
void InstanceSystem::queue_async(AsyncEvent, Handle) {}
}  // namespace rt
