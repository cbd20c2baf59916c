/*
 * Keeps whole list versions as handles and moves them between the current place and the undo and
 * redo queues. Each handle sits in exactly one of these places, so the destructor frees each list
 * once. Only snapshot() copies a list; undo and redo just pass handles on.
 */
#include "model/command_lists/command_history.h"

#include "runtime/containers/lists.h"

namespace model {

CommandHistory::CommandHistory(rt::ListStore& lists, rt::Handle opened)
    : lists_(lists), commands_(opened), start_(opened) {}

CommandHistory::~CommandHistory() {
  for (rt::Handle version : redo_)
    if (lists_.exists(version)) lists_.destroy(version);
  for (rt::Handle version : undo_)
    if (lists_.exists(version)) lists_.destroy(version);
  if (lists_.exists(commands_)) lists_.destroy(commands_);
}

void CommandHistory::snapshot() {
  const rt::Handle copy = lists_.deep_copy(commands_);
  undo_.push_front(commands_);
  // The copy becomes current and the filed list keeps its handle, so `start_` still names the
  // opened version after an undo.
  commands_ = copy;
  // Runs before anything is freed, so the listener can still read the filed list and match its
  // rows to the copy's.
  if (on_snapshot_) on_snapshot_(undo_.front(), copy);
  while (undo_.size() > kMostUndoSteps) {
    const rt::Handle oldest = undo_.back();
    undo_.pop_back();
    // The handle is about to be freed and must no longer be compared with; from here on changed()
    // stays true.
    if (oldest == start_) start_ = rt::kNoHandle;
    lists_.destroy(oldest);
  }
  for (rt::Handle version : redo_) lists_.destroy(version);
  redo_.clear();
}

bool CommandHistory::undo() { return step_back_or_forth(undo_, redo_); }

bool CommandHistory::redo() { return step_back_or_forth(redo_, undo_); }

bool CommandHistory::step_back_or_forth(std::deque<rt::Handle>& from, std::deque<rt::Handle>& to) {
  if (from.empty()) return false;
  to.push_front(commands_);
  commands_ = from.front();
  from.pop_front();
  return true;
}

void CommandHistory::mark_changed() {
  // Other versions already differ from `start_` by handle. The flag is never reset, so undoing
  // back to an opened list that was edited in place still counts as changed.
  if (commands_ == start_) start_edited_ = true;
}

bool CommandHistory::changed() const { return commands_ != start_ || start_edited_; }

void CommandHistory::for_each_list(const std::function<void(rt::Handle list)>& visit) const {
  visit(commands_);
  for (rt::Handle version : undo_) visit(version);
  for (rt::Handle version : redo_) visit(version);
}

}  // namespace model
