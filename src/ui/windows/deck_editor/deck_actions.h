// The deck editor's actions on one button of its working copy: copy into
// the program's button clipboard and paste it back, create and delete,
// export as JSON text with its picture and import it again, copy the ids,
// protect. Each edit is one undo step, taken only when it changes the copy.
//
// What comes from outside is held to the grid and to the image folder: a
// place off the grid is refused; an imported button keeps what its text
// holds, but it joins the copy only once the user has been told what starts
// it and what its commands reach, and its picture is written only under a
// bare file name, within the share string's picture limits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace model {
struct Decks;
}

namespace ui {
class Context;
}  // namespace ui

namespace ui::deck_editor {

class WorkingCopy;

// The action codes of the deck editor (`deck_editor_action`), as the menus,
// keys and gestures hand them to the dispatcher.
enum class Action : int {
  EditAppearance = 0,
  EditCommands = 1,
  EditTriggers = 2,
  EditSettings = 3,
  EditReleaseCommands = 4,
  EditInitVariables = 5,
  CopyButton = 100,
  ExportJson = 101,
  DeleteButton = 102,
  CreateButton = 200,
  PasteButton = 201,
  ImportJson = 202,
  CopyGroupId = 300,
  CopyButtonId = 301,
  ProtectButton = 302,
};

// The file name of a picture path: what follows its last '/' or '\'.
std::string picture_name(std::string_view image);

// The action of a code, none for a number that names no action.
std::optional<Action> action_of(double code);

// What the actions reach besides the working copy; the program's, for the
// length of a call.
struct ActionServices {
  rt::Runtime& runtime;
  const Context& context;  // texts and toasts
  model::Decks& decks;  // new button ids, the loaded pictures
  // The program-wide button clipboard (a map, empty until the first copy).
  rt::Handle copy_button;
};

// Copies the button into the clipboard; a protected button of a protected
// deck is refused.
void copy_button(ActionServices& s, const WorkingCopy& copy, int selected);
// Removes the button; nothing is selected afterwards.
void delete_button(WorkingCopy& copy, int& selected);
// A new button of one cell at the point (snapped to its cell when the grid
// snaps); its position in the list, -1 when refused.
int create_button(ActionServices& s, WorkingCopy& copy, double click_x, double click_y);
// The clipboard's button at the point; true when one was added.
bool paste_button(ActionServices& s, WorkingCopy& copy, double click_x, double click_y);
// The button as JSON text on the clipboard, with its picture's bytes.
void export_button(ActionServices& s, const WorkingCopy& copy, int selected);
// A button from the clipboard's JSON text, one cell at the point, after a
// question that names its triggers and what its commands reach; true when
// one was added. A picture that cannot be taken over is left out with a
// toast, and the button still comes.
bool import_button(ActionServices& s, WorkingCopy& copy, double click_x, double click_y);
void copy_group_id(ActionServices& s, const WorkingCopy& copy, int selected);
void copy_button_id(ActionServices& s, const WorkingCopy& copy, int selected);
// Marks the button protected (`protected` and its `functions` bit).
void protect_button(ActionServices& s, WorkingCopy& copy, int selected);

}  // namespace ui::deck_editor
