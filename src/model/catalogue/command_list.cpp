#include "model/catalogue/command_list.h"

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace model {

rt::Handle scr_command_list(rt::Runtime& runtime) {
  const rt::Handle list = runtime.lists().create();
  for (int id = 0; id < kCommandTypeCount; ++id) {
    const rt::Handle entry = runtime.maps().create();
    runtime.maps().set(entry, "amount", 0);
    runtime.lists().add(list, entry);
    runtime.lists().mark_map(list, id);
  }
  return list;
}

}  // namespace model
