/*
 * Loads a button's initial variables into the text box when the window is created and writes them
 * back on save. The button is looked up through its target each time, so one that has gone by then
 * leaves the defaults or drops the save. Two small functions without window state decide whether a
 * save changes anything and which flags result.
 */
#include "ui/windows/initial_variables/initial_variables.h"

#include <utility>

#include "model/decks/button_keys.h"
#include "model/decks/deck_edit.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/initial_variables/init_text.h"

namespace ui::initial_variables {

namespace {

constexpr const char* kInitSection = "InitVariables";

}  // namespace

ObjInitVariable::ObjInitVariable(Context& context, Services services) : ToolWindow(context), s_(std::move(services)) {
  text_section = kInitSection;
  w_width = kWidth;
  w_height = kHeight;
  boxes.text_box.assign(1, "");
  boxes.text_box_number.assign(1, 0);
}

void ObjInitVariable::message(const char* key) const {
  (void)context().dialogs().show_message_async(text(key), rt::Side::Program);
}

void ObjInitVariable::on_create() {
  ToolWindow::on_create();
  boxes.window_id = box_window_id();
  window_name = text("name");
  const rt::Handle button = s_.target.read(s_.button);
  if (button == rt::kNoHandle) return;
  const rt::MapStore& maps = runtime().maps();
  const rt::Value stored = maps.find(button, model::button_keys::init_variable);
  const bool has_text = stored.is_string() && !stored.string().empty();
  // The box starts with an empty object when nothing is stored. Saved untouched, it is classed as
  // Empty and becomes "", which equals the stored text, so nothing is written.
  boxes.text_box[kJsonBox] = has_text ? stored.string() : std::string(kEmptyObjectText);
  persist = maps.find(button, model::button_keys::persistent).truthy();
}

void ObjInitVariable::write_back() {
  const rt::Handle button = s_.target.read(s_.button);
  if (button == rt::kNoHandle) return;
  rt::MapStore& maps = runtime().maps();
  const rt::Value stored = maps.find(button, model::button_keys::init_variable);
  InitSave save{stored.is_string() ? stored.string() : "", boxes.text_box[kJsonBox]};
  // Returning before the write keeps an unchanged save from touching the button. A stored value
  // that is not a string was taken as "" above.
  if (!init_save_changes(save)) return;
  (void)s_.target.write(
      s_.button,
      [&](rt::Handle written) {
        if (force_on) maps.set(written, model::button_keys::persistent, true);
        maps.set(written, model::button_keys::init_variable, save.text);
        // The old flags are read from the map being written, so bits that this window does not
        // handle are carried over.
        const int old = static_cast<int>(maps.find(written, model::button_keys::functions).real());
        maps.set(written, model::button_keys::functions, static_cast<double>(init_functions(old, save.text, force_on)));
      },
      deck_editor::ButtonTarget::Flags::EditKeeps);
}

bool init_save_changes(const InitSave& save) {
  // Only the text counts: asking for persistent variables and leaving the
  // text as it was changes nothing.
  return save.text != save.stored_text;
}

// The initial-variables bit is rebuilt from the text: with the bit set and an empty text it is
// cleared. The persistent bit is only ever added, so passing false leaves it as it was.
int init_functions(int old_functions, const std::string& text, bool make_persistent) {
  int flags = old_functions & ~model::button_flag::kInitVariables;
  if (make_persistent) flags |= model::button_flag::kPersistent;
  if (!text.empty()) flags |= model::button_flag::kInitVariables;
  return flags;
}

ObjInitVariable* open(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjInitVariable>(opener, -200, context, std::move(services));
}

}  // namespace ui::initial_variables
