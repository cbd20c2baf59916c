// The one undo history that the text boxes share: it belongs to the box
// that took it over last. Each entry keeps only what a change removed and
// where, so an undo rebuilds the text before the change from the snapshot.
// No redo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace ui::text_box {

class UndoHistory {
 public:
  // Owner keys that no box key equals (box keys have bits 20 to 23 clear).
  static constexpr std::int64_t kNeverOwned = -333;
  static constexpr std::int64_t kReleased = -222;
  // The history counts four elements of head and five per entry, and holds
  // at most this many elements after a recording.
  static constexpr std::size_t kMaxElements = 2000;

  struct Entry {
    std::string removed_text;
    std::size_t kept_count = 0;       // characters before the changed span
    std::size_t resume_position = 0;  // 1-based, in the text after the change
    double caret_after = 0;
    double anchor_after = 0;
  };

  const std::string& snapshot() const { return snapshot_; }
  std::int64_t owner_key() const { return owner_key_; }
  double base_caret() const { return base_caret_; }
  double base_anchor() const { return base_anchor_; }
  const std::deque<Entry>& entries() const { return entries_; }
  std::size_t element_count() const { return 4 + 5 * entries_.size(); }

  // Empties the history and gives it to a box, whose text it starts from.
  void take_over(std::int64_t owner, std::string text, double caret, double anchor);
  // After the command editor closes no box owns it.
  void release() { take_over(kReleased, {}, 0, 0); }
  // A click puts its caret where the next undo step puts it back.
  void refresh_caret(double caret, double anchor);
  // Records the change from the snapshot to the new text as one entry.
  void record(const std::string& new_text, double caret, double anchor);
  // Takes back the newest entry: the text before it and its caret pair,
  // or nothing when there is no entry.
  struct Restored {
    std::string text;
    double caret = 0;
    double anchor = 0;
  };
  bool undo(Restored& restored);

 private:
  std::string snapshot_;
  std::int64_t owner_key_ = kNeverOwned;
  double base_caret_ = 0;
  double base_anchor_ = 1;
  std::deque<Entry> entries_;
};

}  // namespace ui::text_box
