#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "runtime/files/files.h"
#include "ui/frame/window.h"
#include "ui/golden.h"
#include "ui/window_world.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace {

using ui::patch_notes::ObjPatchNote;

// The lambdas from services() and the opener's callbacks keep this object's address, so it has to
// stay in place while a window made from it is open.
struct NotesWorld {
  explicit NotesWorld(int width = 640, int height = 400) : world(width, height) {
    // The test's name keeps the folders of different tests apart. A test that builds several of
    // these in a loop gets the same path again, so the folder is emptied first: a leftover notes
    // file would give text to a window that should find none.
    folder = std::filesystem::path(::testing::TempDir()) /
             ("druvo_patch_notes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    world.runtime().files().set_program_directory(folder.string() + "/");
    // Stands for the main controller (after an update) or the update window (its button).
    opener = world.opener;
    ui_test::hand_texts(world.context(), core);
    world.step();  // the application window's size reaches the Context
  }
  ~NotesWorld() { std::filesystem::remove_all(folder); }

  ui::patch_notes::Services services() {
    // The count goes up before the failure check, so a request that could not be sent is counted
    // too. Success hands out id 77, and the second function reports that id alone as pending, for
    // as long as awaiting holds.
    return {[this]() -> core::Result<std::int64_t> {
              ++requests;
              if (!send_fails.empty()) return core::fail(send_fails);
              return std::int64_t{77};
            },
            [this](std::int64_t id) { return id == 77 && awaiting; }};
  }
  void write_local(const std::string& content) {
    // The temporary stream closes at the end of the statement, so the text is written out before a
    // window reads it. Binary mode keeps "\n" as it is on Windows too.
    std::ofstream(folder / ui::patch_notes::kLocalFile, std::ios::binary) << content;
  }
  // As start-up opens it after an update: in the opener's frame.
  ObjPatchNote* open_after_update() {
    // Filled from inside the frame of the press. It ends up null when the window closed at once
    // for want of notes.
    ObjPatchNote* made = nullptr;
    opener->on_right_press = [this, &made](ui_test::OpenerDouble& o) {
      made = ui::patch_notes::open_after_update(o.opener(), world.context(), services());
    };
    world.press(0, 0, rt::MouseButton::Right);
    // The callback refers to the local variable made, so it is cleared before this function
    // returns; a later right press would otherwise write through a dead reference.
    opener->on_right_press = nullptr;
    // The release runs another frame, so a window returned from here is already past the frame
    // that opened it.
    world.release(rt::MouseButton::Right);
    return made;
  }
  // As the update window's button opens it.
  ObjPatchNote* open_latest() {
    ObjPatchNote* made = nullptr;
    opener->on_right_press = [this, &made](ui_test::OpenerDouble& o) {
      // A deaf opener opens nothing, and the result is then null.
      if (o.allow_click) made = ui::patch_notes::open_latest(o.opener(), world.context(), services());
    };
    world.press(0, 0, rt::MouseButton::Right);
    opener->on_right_press = nullptr;
    world.release(rt::MouseButton::Right);
    return made;
  }
  bool open_now() { return world.instances().exists<ObjPatchNote>(); }
  // The texts of the last frame in a font.
  std::vector<rt::DrawCall> texts(ui::FontId font) {
    std::vector<rt::DrawCall> out;
    // Draw order is kept, which lets a caller tell a shadow from the text laid over it.
    for (const rt::DrawCall& call : world.draw_log())
      if (call.call == "text" && call.font == world.assets().font(font)) out.push_back(call);
    return out;
  }

  ui_test::WindowWorld world;
  std::filesystem::path folder;
  core::CoreState core;
  ui_test::OpenerDouble* opener = nullptr;
  int requests = 0;
  // Empty lets the request be sent; other text is the reason it fails with.
  std::string send_fails;
  bool awaiting = true;  // the request of id 77 waits for its reply
};

TEST(PatchNotesLayout, TabsBecomeTheIndentAndATabBeforeAHyphenAMiddleDot) {
  // The literals are split after the last escape because a hex escape takes in every hex digit
  // that follows: "\xBBF" would be read as one number, and so would a "b" or "c" after it.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\t-Fixed\n", "  \xE3\x83\xBB" "Fixed\n"},
      {"\tFixed", "  Fixed"},
      {"a\t-b\t-c", "a  \xE3\x83\xBB" "b  \xE3\x83\xBB" "c"},  // anywhere, not only at line starts
      {"\t\t-x", "    \xE3\x83\xBB" "x"},                      // the tab before the hyphen is the mark
      {"end\t", "end  "},                                       // a tab last
      {"-\t", "-  "},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::patch_notes::lay_out_notes(c.in, "  "), c.out) << c.in;
  // The indent is the caller's choice: three spaces here, two in the cases above.
  EXPECT_EQ(ui::patch_notes::lay_out_notes("\t-Fixed", "   "), "   \xE3\x83\xBB" "Fixed");
}

