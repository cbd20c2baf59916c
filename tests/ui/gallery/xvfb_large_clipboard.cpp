// The clipboard between the program and other programs on a private X
// server, with texts past what one X request holds: another program hands
// a large text over by INCR, in pieces, and the program hands its own large
// copies out the same way; an owner that says too much, or stops, is told.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using ui_test::x11::ClipboardOwner;
using ui_test::x11::Handing;
using Failure = rt::Clipboard::Failure;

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

class XvfbLargeClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ui_test::x11::XvfbServer>();
    if (!server_->running()) GTEST_SKIP() << "no X server for the test: " << server_->failure();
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

  std::unique_ptr<ui_test::x11::XvfbServer> server_;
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

}  // namespace
