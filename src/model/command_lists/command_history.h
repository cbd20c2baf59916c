// The command editor's versions of the list it edits: the current one, up
// to 20 earlier ones to undo to, and the undone ones to redo. Each change
// that can be undone first files the current list unchanged and goes on in
// a deep copy of it (the snapshot), so undo and redo swap whole lists.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

#include "runtime/value.h"

namespace rt {
class ListStore;
}

namespace model {

class CommandHistory {
 public:
  static constexpr std::size_t kMostUndoSteps = 20;

  // Takes over `opened`, the editor's own copy of the button's list, which
  // is also the version the editor counts as unchanged.
  CommandHistory(rt::ListStore& lists, rt::Handle opened);
  // Frees every version.
  ~CommandHistory();
  CommandHistory(const CommandHistory&) = delete;
  CommandHistory& operator=(const CommandHistory&) = delete;

  rt::Handle commands() const { return commands_; }
  // The version the editor opened with, kNoHandle once it has left the
  // undo history.
  rt::Handle start_list_id() const { return start_; }

  // Files the current list and goes on in a deep copy of it; the oldest of
  // more than 20 filed versions is freed, and so is every undone one.
  // Records of the list fetched before this call belong to the filed one.
  void snapshot();
  // Told of each snapshot: the filed list and its copy, row for row.
  void on_snapshot(std::function<void(rt::Handle filed, rt::Handle copy)> told) { on_snapshot_ = std::move(told); }
  bool undo();
  bool redo();
  std::size_t undo_steps() const { return undo_.size(); }
  std::size_t redo_steps() const { return redo_.size(); }

  // An edit made in the current list itself, with no snapshot (typing in a
  // field, a parameter menu, a case value added): the list counts as
  // changed even where it is still the opened version.
  void mark_changed();
  // Whether closing without saving loses anything.
  bool changed() const;
  // Calls `visit` on the current list and on every filed and undone one.
  void for_each_list(const std::function<void(rt::Handle list)>& visit) const;

 private:
  // Makes the newest version of `from` the current one, filing the current
  // one in `to`.
  bool step_back_or_forth(std::deque<rt::Handle>& from, std::deque<rt::Handle>& to);

  rt::ListStore& lists_;
  rt::Handle commands_;
  rt::Handle start_;
  bool start_edited_ = false;
  std::deque<rt::Handle> undo_;  // newest first
  std::deque<rt::Handle> redo_;  // most recently undone first
  std::function<void(rt::Handle filed, rt::Handle copy)> on_snapshot_;
};

}  // namespace model
