// The patch-notes window, in its least form until it is drawn: it shows
// "patch note.txt" of the program folder after an update.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "runtime/frame/instances.h"

namespace ui::patch_notes {

// What the window reaches outside itself.
struct Services {
  // The main window takes clicks again.
  std::function<void()> closed;
};

// The window closes at once when there is no such file.
class ObjPatchNote : public rt::Instance {
 public:
  explicit ObjPatchNote(Services services) : services_(std::move(services)) {}
  std::string object_name() const override { return "obj_patch_note"; }
  const std::string& notes() const { return notes_; }
  void close();

 protected:
  void on_create() override;

 private:
  Services services_;
  std::string notes_;
};

// Creates the window in front of the main window.
void open(rt::Runtime& runtime, Services services);

}  // namespace ui::patch_notes
