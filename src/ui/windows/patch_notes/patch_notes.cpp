#include "ui/windows/patch_notes/patch_notes.h"

#include "integrations/updates/update_replies.h"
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
constexpr const char* kMiddleDot = "\xE3\x83\xBB";
constexpr const char* kLocalIndent = "  ";

// Said in the box when the notes cannot come; the user can close the window.
std::string failure_text(const std::string& reason) {
  return "The patch notes could not be loaded: " + reason +
         "\n\nClose this window and open the patch notes again once the connection works.";
}

}  // namespace

std::string lay_out_notes(std::string_view text, std::string_view indent) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\t') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '-') {
      out += indent;
      out += kMiddleDot;
      ++i;
    } else {
      out += indent;
    }
  }
  return out;
}

ObjPatchNote::ObjPatchNote(Context& context, Services services, Source source, rt::InstanceId opener)
    : ToolWindow(context), services_(std::move(services)), source_(source) {
  master_id = opener;
  boxes.text_box.assign(1, "");
}

std::string ObjPatchNote::text(std::string_view section, std::string_view key) const {
  return services_.text ? services_.text(section, key) : std::string(key);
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
    if (!services_.request_notes) return show_failure("no update host is set");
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
                           : "\"" + std::string(kLocalFile) + "\" could not be read: " + error;
}

void ObjPatchNote::on_step() {
  ToolWindow::on_step();
  // The reply's handler shows the notes before the request is let go, so a
  // request gone while still loading brought none.
  if (loading_ && request_ != 0 && services_.awaiting && !services_.awaiting(request_))
    show_failure("no answer from the release host");
}

void ObjPatchNote::show_notes(const std::string& notes) {
  loading_ = false;
  boxes.text_box[0] = notes;
}

void ObjPatchNote::show_failure(const std::string& reason) {
  loading_ = false;
  boxes.text_box[0] = failure_text(reason);
}

core::Result<std::int64_t> request_latest_notes(rt::Runtime& runtime, rt::Handle http_demands,
                                                const std::string& update_address) {
  if (update_address.empty()) return core::fail("no update host is set");
  if (!integrations::updates::update_address_allowed(update_address))
    return core::fail("the update host \"" + update_address + "\" is not reached over https");
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(http_demands)) return core::fail("the program is not connected yet");
  // The space written as a URL writes it: a raw one is no valid request line.
  const std::int64_t id = integrations::updates::update_get(runtime, integrations::updates::update_base(update_address) + "latest/patch%20note.txt");
  if (id == 0) return core::fail("the request could not be sent");
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "patch note");
  maps.set_map(http_demands, static_cast<double>(id), demand);
  return id;
}

bool notes_awaited(rt::Runtime& runtime, rt::Handle http_demands, std::int64_t id) {
  rt::MapStore& maps = runtime.maps();
  return maps.exists(http_demands) && maps.has(http_demands, static_cast<double>(id));
}

ObjPatchNote* open_after_update(rt::Instance& opener, Context& context, Services services) {
  ObjPatchNote& window =
      opener.instances().create<ObjPatchNote>(context, std::move(services), Source::Local, opener.id());
  if (!window.alive()) return nullptr;
  window.set_depth(kAfterUpdateDepth);
  return &window;
}

ObjPatchNote* open_latest(rt::Instance& opener, bool& opener_allow_click, Context& context, Services services) {
  return frame::open_window<ObjPatchNote>(opener, opener_allow_click, kOverUpdateWindowDepth, context,
                                          std::move(services), Source::Remote, opener.id());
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
