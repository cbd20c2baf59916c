// Dialogs drawn in the program's own window, for where no desktop dialog
// program can be run but a window is open (the offscreen one included).
//
// A modal dialog runs a small loop of its own (input, the dialog over the
// last frame, present, a short sleep) until it is answered; the frame loop
// stands still meanwhile. Asynchronous dialogs are drawn on top of every
// frame by an overlay instance and answered from that frame's input; they
// wait in line and are shown one at a time: the program's own first, then
// the streamer's, then events', then strangers'; of each, those that ask
// something before the messages, and each kind oldest first
// (window_dialog_rank). The one on the screen stays there until it is
// answered, unless one of a side before its own comes: a viewer's question
// never keeps the streamer's waiting. It then goes back to wait with what was
// typed into it, and what is typed from then on is the new one's. A dialog
// is answered only once it has been drawn, and a click only by the dialog it
// began on, so a key or click meant for one never lands on another.
//
// Once seen, an asynchronous dialog holds the keyboard until the last one
// is answered: the windows under it see no key, typed text or shortcut.
//
// Keys: Enter is OK (Yes, or No for a question whose default is No),
// Escape is Cancel (No); a question also takes Y
// and N. A text field edits as the program's text boxes do (dialog_field.h),
// its default selected so that typing replaces it. The file dialogs are a
// path field prefilled with the program folder and the default name; Open
// wants an existing file, Save asks for OK a second time before it names an
// existing file.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "runtime/dialogs/dialogs.h"

namespace rt {
class Runtime;

// Corners inclusive, in drawing units.
struct DialogRect {
  double x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x2 < x1 || y2 < y1; }
  bool contains(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  double centre_x() const { return (x1 + x2) / 2; }
  double centre_y() const { return (y1 + y2) / 2; }
};

enum class DialogButton : unsigned char { Ok, Cancel, Yes, No };

// Where a dialog's parts lie on the screen as it is now.
struct WindowDialogLayout {
  struct Button {
    DialogButton role;
    std::string label;
    DialogRect rect;
  };
  DialogRect box;
  DialogRect text;   // the message, question or prompt
  DialogRect field;  // empty without a text field
  std::vector<Button> buttons;
  std::size_t default_button = 0;  // the one Enter presses
};

// Why OK on a file dialog cannot take `path` (absolute) yet, or "" when it
// can. Open wants an existing file; Save an existing folder, and an existing
// file only once its replacing is confirmed.
std::string window_dialog_path_problem(DialogKind kind, const std::string& path, bool replace_confirmed);

// The order asynchronous dialogs are shown in, lowest first: the program's
// questions (text inputs, file dialogs) 0 and messages 1, the streamer's 2
// and 3, events' 4 and 5, strangers' 6 and 7 (by the order of Side).
int window_dialog_rank(const DialogRequest& request);

class WindowDialogBackend : public DialogBackend {
 public:
  explicit WindowDialogBackend(Runtime& runtime);
  // Dialogs still open are dropped unanswered.
  ~WindowDialogBackend() override;
  WindowDialogBackend(const WindowDialogBackend&) = delete;
  WindowDialogBackend& operator=(const WindowDialogBackend&) = delete;

  // Without a window the dialog is cancelled, with a line on stderr.
  DialogAnswer ask(const DialogRequest& request) override;
  void ask_async(const DialogRequest& request, AnswerFn answer) override;

  // The layout the dialog gets on the screen as it is now.
  WindowDialogLayout layout(const DialogRequest& request);
  // Asynchronous dialogs not answered yet.
  std::size_t open_dialogs() const;

 private:
  struct Shared;
  class Overlay;

  Runtime& runtime_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace rt
