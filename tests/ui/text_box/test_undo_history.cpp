/*
 * Checks that a history of text changes can be walked back step by step to earlier texts and their
 * carets. A history starts with take_over, which sets the base text and caret pair; record then
 * stores the difference to the newest text, and undo hands back the state before the latest change
 * until none is left. The cases cover the stored span, the size limit, a caret moved between edits
 * and long random runs.
 */
#include "ui/text_box/undo_history.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using ui::text_box::UndoHistory;

TEST(UndoHistory, RecordsTheChangedSpanAndUndoesItExactly) {
  struct Case {
    std::string old_text, new_text, removed;
    std::size_t kept, resume;
  };
  // An undone text is the first kept characters of the new text, then the removed text, then the
  // new text from resume on, counted from 1. For "abcd" -> "abXYZcd" that is "ab" + "c" + "d". A
  // resume one past the end adds nothing, as in "abc" -> "abcd" with 5. Counts are in characters:
  // "aöb" keeps 1 and resumes at 3.
  const Case cases[] = {
      {"abc", "abcd", "", 3, 5},   {"abcd", "abc", "d", 3, 4},   {"abcd", "abd", "cd", 2, 4},
      {"abcd", "abXYZcd", "c", 2, 7}, {"hello", "x", "hello", 0, 2}, {"", "xy", "", 0, 3},
      {"aa", "aaa", "", 2, 4},     {"aöb", "ab", "öb", 1, 3},
  };
  for (const Case& c : cases) {
    UndoHistory history;
    history.take_over(5, c.old_text, 1, 2);
    history.record(c.new_text, 7, 8);
    ASSERT_EQ(history.entries().size(), 1u) << c.old_text;
    EXPECT_EQ(history.entries()[0].removed_text, c.removed) << c.old_text << " -> " << c.new_text;
    EXPECT_EQ(history.entries()[0].kept_count, c.kept) << c.old_text << " -> " << c.new_text;
    EXPECT_EQ(history.entries()[0].resume_position, c.resume) << c.old_text << " -> " << c.new_text;
    UndoHistory::Restored restored;
    ASSERT_TRUE(history.undo(restored));
    EXPECT_EQ(restored.text, c.old_text);
    // The pair from before the change comes back, not the 7 and 8 recorded with it.
    EXPECT_EQ(restored.caret, 1);
    EXPECT_EQ(restored.anchor, 2);
    EXPECT_EQ(history.element_count(), 4u);
  }
}

TEST(UndoHistory, EqualTextsAndAnEmptyHistoryChangeNothing) {
  UndoHistory history;
  history.take_over(5, "same", 0, 0);
  history.record("same", 3, 3);
  // The base alone counts as 4 elements, so an equal text has added no entry.
  EXPECT_EQ(history.element_count(), 4u);
  UndoHistory::Restored restored;
  EXPECT_FALSE(history.undo(restored));
  EXPECT_EQ(history.snapshot(), "same");
}

TEST(UndoHistory, KeepsAtMostTwoThousandElementsAndTheDroppedCaretBecomesTheBase) {
  UndoHistory history;
  history.take_over(5, "", 0, 0);
  std::string text;
  for (int i = 1; i <= 400; ++i) {
    text += 'x';
    history.record(text, i, i);
  }
  // The base takes 4 elements and each change 5: 400 changes would make 2004, so the oldest is
  // dropped and 4 + 399 * 5 = 1999 remain.
  EXPECT_EQ(history.element_count(), 1999u);
  EXPECT_EQ(history.base_caret(), 1);
  UndoHistory::Restored restored;
  // The undo that fails at the end must leave restored alone, as the checks below read the last
  // successful result.
  while (history.undo(restored)) {
  }
  EXPECT_EQ(restored.text, "x");  // the oldest change is gone
  EXPECT_EQ(restored.caret, 1);
}

TEST(UndoHistory, ClickRefreshesTheCaretTheNextUndoRestores) {
  UndoHistory history;
  history.take_over(5, "ab", 0, 0);
  history.record("abc", 3, 3);
  // Replaces the 3, 3 recorded with "abc", the state that undoing the next change returns to.
  history.refresh_caret(1, 2);
  history.record("abcd", 4, 4);
  UndoHistory::Restored restored;
  ASSERT_TRUE(history.undo(restored));
  EXPECT_EQ(restored.text, "abc");
  EXPECT_EQ(restored.caret, 1);
  EXPECT_EQ(restored.anchor, 2);
}

TEST(UndoHistory, RandomEditsUndoneAllGiveTheStartText) {
  std::mt19937 random(29);
  const std::string alphabet[] = {"a", "b", " ", "\n", "ä", "€"};
  for (int round = 0; round < 50; ++round) {
    std::string text = "start text";
    UndoHistory history;
    history.take_over(5, text, 0, 0);
    // At most 60 changes make 4 + 60 * 5 = 304 elements, far below the limit, so no change is
    // dropped and the start text stays within reach.
    const int edits = 1 + static_cast<int>(random() % 60);
    for (int e = 0; e < edits; ++e) {
      // Work on whole characters: cut a random span, insert random characters.
      std::vector<std::string> chars;
      for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        chars.push_back(text.substr(at, end - at));
        at = end;
      }
      // May equal the number of characters, which makes the edit an append with nothing to cut.
      const std::size_t from = chars.empty() ? 0 : random() % (chars.size() + 1);
      const std::size_t cut = chars.size() - from == 0 ? 0 : random() % (chars.size() - from + 1);
      chars.erase(chars.begin() + static_cast<long>(from), chars.begin() + static_cast<long>(from + cut));
      for (unsigned n = random() % 4; n > 0; --n)
        chars.insert(chars.begin() + static_cast<long>(from), alphabet[random() % std::size(alphabet)]);
      text.clear();
      for (const std::string& c : chars) text += c;
      history.record(text, 0, 0);
    }
    // Starts as the current text, so the check also holds when none of the edits changed anything
    // and the first undo fails.
    UndoHistory::Restored restored{text, 0, 0};
    while (history.undo(restored)) {
    }
    EXPECT_EQ(restored.text, "start text") << "round " << round;
  }
}

}  // namespace
