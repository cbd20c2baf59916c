// The patch notes window: a heading, the release notes in a scrolling box
// that nothing can be typed into, "Ok", the close icon and the title band
// every tool window drags by. It is the application window less 25 px on
// each side, and follows the application window's size.
//
// Two ways in:
//   - after an update, start-up shows the copy in the program folder
//     ("patch note.txt"); with no such file the window closes at once,
//     never drawn, and the main window hears again from the next frame;
//   - the update window's "View Patch Notes" asks the release host for the
//     latest notes; the box says "Loading Patch Notes" until they (or the
//     reason they cannot come) arrive through show_notes() / show_failure().
// The window never writes the notes anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/utils/result.h"
#include "integrations/updates/release_host.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"

namespace ui::patch_notes {

// The local copy, in the program folder.
inline constexpr const char* kLocalFile = "patch note.txt";

// What the window reaches outside itself.
struct Services {
  // Sends the request for the latest notes: its id, or why it could not be
  // sent. Unset: the window has no way to ask.
  std::function<core::Result<std::int64_t>()> request_notes;
  // Whether the request still waits for its reply. A request that ended
  // without bringing notes (no answer at all) is told in the box.
  std::function<bool(std::int64_t id)> awaiting;
};

enum class Source {
  Local,   // "patch note.txt" of the program folder
  Remote,  // the release host's latest notes
};

class ObjPatchNote final : public frame::ToolWindow {
 public:
  ObjPatchNote(Context& context, Services services, Source source);
  std::string object_name() const override { return "obj_patch_note"; }

  // Element 0 is the text shown.
  text_box::BoxOwner boxes;
  const std::string& notes() const { return boxes.text_box[0]; }
  Source source() const { return source_; }
  // Still waiting for the release host.
  bool loading() const { return loading_; }

  void show_notes(const std::string& text);
  void show_failure(const std::string& reason);

 protected:
  void on_create() override;
  void on_step() override;
  void refit() override;
  void draw_content() override;

 private:
  void draw_heading();

  Services services_;
  Source source_;
  bool loading_ = false;
  std::int64_t request_ = 0;
};

// Notes as the window shows them (the release host's layout).
using integrations::updates::lay_out_notes;

// Start-up after an update: the local copy in front of the main window
// (depth -500). Null when the window closed at once; the opener hears
// again from the next frame.
ObjPatchNote* open_after_update(const frame::Opener& opener, Context& context, Services services);

// The update window's button: the latest notes in front of it (depth -800).
ObjPatchNote* open_latest(const frame::Opener& opener, Context& context, Services services);

// The downloaded notes (laid out already) in every patch notes window;
// nothing when none is open.
void show_notes(rt::InstanceSystem& instances, const std::string& text);
// Why the notes cannot come, in every window still loading them.
void show_failure(rt::InstanceSystem& instances, const std::string& reason);

}  // namespace ui::patch_notes
