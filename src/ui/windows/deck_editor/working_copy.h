// The deck editor's own copy of one deck, found by its unique_id, with its
// undo and redo history and a mark of unsaved changes.
//
// A step of the history is a whole deck, but the buttons that did not
// change between two steps are one map held by both: an undo step copies
// the deck's own keys and the list of its buttons, not the buttons, and a
// button is copied only when it is first written after a step
// (writable_button). So a step costs the same for a deck of long command
// lists as for one of empty buttons. The decks of the history therefore
// share button maps and are released only here; the copy handed to the
// deck store (copy_for_save) shares nothing.
//
// Every edit marks the copy changed, with an undo step (push) or without
// one (mark_changed: the toolbar's options, a grid size kept without
// rescaling, the lock and the password). Undo and redo bring the copy back
// to unchanged when they reach the state it opened with.
//
// Every write to the copy goes through this class (writable_button,
// set_deck_key, edit_deck_key, the history, renames through for_each_deck)
// and counts in edits(): the editor's picture is drawn anew when it moves.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/value.h"
#include "ui/windows/deck_editor/deck_geometry.h"

namespace rt {
class Runtime;
}
namespace model {
struct Decks;
}

namespace ui::deck_editor {

class WorkingCopy {
 public:
  // At most this many undo steps are kept; a new step drops the oldest.
  static constexpr std::size_t kMostSteps = 20;

  explicit WorkingCopy(rt::Runtime& runtime);
  ~WorkingCopy();
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;

  // Opens on the deck of main_json with this unique_id, dropping anything
  // open before; false, with nothing open, when no deck has it. The copy
  // never holds the stored deck's current_encryption.
  bool open(const model::Decks& decks, const std::string& unique_id);
  rt::Runtime& runtime() const { return runtime_; }
  bool is_open() const { return working_.deck != rt::kNoHandle; }
  const std::string& unique_id() const { return unique_id_; }
  // The stored deck's `encrypted` when the copy was opened.
  bool opened_encrypted() const { return opened_encrypted_; }
  // Where the deck stood in main_json when it was opened.
  double opened_position() const { return opened_position_; }

  // The working deck map, to read. Its own keys are written through
  // set_deck_key and edit_deck_key, its buttons through writable_button
  // and the functions below.
  rt::Handle deck() const { return working_.deck; }
  // Writes one of the deck's own keys; a write of the value it holds
  // changes nothing and is no edit.
  void set_deck_key(std::string_view key, const rt::Value& value);
  // Hands the working deck to edit, which may write the key (a text box
  // over it); true when the key's value changed.
  bool edit_deck_key(std::string_view key, const std::function<void(rt::Handle deck)>& edit);
  rt::Handle button_list() const;
  std::size_t button_count() const;
  // A button to read, kNoHandle past the end.
  rt::Handle button(std::size_t index) const;
  // The same button, now the working deck's own, to write into.
  rt::Handle writable_button(std::size_t index);
  // The position of the button with this button_id, -1 for none.
  int find_button(const rt::Value& button_id) const;
  // Adds a button map at the end; the copy owns it from now on.
  void append_button(rt::Handle button);
  void remove_button(std::size_t index);
  // Every button's place, in list order.
  std::vector<Place> places() const;
  Grid grid() const;

  // Records an undo step: call it right before an edit. The deck map stays
  // the working one; buttons are written through writable_button.
  void push();
  bool undo();
  bool redo();
  std::size_t undo_steps() const { return undo_.size(); }
  std::size_t redo_steps() const { return redo_.size(); }

  // An edit that takes no undo step.
  void mark_changed();
  bool changed() const { return working_.revision != clean_revision_; }

  // Calls visit on the working deck and on every deck of the history,
  // for renames that must reach all of them (a button two of them share
  // is visited twice; the visitor must not mind). The visitor may write.
  void for_each_deck(const std::function<void(rt::Handle deck)>& visit);

  // Counts the writes to the copy and its history since it was made; it
  // never goes back, whatever undo does.
  std::uint64_t edits() const { return edits_; }

  // A deep copy of the working deck that shares nothing, for the deck
  // store; the caller owns it.
  rt::Handle copy_for_save() const;

  // Drops the copy and its history.
  void close();

 private:
  struct State {
    rt::Handle deck = rt::kNoHandle;
    std::uint64_t revision = 0;
  };
  // A new deck map with the deck's own keys copied and the same button maps.
  rt::Handle share_deck(rt::Handle deck);
  void release(State& state);

  rt::Runtime& runtime_;
  std::string unique_id_;
  bool opened_encrypted_ = false;
  double opened_position_ = -1;
  State working_;
  std::deque<State> undo_;  // newest first
  std::deque<State> redo_;  // most recently undone first
  std::uint64_t clean_revision_ = 0;
  std::uint64_t next_revision_ = 1;
  // How many decks of the copy and its history hold each button map.
  std::unordered_map<rt::Handle, int> holders_;
  std::uint64_t edits_ = 0;
};

// Where the deck with this unique_id stands in main_json, -1 for none.
std::ptrdiff_t stored_deck_position(rt::Runtime& runtime, const model::Decks& decks, const std::string& unique_id);

// A place read from a button map.
Place place_of(rt::Runtime& runtime, rt::Handle button);
// Writes a place into a button map.
void set_place(rt::Runtime& runtime, rt::Handle button, const Place& place);

}  // namespace ui::deck_editor
