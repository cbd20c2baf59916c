#include "ui/context.h"

#include "runtime/runtime.h"

namespace ui {

Context::Context(rt::Runtime& runtime, Assets* assets) : runtime_(runtime), assets_(assets) {}

rt::Display& Context::display() const { return runtime_.display(); }
rt::Input& Context::input() const { return runtime_.input(); }

}  // namespace ui
