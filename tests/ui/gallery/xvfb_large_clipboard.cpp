// The clipboard between the program and other programs on a private X
// server, with texts past what one X request holds: another program hands
// a large text over by INCR, in pieces, and the program hands its own large
// copies out the same way; an owner that says too much, or stops, is told.
// The desktop's own clipboard programs (xclip, xsel) take part as a user
// runs them, both ways, and keep their text through a read given up.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x_errors.h"
#include "platform/x_selection.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/windows/deck_editor/deck_world.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using ui_test::x11::ClipboardOwner;
using ui_test::x11::DesktopTool;
using ui_test::x11::Handing;
using ui_test::x11::kPatience;
using ui_test::x11::wait_until;
using Failure = rt::Clipboard::Failure;
using Outcome = platform::SelectionRead::Outcome;

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// A text whose every byte tells where it stands, so a piece lost, doubled
// or out of order shows.
std::string numbered_text(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += std::to_string(i) + (i % 16 == 15 ? "\n" : " ");
  text.resize(bytes);
  return text;
}

// The text came, all of it and nothing else.
::testing::AssertionResult whole(const std::optional<std::string>& came, const std::string& text) {
  if (!came) return ::testing::AssertionFailure() << "nothing came";
  if (*came != text)
    return ::testing::AssertionFailure() << came->size() << " bytes came of " << text.size()
                                         << (came->size() == text.size() ? ", some of them changed" : "");
  return ::testing::AssertionSuccess();
}

// The desktop's clipboard programs as a user runs them: one holds what it
// read from its input until another copy takes the clipboard, the other
// reading prints the clipboard's text.
struct ClipboardTool {
  const char* name;
  std::vector<std::string> holds, reads;
};
const ClipboardTool kXclip{"xclip",
                           {"xclip", "-in", "-quiet", "-selection", "clipboard"},
                           {"xclip", "-out", "-selection", "clipboard"}};
const ClipboardTool kXsel{"xsel", {"xsel", "--input", "--clipboard", "--nodetach"}, {"xsel", "--output", "--clipboard"}};
// A text of a megabyte or so, and one of a few (a deck with its pictures).
constexpr std::size_t kSizes[] = {1'200'000, 4 * kMebibyte};

class XvfbLargeClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ui_test::x11::XvfbServer>();
    if (!server_->running()) GTEST_SKIP() << "no X server for the test: " << server_->failure();
    x_ = std::make_unique<ui_test::x11::XClient>(server_->display());
    ui_test::x11::open_sdl_windows_on(*server_);
    runtime_ = std::make_unique<rt::Runtime>();
    std::string error;
    ASSERT_TRUE(runtime_->display().open_window(200, 100, "clipboard", &error)) << error;
    runtime_->clipboard().set_failure_report([this](Failure failure) { failures_.push_back(failure); });
  }
  void TearDown() override { runtime_.reset(); }

  // What another program reads of the program's clipboard, while the
  // program's frames go on.
  std::optional<std::string> read_by_another_program() {
    std::atomic<bool> done{false};
    std::optional<std::string> read;
    std::thread other([&] {
      read = ui_test::x11::read_clipboard(server_->display(), 60s);
      done = true;
    });
    while (!done) {
      runtime_->instances().run_frame();
      std::this_thread::sleep_for(1ms);
    }
    other.join();
    return read;
  }

  // The desktop's clipboard programs are in the package list: a machine
  // without them fails the test rather than skip what users have.
  bool tools_installed() {
    for (const char* tool : {"xclip", "xsel"})
      if (DesktopTool::find(tool).empty()) {
        ADD_FAILURE() << tool << " is not installed: scripts/debian-packages.txt lists it";
        return false;
      }
    return true;
  }

  // The tool holding `text`, once it holds the clipboard.
  std::unique_ptr<DesktopTool> hold(const ClipboardTool& tool, const std::string& text) {
    const std::uint64_t before = x_->clipboard_owner();
    auto holder = std::make_unique<DesktopTool>(server_->display(), tool.holds, scratch_.path(), text);
    const bool held = wait_until([&] {
      const std::uint64_t owner = x_->clipboard_owner();
      return (owner != 0 && owner != before) || !holder->running();
    });
    EXPECT_TRUE(held && holder->running()) << tool.name << " did not take the clipboard: " << holder->errors();
    return holder;
  }

  // What the tool reads of the clipboard, while the program's frames go on
  // (they answer it when the program holds the clipboard); nullopt when it
  // failed.
  std::optional<std::string> read_by(const ClipboardTool& tool) {
    DesktopTool reader(server_->display(), tool.reads, scratch_.path());
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (reader.running() && std::chrono::steady_clock::now() < deadline) {
      runtime_->instances().run_frame();
      std::this_thread::sleep_for(1ms);
    }
    const int code = reader.wait_for_exit(0ms);
    EXPECT_EQ(code, 0) << tool.name << " reading: " << reader.errors();
    if (code != 0) return std::nullopt;
    return reader.output();
  }

  std::unique_ptr<ui_test::x11::XvfbServer> server_;
  std::unique_ptr<ui_test::x11::XClient> x_;
  ui_test::x11::TempFolder scratch_;
  std::unique_ptr<rt::Runtime> runtime_;
  std::vector<Failure> failures_;
};

