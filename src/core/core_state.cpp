#include "core/core_state.h"

namespace core {

namespace {
CoreState* g_state = nullptr;
}

CoreState& state() {
  if (!g_state) throw rt::RuntimeError("no program state is current");
  return *g_state;
}

bool has_state() { return g_state != nullptr; }

CoreStateScope::CoreStateScope(CoreState& s) : previous_(g_state) { g_state = &s; }

CoreStateScope::~CoreStateScope() { g_state = previous_; }

}  // namespace core
