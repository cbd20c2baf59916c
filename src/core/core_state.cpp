/*
 * Makes the scratch buffer in the given runtime; the `runtime` pointer stays untouched.
 */
#include "core/core_state.h"

#include "core/hashing/sha256_text.h"
#include "runtime/runtime.h"

namespace core {

void CoreState::open(rt::Runtime& runtime) { make_mathbuffer(runtime.buffers(), mathbuffer); }

}  // namespace core
