#include "ui/windows/patch_notes/patch_notes.h"

#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace ui::patch_notes {

namespace {

// Every "\t-" becomes a bullet, then every other tab two spaces.
std::string layout_notes(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\t' && i + 1 < text.size() && text[i + 1] == '-') {
      out += "  \xE3\x83\xBB";
      ++i;
    } else if (text[i] == '\t') {
      out += "  ";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void ObjPatchNote::on_create() {
  const auto text = runtime().files().read_file("patch note.txt");
  if (!text) {
    close();
    return;
  }
  notes_ = layout_notes(*text);
}

void ObjPatchNote::close() {
  if (services_.closed) services_.closed();
  destroy();
}

void open(rt::Runtime& runtime, Services services) {
  ObjPatchNote& window = runtime.instances().create<ObjPatchNote>(std::move(services));
  if (window.alive()) window.set_depth(-500);
}

}  // namespace ui::patch_notes