TEST(PatchNotesWindow, AfterAnUpdateShowsTheLocalCopyWithTwoSpaceIndents) {
  NotesWorld notes;
  notes.write_local("Version 2\n\t-Fixed\n\tmore");
  ObjPatchNote* window = notes.open_after_update();
  ASSERT_NE(window, nullptr);
  // Both tabs turn into two spaces. The hyphen after the first becomes the mark, while "more",
  // which has no hyphen, gets the indent alone.
  EXPECT_EQ(window->notes(), "Version 2\n  \xE3\x83\xBB" "Fixed\n  more");
  EXPECT_FALSE(window->loading());
  // The depth depends on the way of opening: -500 here, -800 from the update window.
  EXPECT_EQ(window->depth(), -500);
  EXPECT_EQ(window->master_id, notes.opener->id());
  EXPECT_EQ(notes.requests, 0);
}

TEST(PatchNotesWindow, AfterAnUpdateWithoutNotesClosesAtOnceAndTheOpenerHearsFromTheNextFrame) {
  NotesWorld notes;
  // Drops the frames run while the bench was built, so that the list holds just the press and the
  // release.
  notes.opener->hearing.clear();
  EXPECT_EQ(notes.open_after_update(), nullptr);
  EXPECT_FALSE(notes.open_now());
  // Deaf in the press's frame only: the alarm the closing set gives input back in the next.
  std::vector<bool> hearing;
  for (const auto& [frame, heard] : notes.opener->hearing) hearing.push_back(heard);
  EXPECT_EQ(hearing, (std::vector<bool>{false, true}));
  // texts() reads the last frame, so one more is run to show that no heading is drawn after the
  // closing.
  notes.world.step();
  EXPECT_TRUE(notes.texts(ui::FontId::display).empty());
}

TEST(PatchNotesWindow, FromTheUpdateWindowAsksOnceAndShowsLoadingUntilTheNotesCome) {
  NotesWorld notes;
  notes.write_local("the local copy is not used");
  ObjPatchNote* window = notes.open_latest();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(notes.requests, 1);
  EXPECT_TRUE(window->loading());
  EXPECT_EQ(window->notes(), "Loading Patch Notes");
  EXPECT_EQ(window->depth(), -800);
  // Opening took the opener's input away, so a second press could not open another window.
  EXPECT_FALSE(notes.opener->allow_click);

  ui::patch_notes::show_notes(notes.world.instances(), "   \xE3\x83\xBB" "Fixed");
  EXPECT_EQ(window->notes(), "   \xE3\x83\xBB" "Fixed");
  EXPECT_FALSE(window->loading());
  // A failure after the notes came does not hide them.
  ui::patch_notes::show_failure(notes.world.instances(), "timed out");
  EXPECT_EQ(window->notes(), "   \xE3\x83\xBB" "Fixed");
  // Still one: neither the arrival of the notes nor the late failure sends a second request.
  EXPECT_EQ(notes.requests, 1);
}

