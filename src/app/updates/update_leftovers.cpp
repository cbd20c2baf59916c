/*
 * Tests each of three fixed names before deleting it, so a call that finds none of them changes
 * nothing.
 */
#include "app/updates/update_leftovers.h"

#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace app {

void delete_update_leftovers(rt::Runtime& runtime) {
  rt::Files& files = runtime.files();
  for (const char* name : {"prev_ver_todelete.exe", "prev_ver_todelete1.dll", "delete.exe"})
    if (files.file_exists(name)) files.file_delete(name);
}

}  // namespace app
