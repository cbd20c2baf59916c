// The patch-notes window and the leftovers of a finished self-update, in
// their least form until the updater lands.
#pragma once

#include <string>

#include "runtime/frame/instances.h"

namespace app {

// The window that shows "patch note.txt" of the program folder after an
// update. It closes at once when there is no such file; closing lets the
// main window take clicks again (alarm 11 of obj_main).
class ObjPatchNote : public rt::Instance {
 public:
  std::string object_name() const override { return "obj_patch_note"; }
  const std::string& notes() const { return notes_; }
  void close();

 protected:
  void on_create() override;

 private:
  std::string notes_;
};

// Creates the window in front of the main window.
void open_patch_notes(rt::Runtime& runtime);

// Alarm 1 of obj_main: deletes the files a finished self-update left behind.
void delete_update_leftovers(rt::Runtime& runtime);

}  // namespace app