TEST(PatchNotesWindow, NotesThatCannotComeAreSaidInTheBoxAndTheWindowStillCloses) {
  const struct {
    const char* name;
    const char* send_fails;  // the request cannot be sent, or "" for a failure reported later
    const char* reason;
  } cases[] = {
      {"not sent", "no update host is set", "no update host is set"},
      {"no reply", "", "no answer from the release host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotesWorld notes;
    notes.send_fails = c.send_fails;
    ObjPatchNote* window = notes.open_latest();
    ASSERT_NE(window, nullptr);
    // For a request that was sent, the first step shows that the window goes on loading while the
    // id is pending, and the second, with awaiting cleared, that it gives up. The unsent request
    // has failed by the time the window is returned.
    if (*c.send_fails == 0) {
      notes.world.step();
      EXPECT_TRUE(window->loading());
      notes.awaiting = false;  // the request went without a reply
      notes.world.step();
    }
    EXPECT_FALSE(window->loading());
    EXPECT_NE(window->notes().find(c.reason), std::string::npos) << window->notes();
    EXPECT_NE(window->notes().find("Close this window"), std::string::npos);
    // Gives the window time to start hearing; an Escape in its deaf frame would be lost and leave
    // it open.
    notes.world.step(2);
    notes.world.key(rt::vk::kEscape);
    EXPECT_FALSE(notes.open_now());
  }
}

TEST(PatchNotesWindow, NotesThatComeAfterTheWindowClosedChangeNothing) {
  NotesWorld notes;
  notes.open_latest();
  notes.world.step(2);
  notes.world.key(rt::vk::kEscape);
  // The calls below mean nothing unless the window is gone, so the test stops here if it is still
  // open.
  ASSERT_FALSE(notes.open_now());
  ui::patch_notes::show_notes(notes.world.instances(), "late");
  ui::patch_notes::show_failure(notes.world.instances(), "late");
  notes.world.step();
  EXPECT_FALSE(notes.open_now());
}

TEST(PatchNotesWindow, TheNotesReplaceTheTextOfEveryOpenWindow) {
  NotesWorld notes;
  notes.write_local("local");
  ObjPatchNote* local = notes.open_after_update();
  // Created straight in the instances, without the opener, so that two windows with different
  // sources are open together. The downloaded text has to reach the local one as well.
  ObjPatchNote& remote = notes.world.instances().create<ObjPatchNote>(notes.world.context(), notes.services(),
                                                                        ui::patch_notes::Source::Remote);
  ui::patch_notes::show_notes(notes.world.instances(), "downloaded");
  EXPECT_EQ(local->notes(), "downloaded");
  EXPECT_EQ(remote.notes(), "downloaded");
}

TEST(PatchNotesWindow, FillsTheApplicationWindowLessTwentyFivePixelsAndFollowsItsSize) {
  NotesWorld notes(640, 400);
  notes.write_local("x");
  ObjPatchNote* window = notes.open_after_update();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->x, 25);
  EXPECT_EQ(window->y, 25);
  EXPECT_EQ(window->w_width, 590);
  EXPECT_EQ(window->w_height, 350);
  const struct {
    int width, height;
  } sizes[] = {{801, 603}, {1166, 924}, {121, 91}};
  for (const auto& s : sizes) {
    notes.world.display().set_window_size(s.width, s.height);
    // The step carries the new size to the Context, and the refit event then has the window fit
    // itself to it. In the other order it would still find the old size.
    notes.world.step();
    notes.world.instances().user_event_all(ui::frame::kRefitEvent);
    EXPECT_EQ(window->w_width, s.width - 50);
    EXPECT_EQ(window->w_height, s.height - 50);
    // Both halves round down, and as the widths differ by an even 50 they round alike: for 801,
    // 400 - 375 = 25. The corner thus stays at 25 for odd sizes too.
    EXPECT_EQ(window->x, s.width / 2 - (s.width - 50) / 2);
    EXPECT_EQ(window->y, s.height / 2 - (s.height - 50) / 2);
  }
}

