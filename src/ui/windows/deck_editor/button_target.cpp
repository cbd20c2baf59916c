/*
 * Resolves a button's address to its current place in the working copy, then reads or edits it
 * there. Reading and writing both go through position on each call, so no index is kept between
 * them.
 */
#include "ui/windows/deck_editor/button_target.h"

#include "model/decks/button_keys.h"
#include "model/decks/deck_edit.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/windows/deck_editor/working_copy.h"

namespace ui::deck_editor {

int ButtonTarget::position(const ButtonAddress& address) const {
  if (!copy_.is_open() || copy_.unique_id() != address.deck_unique_id) return -1;
  if (address.position >= 0) {
    const rt::Handle there = copy_.button(static_cast<std::size_t>(address.position));
    if (there != rt::kNoHandle && runtime_.maps().find(there, model::button_keys::button_id) == address.button_id)
      return address.position;
  }
  // Reached when the remembered slot is unset, empty or now holds another id.
  return copy_.find_button(address.button_id);
}

rt::Handle ButtonTarget::read(const ButtonAddress& address) const {
  const int at = position(address);
  return at < 0 ? rt::kNoHandle : copy_.button(static_cast<std::size_t>(at));
}

bool ButtonTarget::write(const ButtonAddress& address, const std::function<void(rt::Handle button)>& edit,
                         Flags flags) {
  const int at = position(address);
  if (at < 0) return false;
  // The undo step must be recorded before the edit, and the writable handle fetched after it.
  copy_.push();
  const rt::Handle button = copy_.writable_button(static_cast<std::size_t>(at));
  edit(button);
  if (flags == Flags::EditKeeps) return true;
  // Computed after the edit, because the flags derive from what the button then holds.
  runtime_.maps().set(button, model::button_keys::functions,
                      static_cast<double>(model::button_function_flags(runtime_, button)));
  return true;
}

}  // namespace ui::deck_editor
