#include "app/program.h"

#include "runtime/runtime.h"

namespace app {

int run_program(int, char**) {
  rt::Runtime runtime;
  rt::RuntimeScope scope(runtime);
  return 0;
}

}  // namespace app
