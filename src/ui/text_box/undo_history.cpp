/*
 * Turns each edit of a text into a small entry and plays the entries backwards on undo. Recording
 * compares the new text with the snapshot and stores just the differing span of the old one; undo
 * splices that span back in, and the result becomes the snapshot. An entry fits only the snapshot
 * its own recording left, so entries must come off newest first.
 */
#include "ui/text_box/undo_history.h"

#include <algorithm>
#include <utility>

#include "ui/text_box/text_lines.h"

namespace ui::text_box {

void UndoHistory::take_over(std::int64_t owner, std::string text, double caret, double anchor) {
  entries_.clear();
  snapshot_ = std::move(text);
  owner_key_ = owner;
  base_caret_ = caret;
  base_anchor_ = anchor;
}

// Undo restores the caret pair of the entry before the one it takes back, or the base pair when
// there is none. Writing to the newest entry therefore makes the next recorded edit undo to this
// caret.
void UndoHistory::refresh_caret(double caret, double anchor) {
  if (entries_.empty()) {
    base_caret_ = caret;
    base_anchor_ = anchor;
  } else {
    entries_.back().caret_after = caret;
    entries_.back().anchor_after = anchor;
  }
}

void UndoHistory::record(const std::string& new_text, double caret, double anchor) {
  if (new_text == snapshot_) return;
  const std::string& old_text = snapshot_;
  // Common prefix and suffix, in bytes cut back to whole characters.
  const std::size_t shorter = std::min(old_text.size(), new_text.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old_text[prefix] == new_text[prefix]) ++prefix;
  while (prefix > 0 && (static_cast<unsigned char>(old_text[prefix]) & 0xC0) == 0x80) --prefix;
  // The suffix leaves the first differing character inside the span, in
  // both texts, so an entry is never empty on both sides.
  const std::size_t old_chars = char_count(old_text), new_chars = char_count(new_text);
  const std::size_t prefix_chars = char_count(std::string_view(old_text).substr(0, prefix));
  // Signed, because it is -1 when one text begins with the whole of the other, as from "ab" to
  // "abc"; the loop then takes no suffix.
  const long long limit = static_cast<long long>(std::min(old_chars, new_chars)) - static_cast<long long>(prefix_chars) - 1;
  std::size_t suffix = 0;  // bytes
  std::size_t suffix_chars = 0;
  while (static_cast<long long>(suffix_chars) < limit) {
    // Compare one character from each end.
    std::size_t old_start = old_text.size() - suffix, new_start = new_text.size() - suffix;
    std::size_t length = 0;
    do {
      ++length;
    } while (length < old_start && (static_cast<unsigned char>(old_text[old_start - length]) & 0xC0) == 0x80);
    if (length > new_start || old_text.compare(old_start - length, length, new_text, new_start - length, length) != 0) break;
    suffix += length;
    ++suffix_chars;
  }
  Entry entry;
  // From "abcd" to "aXcd" this keeps "b", with kept_count 1 and resume_position 4 - 2 + 1 = 3,
  // where "cd" begins.
  entry.removed_text = old_text.substr(prefix, old_text.size() - prefix - suffix);
  entry.kept_count = prefix_chars;
  entry.resume_position = new_chars - suffix_chars + 1;
  entry.caret_after = caret;
  entry.anchor_after = anchor;
  snapshot_ = new_text;
  entries_.push_back(std::move(entry));
  // 400 entries count 2004 elements, so at most 399 remain after a recording.
  if (element_count() > kMaxElements) {
    // The dropped entry's caret pair is what undoing the next one restores.
    base_caret_ = entries_.front().caret_after;
    base_anchor_ = entries_.front().anchor_after;
    entries_.pop_front();
  }
}

bool UndoHistory::undo(Restored& restored) {
  if (entries_.empty()) return false;
  const Entry& entry = entries_.back();
  const std::string_view snapshot(snapshot_);
  std::string text(char_slice(snapshot, 0, entry.kept_count));
  text += entry.removed_text;
  text += snapshot.substr(byte_offset(snapshot, entry.resume_position - 1));
  // Must wait until the text is complete, as the view above reads from snapshot_.
  snapshot_ = text;
  if (entries_.size() >= 2) {
    restored.caret = entries_[entries_.size() - 2].caret_after;
    restored.anchor = entries_[entries_.size() - 2].anchor_after;
  } else {
    restored.caret = base_caret_;
    restored.anchor = base_anchor_;
  }
  restored.text = std::move(text);
  entries_.pop_back();
  return true;
}

}  // namespace ui::text_box