TEST(PatchNotesWindow, ClosesByOkTheCloseIconOrEscapeOnlyOnceItHears) {
  struct Case {
    const char* name;
    int x, y;  // a press there, or Escape when x < 0
  };
  // Body at (25, 25), 590 x 350: Ok at (545, 328) 50 x 27, the close icon at (605, 8).
  const Case cases[] = {{"ok", 570, 340}, {"close icon", 610, 15}, {"escape", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotesWorld notes;
    notes.write_local("x");
    auto act = [&] {
      if (c.x < 0) {
        notes.world.key(rt::vk::kEscape);
      } else {
        notes.world.press(c.x, c.y);
        notes.world.release();
      }
    };
    // The helper open_latest() would release the button and so use up the window's second frame,
    // which the first act has to hit. Here the right button simply stays down.
    notes.opener->on_right_press = [&](ui_test::OpenerDouble& o) {
      if (o.allow_click) ui::patch_notes::open_latest(o.opener(), notes.world.context(), notes.services());
    };
    notes.world.press(0, 0, rt::MouseButton::Right);
    act();  // the window's second and third frames: deaf in the second
    // With the mouse, the press fell in the deaf frame and the release in the one after. A release
    // without a heard press must not close the window.
    ASSERT_TRUE(notes.open_now());
    act();
    EXPECT_FALSE(notes.open_now());
    notes.world.step();
    EXPECT_TRUE(notes.opener->allow_click);
  }
}

TEST(PatchNotesWindow, NothingCanBeTypedOrPastedIntoTheNotes) {
  NotesWorld notes;
  notes.write_local("Version 2");
  ObjPatchNote* window = notes.open_after_update();
  ASSERT_NE(window, nullptr);
  notes.world.step(2);
  // Without the focus the typing would go nowhere and the test would pass for the wrong reason,
  // hence the two steps before this click.
  notes.world.click(200, 150);  // into the box: it takes the focus
  notes.world.type("abc a\n");
  notes.world.step();
  EXPECT_EQ(window->notes(), "Version 2");
}

TEST(PatchNotesWindow, DrawsTheHeadingCentredOverItsShadowAndOkAtTheBottomRight) {
  NotesWorld notes(640, 400);
  notes.write_local("x");
  notes.open_after_update();
  notes.world.step();
  const std::vector<rt::DrawCall> heading = notes.texts(ui::FontId::display);
  // The shadow comes first, so the heading is drawn over it.
  ASSERT_EQ(heading.size(), 2u);
  EXPECT_EQ(heading[0].text, "Patch Note");
  EXPECT_EQ(heading[0].colour, 0x000000u);
  EXPECT_EQ(heading[1].colour, 0xBBBBBBu);
  // Centred on x + W div 2 = 25 + 295, the shadow 2 px right and down.
  EXPECT_DOUBLE_EQ(heading[1].x, 320);
  EXPECT_DOUBLE_EQ(heading[0].x - heading[1].x, 2);
  EXPECT_DOUBLE_EQ(heading[0].y - heading[1].y, 2);
  bool ok_drawn = false;
  for (const rt::DrawCall& call : notes.world.draw_log())
    if (call.call == "text" && call.text == "Ok") ok_drawn = true;
  EXPECT_TRUE(ok_drawn);
}

TEST(PatchNotesGolden, TheLocalNotesAfterAnUpdate) {
  NotesWorld notes(640, 400);
  notes.write_local("Version 2022.4.0\n\t-Faster start\n\t-Fixed the deck list\n\tthanks to everyone who tested");
  notes.open_after_update();
  notes.world.step(2);
  // The body starts at (25, 25), so the pointer rests outside it and cannot change how a button
  // looks in the picture.
  notes.world.move(5, 5);
  EXPECT_TRUE(ui_test::matches_golden(notes.world.screen(), "patch_notes_window", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
