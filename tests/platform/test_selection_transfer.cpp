/*
 * Feeds IncomingText hand-made selection properties, as a text arrives whole or in INCR pieces,
 * and checks the state it ends in. The helpers build properties that only point at their bytes,
 * and a table lists each transfer as a first property and the pieces after it. The loop hands the
 * first to first() and the others to piece(), then compares the last state and, for a finished
 * transfer, the text from take(). No X server is involved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/selection_transfer.h"

namespace {

using platform::IncomingText;
using platform::SelectionProperty;
using State = IncomingText::State;

// The property points into text and copies nothing, which is why the test keeps its strings in
// named variables that outlive the table. A nonzero after stands for bytes that did not fit into
// this read.
SelectionProperty bytes(const std::string& text, unsigned long after = 0) {
  SelectionProperty property;
  property.format = 8;
  property.items = text.size();
  property.data = reinterpret_cast<const unsigned char*>(text.data());
  property.bytes_after = after;
  return property;
}

// An INCR announcement as Xlib hands it: one 32-bit item held in a long.
SelectionProperty announcement(const long& size, int format = 32) {
  SelectionProperty property;
  property.incr = true;
  property.format = format;
  property.items = 1;
  // This points at the caller's long, so the size must be a variable that lives as long as the
  // property.
  property.data = reinterpret_cast<const unsigned char*>(&size);
  return property;
}

// An INCR announcement that names no size, as xclip makes it.
SelectionProperty unsized_announcement() {
  SelectionProperty property;
  property.incr = true;
  property.format = 32;
  return property;
}

TEST(IncomingText, TakesTheTextWholeOrInPiecesUpToTheLimitAndNoFurther) {
  const long ten = 10, huge = 0x7FFFFFFF, wraps = -1;
  const std::string hello = "hello", world = "world", extra = "!!";  // the 17th byte
  const std::string last = "world!";  // the 16th
  struct Case {
    const char* name;
    std::vector<SelectionProperty> properties;  // the first, then the pieces
    State state;
    std::string text;
  };
  const Case cases[] = {
      {"whole", {bytes(hello)}, State::Done, "hello"},
      {"empty", {bytes("")}, State::Done, ""},
      {"whole past the limit, told by what is left", {bytes("", 100)}, State::TooLarge, ""},
      {"whole in 16-bit items", {[&] {
         SelectionProperty p = bytes(hello);
         p.format = 16;
         return p;
       }()},
       State::Broken, ""},
      {"in pieces", {announcement(ten), bytes(hello), bytes(world), bytes("")}, State::Done, "helloworld"},
      {"in pieces, not yet ended", {announcement(ten), bytes(hello)}, State::Waiting, ""},
      {"announced past the limit", {announcement(huge)}, State::TooLarge, ""},
      // The size is an unsigned 32-bit item: a long of all ones is 4 GiB.
      {"announced as all ones", {announcement(wraps)}, State::TooLarge, ""},
      {"announced small, sends more than the limit", {announcement(ten), bytes(hello), bytes(world), bytes(world), bytes(extra)},
       State::TooLarge, ""},
      {"announcement not in 32-bit items", {announcement(ten, 8)}, State::Broken, ""},
      {"no size announced", {unsized_announcement(), bytes(hello), bytes(world), bytes("")}, State::Done, "helloworld"},
      {"no size announced, an empty text", {unsized_announcement(), bytes("")}, State::Done, ""},
      {"no size announced, up to the limit", {unsized_announcement(), bytes(hello), bytes(world), bytes(last), bytes("")},
       State::Done, "helloworldworld!"},
      {"no size announced, past the limit", {unsized_announcement(), bytes(hello), bytes(world), bytes(world), bytes(extra)},
       State::TooLarge, ""},
      {"a second announcement among the pieces", {announcement(ten), bytes(hello), announcement(ten)}, State::Broken, ""},
      {"nothing more after the end", {announcement(ten), bytes(""), bytes(hello)}, State::Broken, ""},
  };
  for (const Case& c : cases) {
    // The limit is 16 bytes received, whatever was announced: 5 + 5 + 6 just fits, while 5 + 5 + 5
    // + 2 makes 17 and is TooLarge even after an announcement of 10.
    IncomingText incoming(16);
    State state = State::Waiting;
    for (std::size_t i = 0; i < c.properties.size(); ++i)
      state = i == 0 ? incoming.first(c.properties[i]) : incoming.piece(c.properties[i]);
    EXPECT_EQ(state, c.state) << c.name;
    // Only a finished transfer has a text to take.
    if (c.state == State::Done) {
      EXPECT_EQ(incoming.take(), c.text) << c.name;
    }
  }
}

}  // namespace
