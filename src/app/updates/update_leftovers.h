// The leftovers of a finished self-update, in their least form until the
// updater lands.
#pragma once

namespace rt {
class Runtime;
}

namespace app {

// Alarm 1 of obj_main: deletes the files a finished self-update left behind.
void delete_update_leftovers(rt::Runtime& runtime);

}  // namespace app
