// Chat frames cut into lines, a line split across frames kept for the next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/utils/dev_log.h"
#include "integrations/twitch/chat_lines.h"
#include "integrations/twitch/chat_parser.h"

namespace {

using integrations::twitch::ChatLineSplitter;
using Lines = std::vector<std::string>;

TEST(ChatLineSplitter, CutsFramesAtCrLfAndKeepsTheRest) {
  const core::DevLog log;
  const struct {
    std::vector<std::string_view> frames;
    // One list for each frame, empty when the frame completes no line. A lone \r or \n inside a
    // line does not cut it, and empty lines are left out: "\r\n\r\nthree\r\n\r\n" gives just
    // "three".
    std::vector<Lines> lines;  // per frame
  } cases[] = {
      {{"PING :a\r\n:x 001 me :hi\r\n"}, {{"PING :a", ":x 001 me :hi"}}},
      {{"PRIVMSG #c :hal", "f a line\r\nPI", "NG\r\n"}, {{}, {"PRIVMSG #c :half a line"}, {"PING"}}},
      {{"one\r", "\ntwo\r\n"}, {{}, {"one", "two"}}},
      {{"\r\n\r\nthree\r\n\r\n"}, {{"three"}}},
      {{"a\rb\nc\r\n"}, {{"a\rb\nc"}}},
      {{""}, {{}}},
  };
  for (const auto& c : cases) {
    // A new splitter for each case, because the unfinished rest carries over from one feed to the
    // next.
    ChatLineSplitter splitter;
    for (std::size_t i = 0; i < c.frames.size(); ++i) EXPECT_EQ(splitter.feed(c.frames[i], log), c.lines[i]) << i;
  }
}

TEST(ChatLineSplitter, DropsOverlongLinesWithoutGrowing) {
  core::DevLog log(true);
  ChatLineSplitter splitter;
  const std::string chunk(4096, 'x');
  ::testing::internal::CaptureStderr();
  // Sends 64 * 4096 = 262144 bytes without a line end; the pending text must stay within the limit
  // after each frame.
  for (int i = 0; i < 64; ++i) {
    EXPECT_TRUE(splitter.feed(chunk, log).empty());
    EXPECT_LE(splitter.pending(), integrations::twitch::kMaxChatLine);
  }
  // The rest of the long line goes; the next line comes through whole.
  EXPECT_EQ(splitter.feed("tail\r", log), Lines{});
  // The \r came at the end of the previous frame, so the splitter must remember it even while it
  // is discarding, or it would miss this line end and lose the PING too.
  EXPECT_EQ(splitter.feed("\nPING :n\r\n", log), Lines{"PING :n"});
  // One character over the limit, with its line end in the same frame.
  const std::string whole = std::string(integrations::twitch::kMaxChatLine + 1, 'y') + "\r\nok\r\n";
  EXPECT_EQ(splitter.feed(whole, log), Lines{"ok"});
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("dropped a line"));

  splitter.feed("partial", log);
  // Without the reset the next feed would return "partialPING".
  splitter.reset();
  EXPECT_EQ(splitter.feed("PING\r\n", log), Lines{"PING"}) << "a new connection starts clean";
}

}  // namespace
