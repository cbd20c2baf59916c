// Where a button's sub-editor (settings, appearance, commands, triggers,
// initial variables) writes what it saves: into the deck editor's working
// copy, to the button named by its deck's unique_id and its button_id, never
// by a list position that may have changed since the sub-editor opened.
// Each write is one undo step and marks the copy changed.
#pragma once

#include <functional>
#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::deck_editor {

class WorkingCopy;

// A button of a deck, by identity. Two buttons of a deck may share an id
// until the deck is stored, so the position the button had when the
// sub-editor opened tells them apart while it still holds that id.
struct ButtonAddress {
  std::string deck_unique_id;
  rt::Value button_id;
  int position = -1;
};

class ButtonTarget {
 public:
  ButtonTarget(rt::Runtime& runtime, WorkingCopy& copy) : runtime_(runtime), copy_(copy) {}

  // The button as it stands now, to read; kNoHandle when the editor is no
  // longer open on that deck or the deck holds no such button.
  rt::Handle read(const ButtonAddress& address) const;
  // Records one undo step, hands edit the button to change and then, unless
  // the edit keeps `functions` itself, brings it up to date with what the
  // button holds. False, with nothing changed and no step, when the button
  // is gone.
  enum class Flags { Refresh, EditKeeps };
  bool write(const ButtonAddress& address, const std::function<void(rt::Handle button)>& edit,
             Flags flags = Flags::Refresh);
  // The button's position in the working deck, -1 when it is gone.
  int position(const ButtonAddress& address) const;
  const WorkingCopy& copy() const { return copy_; }

 private:

  rt::Runtime& runtime_;
  WorkingCopy& copy_;
};

}  // namespace ui::deck_editor
