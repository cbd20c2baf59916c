#include "ui/windows/patch_notes/patch_notes.h"

#include "integrations/updates/release_host.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/context.h"

namespace ui::patch_notes {

namespace {

constexpr double kMargin = 50;
constexpr double kAfterUpdateDepth = -500;
constexpr double kOverUpdateWindowDepth = -800;
constexpr const char* kLocalIndent = "  ";

}  // namespace

ObjPatchNote::ObjPatchNote(Context& context, Services services, Source source)
    : ToolWindow(context), services_(std::move(services)), source_(source) {
  boxes.text_box.assign(1, "");
}

void ObjPatchNote::refit() {
  w_width = context().window_width - kMargin;
  w_height = context().window_height - kMargin;
  ToolWindow::refit();
}

void ObjPatchNote::on_create() {
  ToolWindow::on_create();
  window_name = text("PatchNotes", "name");
  if (source_ == Source::Remote) {
    loading_ = true;
    boxes.text_box[0] = text("PatchNotes", "loading");
    if (!services_.request_notes) return show_failure(text("PatchNotes", "noHost"));
    const core::Result<std::int64_t> sent = services_.request_notes();
    if (!sent) return show_failure(sent.reason());
    request_ = sent.value();
    return;
  }
  rt::Files& files = runtime().files();
  // After an update without notes there is nothing to show.
  if (!files.file_exists(kLocalFile)) {
    destroy();
    return;
  }
  std::string error;
  const std::optional<std::string> read = files.read_file(kLocalFile, &error);
  boxes.text_box[0] = read ? lay_out_notes(*read, kLocalIndent)
                           : context().text("PatchNotes", "localUnreadable", kLocalFile, error);
}

void ObjPatchNote::on_step() {
  ToolWindow::on_step();
  // The reply's handler shows the notes before the request is let go, so a
  // request gone while still loading brought none.
  if (loading_ && request_ != 0 && services_.awaiting && !services_.awaiting(request_))
    show_failure(text("PatchNotes", "noAnswer"));
}

void ObjPatchNote::show_notes(const std::string& notes) {
  loading_ = false;
  boxes.text_box[0] = notes;
}

void ObjPatchNote::show_failure(const std::string& reason) {
  loading_ = false;
  // Said in the box; the user can close the window.
  boxes.text_box[0] = context().text("PatchNotes", "notLoaded", reason);
}

ObjPatchNote* open_after_update(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjPatchNote>(opener, kAfterUpdateDepth, context, std::move(services), Source::Local);
}

ObjPatchNote* open_latest(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjPatchNote>(opener, kOverUpdateWindowDepth, context, std::move(services),
                                          Source::Remote);
}

void show_notes(rt::InstanceSystem& instances, const std::string& text) {
  instances.each<ObjPatchNote>([&](ObjPatchNote& window) { window.show_notes(text); });
}

void show_failure(rt::InstanceSystem& instances, const std::string& reason) {
  // A window that shows notes already keeps them.
  instances.each<ObjPatchNote>([&](ObjPatchNote& window) {
    if (window.loading()) window.show_failure(reason);
  });
}

}  // namespace ui::patch_notes