TEST_F(XvfbLargeClipboard, AnotherProgramsTextComesWholeWhicheverWayItIsHanded) {
  struct Case {
    const char* name;
    std::size_t bytes;
    Handing handing;
  };
  const Case cases[] = {
      {"a small text in one property", 100, {}},
      {"four mebibytes in pieces of 64 KiB", 4 * kMebibyte, {64 * 1024}},
      {"a text the size of a piece", 64 * 1024, {64 * 1024}},
      {"an empty text in pieces", 0, {4096}},
  };
  for (const Case& c : cases) {
    const std::string text = numbered_text(c.bytes);
    ClipboardOwner other(server_->display(), text, c.handing);
    const std::string pasted = runtime_->clipboard().text();
    EXPECT_EQ(pasted.size(), text.size()) << c.name;
    EXPECT_TRUE(pasted == text) << c.name;
    EXPECT_GE(other.requests_answered(), 1) << c.name;
  }
  EXPECT_TRUE(failures_.empty());
}

TEST_F(XvfbLargeClipboard, AnOwnerThatSaysTooMuchOrStopsIsRefusedAndSaidSo) {
  {
    // Announced past the limit: refused at once, no piece taken.
    Handing handing{64 * 1024, rt::Clipboard::kMaxBytes + 1};
    ClipboardOwner other(server_->display(), numbered_text(100), handing);
    EXPECT_EQ(runtime_->clipboard().text(), "");
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0], Failure::TooLarge);
  }
  {
    Handing handing{64 * 1024, 0, true};
    ClipboardOwner other(server_->display(), numbered_text(kMebibyte), handing);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runtime_->clipboard().text(), "");
    // The wait ends after the owner's silence, well before the whole time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, rt::Clipboard::kWholeWait + 30s);
    ASSERT_EQ(failures_.size(), 2u);
    EXPECT_EQ(failures_[1], Failure::NoAnswer);
  }
  // The next honest owner is read as ever.
  ClipboardOwner honest(server_->display(), "after", Handing{2});
  EXPECT_EQ(runtime_->clipboard().text(), "after");
  EXPECT_EQ(failures_.size(), 2u);
}

// Copy Deck's share string of a deck with its pictures is a few megabytes;
// past what the server takes in one request the program hands it out in
// pieces.
TEST_F(XvfbLargeClipboard, TheProgramsLargeCopyIsReadWholeByAnotherProgram) {
  for (const std::size_t bytes : {std::size_t{4'000'000}, 20 * kMebibyte, std::size_t{10}}) {
    const std::string text = numbered_text(bytes);
    ASSERT_TRUE(runtime_->clipboard().set_text(text));
    const std::optional<std::string> read = read_by_another_program();
    ASSERT_TRUE(read.has_value()) << bytes << " bytes: no whole answer";
    EXPECT_EQ(read->size(), text.size());
    EXPECT_TRUE(*read == text) << bytes << " bytes";
    // The program's own paste takes its own copy.
    EXPECT_TRUE(runtime_->clipboard().text() == text);
  }
  // Another program's copy takes the clipboard over.
  ClipboardOwner other(server_->display(), "theirs");
  EXPECT_EQ(runtime_->clipboard().text(), "theirs");
}

// xclip hands a large text over by INCR without naming its size; xsel
// names it. Either way the paste is whole, and the program that holds the
// text still holds it afterwards for whoever reads next.
TEST_F(XvfbLargeClipboard, TheDesktopsClipboardProgramsHandTheirTextsOverWholeAndKeepThem) {
  if (!tools_installed()) return;
  for (const ClipboardTool& tool : {kXclip, kXsel})
    for (const std::size_t bytes : kSizes) {
      SCOPED_TRACE(std::string(tool.name) + " holding " + std::to_string(bytes) + " bytes");
      const std::string text = numbered_text(bytes);
      const std::unique_ptr<DesktopTool> holder = hold(tool, text);
      if (HasFailure()) return;
      EXPECT_TRUE(whole(runtime_->clipboard().read_text(), text));
      EXPECT_TRUE(failures_.empty());
      EXPECT_TRUE(holder->running()) << holder->errors();
      EXPECT_TRUE(whole(read_by(kXclip), text));
    }
}

