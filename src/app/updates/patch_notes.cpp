/*
 * Shows the patch notes in a window of their own and removes files left by an update. Creating the
 * window reads and lays out the text at once, or closes the window if the file can't be read.
 */
#include "app/updates/patch_notes.h"

#include "app/obj_main.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"

namespace app {

namespace {

// Every "\t-" becomes a bullet, then every other tab two spaces.
std::string layout_notes(std::string text) {
  // For example, two tabs before "-a" give two spaces, then the bullet and "a". A tab at the very
  // end has no next character and becomes two spaces.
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
  // The main window may be gone; this window is destroyed all the same.
  if (ObjMain* main = instances().first<ObjMain>()) main->set_alarm(ObjMainAlarm::AllowClick, 1);
  destroy();
}

void open_patch_notes(rt::Runtime& runtime) {
  rt::InstanceSystem& instances = runtime.instances();
  ObjPatchNote& window = instances.create<ObjPatchNote>();
  // on_create may already have destroyed the window, so the depth is set only on a live one.
  if (window.alive()) window.set_depth(-500);
}

void delete_update_leftovers(rt::Runtime& runtime) {
  rt::Files& files = runtime.files();
  for (const char* name : {"prev_ver_todelete.exe", "prev_ver_todelete1.dll", "delete.exe"})
    if (files.file_exists(name)) files.file_delete(name);
}

}  // namespace app