TEST_F(XvfbLargeClipboard, TheDesktopsClipboardProgramsReadTheProgramsLargeCopyWhole) {
  if (!tools_installed()) return;
  for (const ClipboardTool& tool : {kXclip, kXsel})
    for (const std::size_t bytes : kSizes) {
      SCOPED_TRACE(std::string(tool.name) + " reading " + std::to_string(bytes) + " bytes");
      const std::string text = numbered_text(bytes);
      ASSERT_TRUE(runtime_->clipboard().set_text(text));
      EXPECT_TRUE(whole(read_by(tool), text));
    }
}

// A read given up while its owner may still write into it: the owner's
// pieces are taken away unread until it is done, so xclip (which ends on
// an error for a window gone, and answers nobody else until its transfer
// is over) finishes, and goes on holding the text.
TEST_F(XvfbLargeClipboard, XclipKeepsItsTextWhenAReadOfItIsGivenUp) {
  if (!tools_installed()) return;
  struct Case {
    const char* name;
    std::size_t limit;
    bool stopped;  // the system stopped xclip past the reader's wait
    Outcome outcome;
  };
  const Case cases[] = {
      {"longer than the reader takes", kMebibyte + 1, false, Outcome::TooLarge},
      {"its owner stopped a while", rt::Clipboard::kMaxBytes, true, Outcome::NoAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = numbered_text(4 * kMebibyte);
    const std::unique_ptr<DesktopTool> xclip = hold(kXclip, text);
    if (HasFailure()) return;
    const std::unique_ptr<platform::XSelection> selection = platform::XSelection::open(server_->display());
    ASSERT_NE(selection, nullptr);
    if (c.stopped) xclip->stop();
    // Stopped, xclip answers nothing: a short wait gives up as surely as a long one.
    const std::chrono::milliseconds stall = c.stopped ? 300ms : kPatience;
    const platform::SelectionRead given_up = selection->read(c.limit, stall, 2 * kPatience, {});
    EXPECT_EQ(given_up.outcome, c.outcome);
    EXPECT_TRUE(given_up.text.empty());
    EXPECT_TRUE(selection->busy()) << "the given-up read is no longer looked after";
    xclip->resume();
    // xclip counts a request as served once its transfer is over.
    EXPECT_TRUE(wait_until([&] {
      selection->serve();
      return xclip->errors().find("request number 2") != std::string::npos || !xclip->running();
    })) << xclip->errors();
    ASSERT_TRUE(xclip->running()) << "xclip ended: " << xclip->errors();
    const platform::SelectionRead again = selection->read(rt::Clipboard::kMaxBytes, kPatience, 2 * kPatience, {});
    EXPECT_EQ(again.outcome, Outcome::Text);
    EXPECT_TRUE(whole(again.text, text));
    EXPECT_TRUE(whole(read_by(kXclip), text));
  }
}

bool holds(const std::vector<std::uint64_t>& windows, std::uint64_t window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// However many reads are given up, 16 windows at most are kept for their
// owners' late pieces; past that the one whose owner has been quiet
// longest goes, not the one given up first: an owner still writing keeps
// its window.
TEST_F(XvfbLargeClipboard, ReadsGivenUpKeepSixteenWindowsAndLetTheQuietestGoFirst) {
  const std::unique_ptr<platform::XSelection> selection = platform::XSelection::open(server_->display());
  ASSERT_NE(selection, nullptr);
  auto late = std::make_unique<ClipboardOwner>(server_->display(), numbered_text(4096), Handing{1024, 0, false, true});
  std::vector<std::uint64_t> windows = x_->top_level_windows();
  const std::size_t before = windows.size();
  // Each read given up makes the next read's window, with the one it lets
  // go in the same request batch: once the new window is on the server,
  // the count is the read's.
  const auto give_up = [&] {
    const Outcome outcome = selection->read(rt::Clipboard::kMaxBytes, 20ms, kPatience, {}).outcome;
    const std::vector<std::uint64_t> earlier = windows;
    EXPECT_TRUE(wait_until([&] {
      windows = x_->top_level_windows();
      return std::any_of(windows.begin(), windows.end(), [&](std::uint64_t w) { return !holds(earlier, w); });
    })) << "no window made for the next read";
    return outcome;
  };
  const auto kept = [&] { return static_cast<int>(windows.size() - before); };
  ASSERT_EQ(give_up(), Outcome::NoAnswer);
  ASSERT_TRUE(wait_until([&] { return late->receiver() != 0; }));
  const std::uint64_t late_window = late->receiver();
  EXPECT_EQ(kept(), 1);
  EXPECT_TRUE(holds(windows, late_window));
  ClipboardOwner stalling(server_->display(), numbered_text(kMebibyte), Handing{64 * 1024, 0, true});
  // The stalling owner's own window is no reader's.
  windows = x_->top_level_windows();
  ASSERT_EQ(kept(), 2);
  const auto kept_for_reads = [&] { return kept() - 1; };
  for (int read = 2; read <= 40; ++read) {
    if (read == 17) {
      // The first window's owner writes a piece: it is now the one quiet
      // shortest, and the windows of reads 2 to 16 go before it.
      late->release_piece();
      ASSERT_TRUE(wait_until([&] {
        selection->serve();
        return late->deletions() >= 2;
      }));
    }
    EXPECT_EQ(give_up(), Outcome::NoAnswer) << read;
    EXPECT_EQ(kept_for_reads(), std::min(read, 16)) << read << " reads given up";
    EXPECT_EQ(holds(windows, late_window), read < 32) << read << " reads given up";
  }
}

// The owner of a read given up may write its pieces long after: its window
// is kept while they come, and goes once the owner has been quiet the quiet
// time since its last piece, however long ago the read was given up.
TEST_F(XvfbLargeClipboard, AGivenUpWindowGoesAQuietTimeAfterItsOwnersLastPiece) {
  constexpr std::chrono::milliseconds kQuiet{300};
  const std::unique_ptr<platform::XSelection> selection = platform::XSelection::open(server_->display(), kQuiet);
  ASSERT_NE(selection, nullptr);
  constexpr int kPieces = 8;
  ClipboardOwner late(server_->display(), numbered_text(kPieces * 1024), Handing{1024, 0, false, true});
  const int errors_before = platform::x_errors_seen();
  ASSERT_EQ(selection->read(rt::Clipboard::kMaxBytes, 20ms, kPatience, {}).outcome, Outcome::NoAnswer);
  const auto given_up = std::chrono::steady_clock::now();
  // The INCR property is taken away, by the read or after it.
  ASSERT_TRUE(wait_until([&] {
    selection->serve();
    return late.deletions() >= 1;
  }));
  const std::uint64_t window = late.receiver();
  // A piece each quarter of the quiet time, the empty last one among them:
  // the owner writes until twice the quiet time after the give-up.
  std::chrono::steady_clock::time_point last_piece;
  for (int piece = 1; piece <= kPieces + 1; ++piece) {
    std::this_thread::sleep_for(kQuiet / 4);
    last_piece = std::chrono::steady_clock::now();
    late.release_piece();
    // Nothing is served until the piece is there: each look at the
    // window's quiet comes with a piece.
    ASSERT_TRUE(wait_until([&] { return late.pieces_written() >= piece; })) << "piece " << piece;
    ASSERT_TRUE(wait_until([&] {
      selection->serve();
      return late.deletions() > piece || !selection->busy();
    })) << "piece " << piece;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - given_up);
    ASSERT_TRUE(selection->busy()) << "let go " << since.count() << " ms after the give-up, at piece " << piece;
  }
  EXPECT_TRUE(wait_until([&] {
    selection->serve();
    return !selection->busy();
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - last_piece, kQuiet);
  EXPECT_TRUE(wait_until([&] { return !holds(x_->top_level_windows(), window); }));
  // The owner never wrote into a window gone.
  EXPECT_EQ(platform::x_errors_seen(), errors_before);
}

// The deck editor's Import Button reads a button's text from the
// clipboard: when the owner never hands it over, the clipboard's toast says
// so, and nothing is said of a text that never came.
TEST_F(XvfbLargeClipboard, AButtonImportWhoseTextNeverComesIsToldOnce) {
  deck_test::DeckWorld w;
  ASSERT_FALSE(w.runtime().display().headless());
  ASSERT_TRUE(w.copy.open(w.decks, deck_test::kEmptyId));
  w.runtime().clipboard().set_failure_report([&](Failure) { w.toasts.scr_alert("the clipboard failed"); });
  ClipboardOwner stalling(server_->display(), "{}", Handing{64 * 1024, 0, true});
  ui::deck_editor::ActionServices s = w.services();
  EXPECT_FALSE(ui::deck_editor::import_button(s, w.copy, 0.5, 0.5));
  EXPECT_EQ(w.toasts.texts, std::vector<std::string>{"the clipboard failed"});
  EXPECT_EQ(w.copy.button_count(), 0u);
}

}  // namespace
