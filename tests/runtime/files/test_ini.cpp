/*
 * Drives the ini store of a runtime through its public calls and compares what lands on disk, byte
 * for byte, with the expected text. A use opens a file or a text, edits it in memory through a
 * handle and closes it, and the close saves when something changed. Calls without a handle work on
 * one current file instead. A file taken with open_kept may wait past its close and is saved by a
 * flush, a frame, another file access or the end of the runtime. The fixtures give each test its
 * own runtime and folder, so handles and waiting changes do not leak between tests.
 */
#include "runtime/files/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"
#include "support/paths.h"

namespace {

using files_test::FileSizeLimit;
using files_test::read_bytes;
using files_test::TempFolder;
using files_test::write_bytes;

class IniTest : public ::testing::Test {
 protected:
  // Tests that save copy the fixture into the temporary folder first. A test may open one in place
  // as long as it makes no edit, because an unchanged close does not write.
  std::string fixture(const char* name) { return std::string(test_support::fixture_dir()) + "/files/" + name; }

  rt::Runtime runtime_;
  // Bound to the store inside runtime_, so it has to stay declared after it: members are
  // initialized in the order of their declaration.
  rt::IniStore& ini_ = runtime_.ini();
  TempFolder folder_;
};

TEST_F(IniTest, WritesTheExactFormAndReadsItBack) {
  std::string path = folder_ / "settings.ini";
  rt::Handle file = ini_.open(path);
  // In the raw string \n is a backslash and an n, two characters and no line end. Neither they nor
  // the inner quotes are escaped in the file, so the reader has to take the outer pair of quotes
  // as the delimiters.
  ini_.write_string(file, "settings", "title", R"(say "hi" \n now)");
  ini_.write_real(file, "settings", "fps_speed", 60);
  ini_.write_real(file, "settings", "zoom", -2.5);
  // Reals are written with six decimals, so 0.1234567 becomes 0.123457 and loses its last digit.
  // That is why this key is left out of the exact comparisons after the reload.
  ini_.write_real(file, "settings", "tiny", 0.1234567);
  // An empty value still gets its line. Read back with the default "-" it gives "", which shows
  // that an empty key counts as present.
  ini_.write_string(file, "last_crash_data", "crash_number", "");
  std::string error;
  ASSERT_TRUE(ini_.close(file, &error)) << error;

  EXPECT_EQ(read_bytes(path),
            "[settings]\r\n"
            "title=\"say \"hi\" \\n now\"\r\n"
            "fps_speed=\"60.000000\"\r\n"
            "zoom=\"-2.500000\"\r\n"
            "tiny=\"0.123457\"\r\n"
            "[last_crash_data]\r\n"
            "crash_number=\"\"\r\n");

  file = ini_.open(path);
  EXPECT_EQ(ini_.read_string(file, "settings", "title", "-"), R"(say "hi" \n now)");
  EXPECT_EQ(ini_.read_real(file, "settings", "fps_speed", 0), 60);
  // The file holds text alone: the 60 written as a real comes back through read_string with all
  // its decimals.
  EXPECT_EQ(ini_.read_string(file, "settings", "fps_speed", ""), "60.000000");
  EXPECT_EQ(ini_.read_real(file, "settings", "zoom", 0), -2.5);
  EXPECT_EQ(ini_.read_string(file, "last_crash_data", "crash_number", "-"), "");
  ini_.close(file);
}

TEST_F(IniTest, MissingFileReadsEmptyAndIsNotCreatedByReading) {
  std::string path = folder_ / "absent.ini";
  rt::Handle file = ini_.open(path);
  EXPECT_EQ(ini_.read_string(file, "settings", "language", "en"), "en");
  EXPECT_EQ(ini_.read_real(file, "settings", "server_port", 80), 80);
  EXPECT_FALSE(ini_.section_exists(file, "settings"));
  EXPECT_TRUE(ini_.sections(file).empty());
  // Deleting what is not there must not count as a change. If it did, the close below would save
  // and so create the file.
  ini_.key_delete(file, "settings", "language");
  ini_.section_delete(file, "settings");
  EXPECT_TRUE(ini_.close(file));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(IniTest, UnchangedCloseLeavesTheFileAlone) {
  std::string path = folder_ / "settings.ini";
  // LF line ends and no quotes: any rewrite would show.
  write_bytes(path, "[settings]\nlanguage=de\nfps_speed=30.000000\n");
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  rt::Handle file = ini_.open(path);
  // Writing the value already held is no change. For the real, 30 is formatted to "30.000000"
  // first, which equals the text in the file.
  ini_.write_string(file, "settings", "language", "de");
  ini_.write_real(file, "settings", "fps_speed", 30);
  ini_.key_delete(file, "settings", "missing");
  ini_.key_delete(file, "other", "missing");
  ini_.section_delete(file, "other");
  ASSERT_TRUE(ini_.close(file));

  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // A save that renames a new file into place would change the inode, and one that writes in place
  // would change the time. Both are compared so that neither kind of rewrite goes unseen.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(read_bytes(path), "[settings]\nlanguage=de\nfps_speed=30.000000\n");
}

TEST_F(IniTest, ReadsHandWrittenFilesLeniently) {
  rt::Handle file = ini_.open(fixture("lenient.ini"));
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // The empty section name stands for the lines before the first header. "window" and "Window"
  // both hold a width, 800 and 1, so merging them by case would break one of the two.
  const Case cases[] = {
      {"", "orphan", "before any section"},
      {"window", "width", "800"},
      {"window", "title", R"(say "hi" now)"},
      {"window", "plain", "unquoted value ; not a comment"},
      {"window", "empty", ""},
      {"window", "quoted_empty", ""},
      {"window", "height", "600"},
      {"Window", "width", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_TRUE(ini_.key_exists(file, c.section, c.key));
    // The default differs from every expected value, so an empty value cannot be mistaken for a
    // key that was not found.
    EXPECT_EQ(ini_.read_string(file, c.section, c.key, "<missing>"), c.value);
  }
  EXPECT_EQ(ini_.sections(file), (std::vector<std::string>{"", "window", "Window"}));
  EXPECT_EQ(ini_.keys(file, ""), (std::vector<std::string>{"orphan"}));
  std::string start = "orphan=\"before any section\"\r\n[window]\r\n";
  // text gives the form a save would write, whatever the input looked like: the nameless section
  // comes first and has no header line, values are quoted and lines end in CRLF.
  EXPECT_EQ(ini_.text(file).substr(0, start.size()), start);
  ini_.close(file);
}

TEST_F(IniTest, NamesSurviveASaveAndAReload) {
  const std::string mark = "\xEF\xBB\xBF";
  // The mark is the UTF-8 byte order mark. It stands at the start of the file once and twice,
  // before a key further down and inside a header. The test does not say whether a mark belongs to
  // the name. It asks that the names read before a save equal those read after it.
  const std::string texts[] = {
      mark + "k=\"1\"\r\n",
      mark + mark + "k=\"1\"\r\n",
      mark + "k=\"1\"\r\n[s]\r\n" + mark + "j=\"2\"\r\n",
      "[" + mark + "s]\r\nk=\"1\"\r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string path = folder_ / "names.ini";
    write_bytes(path, text);
    rt::Handle before = ini_.open(path);
    const std::vector<std::string> sections = ini_.sections(before);
    std::vector<std::vector<std::string>> keys;
    for (const std::string& section : sections) keys.push_back(ini_.keys(before, section));
    // Without an edit the close would leave the file alone, and the reload would just parse the
    // same input again instead of what the store writes.
    ini_.write_string(before, "added", "key", "forces a save");
    ASSERT_TRUE(ini_.close(before));

    rt::Handle after = ini_.open(path);
    EXPECT_EQ(ini_.keys(after, "added"), std::vector<std::string>{"key"});
    // The added section has to go before the lists are compared, since the names were collected
    // before it existed.
    ini_.section_delete(after, "added");
    EXPECT_EQ(ini_.sections(after), sections);
    for (std::size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(ini_.keys(after, sections[i]), keys[i]);
    ini_.close(after);
  }
}

TEST_F(IniTest, CorruptFileReadsWhatItCan) {
  std::string path = folder_ / "corrupt.ini";
  // The save below rewrites the file, so the test works on a copy and the fixture stays as it is.
  std::filesystem::copy_file(fixture("corrupt.ini"), path);
  rt::Handle file = ini_.open(path);
  EXPECT_EQ(ini_.read_string(file, "ok", "key", ""), "value");
  ini_.write_real(file, "ok", "added", 1);
  ASSERT_TRUE(ini_.close(file));

  // What was written is well-formed and reads back the same.
  std::string written = read_bytes(path);
  rt::Handle again = ini_.open_from_string(written);
  // Parsing the written text and writing it out again gives the same bytes, so one save brings a
  // damaged file into a stable form and later saves do not alter it further.
  EXPECT_EQ(ini_.text(again), written);
  EXPECT_EQ(ini_.read_real(again, "ok", "added", 0), 1);
  EXPECT_EQ(ini_.read_string(again, "ok", "key", ""), "value");
  ini_.close(again);
}

TEST_F(IniTest, NumbersReadByTheirLeadingNumber) {
  rt::Handle file = ini_.open_from_string(
      "[n]\r\nplain=\"12abc\"\r\nnone=\"abc\"\r\nspaced=\"  -3.5x\"\r\npoint=\".5\"\r\n"
      "empty=\"\"\r\nexponent=\"1e3\"\r\nplus=\"+7\"\r\n");
  struct Case {
    const char* key;
    double value;
  };
  // The default is 42 for each key, which tells two cases apart: a key without a leading number
  // gives 0, a key that is absent gives 42. Reading stops at the first character that does not
  // fit, so "  -3.5x" gives -3.5 after its spaces, and "1e3" gives 1 because exponents are not
  // read.
  const Case cases[] = {{"plain", 12},  {"none", 0},     {"spaced", -3.5}, {"point", 0.5},
                        {"empty", 0},   {"exponent", 1}, {"plus", 7},      {"missing", 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini_.read_real(file, "n", c.key, 42), c.value);
  }
  ini_.close(file);
}

TEST_F(IniTest, NamesCompareWithTheirCase) {
  rt::Handle file = ini_.open_from_string("[Settings]\r\nKey=\"upper\"\r\n");
  // Differs from the existing names in case alone, so it must add a second section and leave the
  // first value as it was.
  ini_.write_string(file, "settings", "key", "lower");
  EXPECT_EQ(ini_.read_string(file, "Settings", "Key", ""), "upper");
  EXPECT_EQ(ini_.read_string(file, "settings", "key", ""), "lower");
  EXPECT_FALSE(ini_.key_exists(file, "Settings", "key"));
  EXPECT_FALSE(ini_.section_exists(file, "SETTINGS"));
  ini_.close(file);
}

TEST_F(IniTest, EditsKeepFileOrder) {
  rt::Handle file = ini_.open_from_string("[a]\r\nx=\"1\"\r\ny=\"2\"\r\n[b]\r\nz=\"3\"\r\n");
  ini_.write_string(file, "a", "x", "changed");  // keeps its place
  ini_.write_string(file, "a", "w", "new");      // goes last in its section
  ini_.write_string(file, "c", "v", "4");        // a new section goes last
  // Section a held x and y and then gained w, so removing y leaves x, w. With b gone and c added,
  // the sections are a, c.
  ini_.key_delete(file, "a", "y");
  ini_.section_delete(file, "b");
  EXPECT_EQ(ini_.keys(file, "a"), (std::vector<std::string>{"x", "w"}));
  EXPECT_EQ(ini_.sections(file), (std::vector<std::string>{"a", "c"}));
  ini_.key_delete(file, "c", "v");
  EXPECT_TRUE(ini_.section_exists(file, "c"));  // emptied, not deleted
  std::string text;
  // The handle is gone after the close, so the final text is handed out by the same call through
  // its third argument. The emptied section c still has its header line in it.
  ini_.close(file, nullptr, &text);
  EXPECT_EQ(text, "[a]\r\nx=\"changed\"\r\nw=\"new\"\r\n[c]\r\n");
}

TEST_F(IniTest, SeveralFilesOpenAtOnce) {
  rt::Handle settings = ini_.open(folder_ / "settings.ini");
  rt::Handle strings = ini_.open(folder_ / "newStrings.ini");
  // Handles grow with each open. The checks further down rely on this order to show that a number
  // is not used again.
  EXPECT_GT(strings, settings);
  ini_.write_string(settings, "settings", "language", "de");
  ini_.write_string(strings, "CommandsAlerts", "objectInvalid", "Invalid object");
  ASSERT_TRUE(ini_.close(strings));
  // Closing one file must not disturb the other, whose changes are still unsaved at this point.
  EXPECT_TRUE(ini_.exists(settings));
  ASSERT_TRUE(ini_.close(settings));
  EXPECT_EQ(ini_.count(), 0u);
  EXPECT_EQ(read_bytes(folder_ / "settings.ini"), "[settings]\r\nlanguage=\"de\"\r\n");
  EXPECT_EQ(read_bytes(folder_ / "newStrings.ini"), "[CommandsAlerts]\r\nobjectInvalid=\"Invalid object\"\r\n");

  // Handles are never handed out twice; a freed or unknown one is an error.
  rt::Handle next = ini_.open_from_string("");
  // Both earlier files are closed by now, yet the new handle is higher than either. A stale handle
  // therefore hits an error and not somebody else's file.
  EXPECT_GT(next, strings);
  EXPECT_THROW(ini_.read_string(settings, "a", "b", ""), rt::RuntimeError);
  EXPECT_THROW(ini_.close(settings), rt::RuntimeError);
  EXPECT_THROW(ini_.write_real(9999, "a", "b", 1), rt::RuntimeError);
  ini_.close(next);
}

TEST_F(IniTest, OneFileAtATime) {
  // With no current file these calls throw, even the read that was given a default.
  EXPECT_THROW(ini_.ini_read_string("settings", "language", "en"), rt::RuntimeError);
  EXPECT_THROW(ini_.ini_close(), rt::RuntimeError);

  ASSERT_TRUE(ini_.ini_open(folder_ / "first.ini"));
  ini_.ini_write_real("s", "n", 3);
  // Opening the next file closes and saves the first.
  ASSERT_TRUE(ini_.ini_open(folder_ / "second.ini"));
  EXPECT_EQ(read_bytes(folder_ / "first.ini"), "[s]\r\nn=\"3.000000\"\r\n");
  // The key went to first.ini with the save. The second file starts empty and must not show what
  // the one before it held.
  EXPECT_FALSE(ini_.ini_key_exists("s", "n"));
  ini_.ini_write_string("t", "k", "v");
  // ini_close returns the text of the file it closed, which is the same form that goes to disk.
  EXPECT_EQ(ini_.ini_close(), "[t]\r\nk=\"v\"\r\n");
  EXPECT_FALSE(ini_.ini_is_open());
  EXPECT_EQ(ini_.count(), 0u);

  // A text held in memory: closing gives its text and writes no file.
  ini_.ini_open_from_string("[a]\nb=c\n");
  EXPECT_TRUE(ini_.ini_section_exists("a"));
  ini_.ini_key_delete("a", "b");
  ini_.ini_write_string("a", "d", "e");
  EXPECT_EQ(ini_.ini_close(), "[a]\r\nd=\"e\"\r\n");
  // The two entries are first.ini and second.ini. A temporary file left by a save, or a file made
  // for the text in memory, would raise the count.
  EXPECT_EQ(folder_.entry_count(), 2u);
}

TEST_F(IniTest, RelativePathsCountFromTheProgramFolder) {
  runtime_.files().set_program_directory(folder_.path());
  std::filesystem::create_directory(folder_ / "sub");
  // The backslash has to act as a folder separator here. Taken as part of the name, it would put
  // the file beside sub and not in it.
  ini_.ini_open("sub\\settings.ini");
  ini_.ini_write_string("settings", "language", "fr");
  std::string error;
  ini_.ini_close(&error);
  // ini_close returns the text and not success, so a failed save shows only in the error text.
  // Empty means that it went through.
  EXPECT_EQ(error, "");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "sub/settings.ini"));
}

TEST_F(IniTest, UnreadableFileIsNeverOverwritten) {
  // A folder where the file should be opens but cannot be read.
  std::string path = folder_ / "settings.ini";
  std::filesystem::create_directory(path);
  write_bytes(path + "/inside", "x");
  rt::Handle file = ini_.open(path);
  // The open itself still gives a handle, and reads fall back to their defaults. The refusal comes
  // at the close, so a caller who ignores its result does not learn that the edit was lost.
  EXPECT_EQ(ini_.read_string(file, "settings", "language", "en"), "en");
  ini_.write_string(file, "settings", "language", "de");
  std::string error;
  EXPECT_FALSE(ini_.close(file, &error));
  EXPECT_NE(error.find("settings.ini"), std::string::npos) << error;
  EXPECT_EQ(read_bytes(path + "/inside"), "x");
}

TEST_F(IniTest, FailedSaveReportsAndLeavesNothingBehind) {
  // A plain file stands where the path needs a folder, so nothing can be created below it and the
  // save must fail.
  write_bytes(folder_ / "plain", "not a folder");
  rt::Handle file = ini_.open(folder_ / "plain/settings.ini");
  ini_.write_real(file, "settings", "already_running", 1);
  std::string error;
  EXPECT_FALSE(ini_.close(file, &error));
  EXPECT_NE(error.find("plain/settings.ini"), std::string::npos) << error;
  EXPECT_EQ(read_bytes(folder_ / "plain"), "not a folder");
  // The one entry is the plain file itself: the failed save left no temporary file beside it.
  EXPECT_EQ(folder_.entry_count(), 1u);
}

// The commands' way: one value changed per open and close of the same file.
TEST_F(IniTest, AKeptFileReachesTheDiskWhenAnythingLooksAtIt) {
  const std::string path = folder_ / "kept.ini";
  const std::string one = "[s]\r\nk=\"1.000000\"\r\n";
  // The value is the same on each round of the loop below, so every save after the first also
  // depends on the store noticing that the file was removed.
  const auto change = [&](double value) {
    const rt::Handle file = ini_.open_kept(path);
    ini_.write_real(file, "s", "k", value);
    ini_.close(file);
  };
  // Each entry is one way to look at the disk that must bring the waiting change there first. Even
  // a look at a different file does so, as the "open" entry shows with other.ini.
  const struct {
    const char* look;
    std::function<void()> looking;
  } looks[] = {
      {"flush", [&] { ini_.flush(); }},
      {"read_file", [&] { (void)runtime_.files().read_file(path); }},
      {"file_exists", [&] { (void)runtime_.files().file_exists(path); }},
      {"file_copy", [&] { (void)runtime_.files().file_copy(path, folder_ / "copy.ini"); }},
      {"open", [&] { ini_.close(ini_.open(folder_ / "other.ini")); }},
      {"frame", [&] { runtime_.instances().run_frame(); }},
  };
  for (const auto& look : looks) {
    std::filesystem::remove(path);
    change(1);
    // The close has returned, yet nothing is on disk. Without this check the test would also pass
    // if each close saved at once.
    EXPECT_FALSE(std::filesystem::exists(path)) << look.look;
    look.looking();
    EXPECT_EQ(read_bytes(path), one) << look.look;
  }
  EXPECT_EQ(read_bytes(folder_ / "copy.ini"), one);
  // A kept file that nobody has open does not count as open.
  EXPECT_EQ(ini_.count(), 0u);
}

// Frames with nothing to save leave the disk alone; a change made in any
// phase of a later frame is on the disk when that frame ends.
TEST_F(IniTest, AKeptChangeMadeDuringAFrameIsSavedAtItsEnd) {
  const std::string path = folder_ / "kept.ini";
  int value = 0;
  const auto change = [&] {
    const rt::Handle file = ini_.open_kept(path);
    // Counting up makes each round a real change: the three points save 1.000000, 2.000000 and
    // 3.000000.
    ini_.write_real(file, "s", "k", ++value);
    ini_.close(file);
  };
  const rt::FramePoint points[] = {rt::FramePoint::SocketPoll, rt::FramePoint::BeforeDraw, rt::FramePoint::WorkDone};
  for (const rt::FramePoint point : points) {
    // The idle frames come first so that the change meets a store that has settled, not one that
    // is still busy with the save before.
    for (int idle = 0; idle < 3; ++idle) runtime_.instances().run_frame();
    bool once = true;
    // The hook is removed before the next round, since it refers to variables of this one. The
    // flag limits it to one change even if its point comes up again.
    const auto hook = runtime_.instances().add_hook(point, [&] {
      if (once) change();
      once = false;
    });
    runtime_.instances().run_frame();
    runtime_.instances().remove_hook(hook);
    EXPECT_EQ(read_bytes(path), "[s]\r\nk=\"" + std::to_string(value) + ".000000\"\r\n")
        << "frame point " << static_cast<int>(point);
  }
  EXPECT_EQ(ini_.count(), 0u);
}

TEST_F(IniTest, AKeptFileChangedOnDiskIsReadAfresh) {
  const std::string path = folder_ / "kept.ini";
  rt::Handle file = ini_.open_kept(path);
  ini_.write_string(file, "s", "a", "1");
  ini_.close(file);
  ini_.flush();
  write_bytes(path, "[s]\r\nb=\"2\"\r\n");
  // The file was saved and then replaced from outside, so the text in memory is out of date.
  // Opening has to notice this: key a is gone and b is there, and c is then added to b.
  file = ini_.open_kept(path);
  EXPECT_FALSE(ini_.key_exists(file, "s", "a"));
  EXPECT_EQ(ini_.read_string(file, "s", "b", ""), "2");
  ini_.write_string(file, "s", "c", "3");
  ini_.close(file);
  // Another kept file takes its place and saves it.
  ini_.close(ini_.open_kept(folder_ / "next.ini"));
  EXPECT_EQ(read_bytes(path), "[s]\r\nb=\"2\"\r\nc=\"3\"\r\n");
}

// Someone removes the saved file (a script that waits for it): the same
// value written again must bring it back, not be taken for a change
// already on disk.
TEST_F(IniTest, AKeptFileRemovedAfterItsSaveIsWrittenAgainByTheSameValue) {
  const std::string path = folder_ / "runs.ini";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const rt::Handle file = ini_.open_kept(path);
    ini_.write_string(file, "runs", "ran", "1");
    ini_.close(file);
    // The close alone just keeps the change, so the flush is needed before the bytes can be
    // compared. The removal at the end of the round sets up the second one.
    ASSERT_TRUE(ini_.flush());
    EXPECT_EQ(read_bytes(path), "[runs]\r\nran=\"1\"\r\n");
    std::filesystem::remove(path);
  }
}

// A write that bypasses the runtime's files (another program, a raw save)
// comes after the kept changes and so replaces them; later changes build
// on it.
TEST_F(IniTest, AKeptFileWrittenBySomeoneElseGivesWay) {
  const std::string path = folder_ / "kept.ini";
  rt::Handle file = ini_.open_kept(path);
  ini_.write_string(file, "s", "a", "1");
  ini_.close(file);
  write_bytes(path, "[s]\r\nb=\"2\"\r\n");
  // The change a=1 was still waiting when the other write came. Saving it now would wipe out b, so
  // the flush drops it.
  ini_.flush();
  EXPECT_EQ(read_bytes(path), "[s]\r\nb=\"2\"\r\n");

  file = ini_.open_kept(path);
  ini_.write_string(file, "s", "a", "1");
  ini_.close(file);
  // The same again with the file removed and made anew, and noticed by open_kept instead of flush.
  // The waiting a=1 is dropped, and c goes into the new section t.
  std::filesystem::remove(path);
  write_bytes(path, "[t]\r\n");
  file = ini_.open_kept(path);
  ini_.write_string(file, "t", "c", "3");
  ini_.close(file);
  ini_.flush();
  EXPECT_EQ(read_bytes(path), "[t]\r\nc=\"3\"\r\n");
}

TEST_F(IniTest, AFileThatCannotBeSavedIsNotKept) {
  const std::string path = folder_ / "none/kept.ini";
  rt::Handle file = ini_.open_kept(path);
  ini_.write_string(file, "s", "a", "1");
  // The folder "none" does not exist, so the close of a kept use reports the failure at once
  // instead of putting the save off. The next open starts empty: the change was not carried over.
  EXPECT_FALSE(ini_.close(file));
  file = ini_.open_kept(path);
  EXPECT_FALSE(ini_.key_exists(file, "s", "a"));
  ini_.close(file);
}

// Whoever takes a file with open_kept does not look at its close: a save
// that fails there is reported, once until a save of it goes through. A
// file opened plainly leaves it to its closer.
TEST_F(IniTest, AFailedSaveAtTheCloseOfAKeptUseIsReportedOnce) {
  std::vector<std::string> told;
  ini_.set_save_failure_report([&told](const std::string& error) { told.push_back(error); });
  const std::string path = folder_ / "none/tally.ini";
  const auto use = [&](const std::string& value) {
    // Returns the result of the close, so a test can compare what the closer is told with what the
    // report is told.
    const rt::Handle file = ini_.open_kept(path);
    ini_.write_string(file, "s", "a", value);
    return ini_.close(file);
  };
  EXPECT_FALSE(use("1"));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("tally.ini"), std::string::npos) << told[0];
  // Fails like the first use, but stays silent because no save of this file has gone through in
  // between.
  EXPECT_FALSE(use("2"));
  EXPECT_EQ(told.size(), 1u);

  std::filesystem::create_directory(folder_ / "none");
  EXPECT_TRUE(use("3"));
  EXPECT_TRUE(ini_.flush());
  EXPECT_EQ(read_bytes(path), "[s]\r\na=\"3\"\r\n");
  std::filesystem::remove_all(folder_ / "none");
  // The save of "3" ended the silence, so this failure is told again and the count goes from 1 to
  // 2.
  EXPECT_FALSE(use("4"));
  EXPECT_EQ(told.size(), 2u) << "a new failure after a save that went through";

  const rt::Handle plain = ini_.open(folder_ / "gone/plain.ini");
  ini_.write_string(plain, "s", "a", "1");
  // The closer of a plain file gets false and can act on it, so the report is not called and the
  // count stays at 2.
  EXPECT_FALSE(ini_.close(plain));
  EXPECT_EQ(told.size(), 2u);
}

// A full disk under the commands' kept file: nothing is lost, the failure
// is told once, and the save is tried again after a change or a second,
// not at every frame.
class KeptIniOnAFullDisk : public IniTest {
 protected:
  KeptIniOnAFullDisk() {
    auto clock = std::make_unique<rt::ManualClock>();
    // The runtime takes ownership of the clock. The raw pointer is kept to move time by hand, so
    // the retry after a second depends on the test and not on how fast it runs.
    clock_ = clock.get();
    runtime_.instances().set_clock(std::move(clock));
    ini_.set_save_failure_report([this](const std::string& error) { told_.push_back(error); });
  }
  // Ignores the result of the close, as the users of kept files do. A failure has to show up in
  // told_ or in a flush.
  void change(const std::string& path, const char* key, const std::string& value) {
    const rt::Handle file = ini_.open_kept(path);
    ini_.write_string(file, "s", key, value);
    ini_.close(file);
  }

  static constexpr rlim_t kRoom = 1024;
  // At 2048 characters the value alone exceeds the 1024 bytes of kRoom, so any file that contains
  // it fails while the limit holds.
  const std::string big_ = std::string(2 * kRoom, 'x');  // more than the disk takes
  const std::string path_ = folder_ / "scores.ini";
  rt::ManualClock* clock_ = nullptr;
  std::vector<std::string> told_;
};

TEST_F(KeptIniOnAFullDisk, ChangesAreKeptAndSavedOnceThereIsRoom) {
  {
    // The limit holds as long as this object lives, so the braces decide when there is room again.
    const FileSizeLimit full(kRoom);
    change(path_, "a", big_);
    std::string error;
    EXPECT_FALSE(ini_.flush(&error));
    EXPECT_NE(error.find("scores.ini"), std::string::npos) << error;
    for (int frame = 0; frame < 5; ++frame) runtime_.instances().run_frame();
  }
  ASSERT_EQ(told_.size(), 1u) << "told once, not at every frame";
  EXPECT_NE(told_[0].find("scores.ini"), std::string::npos) << told_[0];
  EXPECT_FALSE(std::filesystem::exists(path_));

  // Nothing changed and no second has passed: not tried yet.
  EXPECT_FALSE(ini_.flush());
  EXPECT_FALSE(std::filesystem::exists(path_));
  // A change is tried at once, and carries the earlier one with it.
  change(path_, "b", "2");
  EXPECT_TRUE(ini_.flush());
  EXPECT_EQ(read_bytes(path_), "[s]\r\na=\"" + big_ + "\"\r\nb=\"2\"\r\n");

  // A later failure is told anew; without a change it is tried a second on.
  {
    const FileSizeLimit full(kRoom);
    change(path_, "c", big_);
    runtime_.instances().run_frame();
    // The first frame tries the save and tells of the failure. The second must stay silent, which
    // leaves the count at 2.
    runtime_.instances().run_frame();
  }
  EXPECT_EQ(told_.size(), 2u);
  runtime_.instances().run_frame();
  // The limit is gone but no second has passed, so the frame above did not try. The file still
  // holds the earlier a and b whole: the failed save did not damage it.
  EXPECT_EQ(read_bytes(path_).find("c=\""), std::string::npos);
  clock_->advance_ms(1000);
  runtime_.instances().run_frame();
  EXPECT_EQ(read_bytes(path_), "[s]\r\na=\"" + big_ + "\"\r\nb=\"2\"\r\nc=\"" + big_ + "\"\r\n");
  EXPECT_EQ(told_.size(), 2u);
  EXPECT_EQ(ini_.count(), 0u);
}

TEST_F(KeptIniOnAFullDisk, OtherFilesAreSavedAtTheirCloseMeanwhile) {
  {
    const FileSizeLimit full(kRoom);
    change(path_, "a", big_);
    EXPECT_FALSE(ini_.flush());
    // scores.ini still waits for room and must not be pushed out by another file. This one is
    // therefore saved at its own close, and the next line finds it on disk without a flush.
    change(folder_ / "small.ini", "k", "1");  // fits
    EXPECT_EQ(read_bytes(folder_ / "small.ini"), "[s]\r\nk=\"1\"\r\n");
    // Adds to the text that is still waiting. Both a and b have to be in the file once the save
    // goes through.
    change(path_, "b", "2");
  }
  clock_->advance_ms(1000);
  runtime_.instances().run_frame();
  EXPECT_EQ(read_bytes(path_), "[s]\r\na=\"" + big_ + "\"\r\nb=\"2\"\r\n");
  EXPECT_EQ(told_.size(), 1u);
}

TEST(IniStoreLifetime, PendingChangesAreSavedWhenTheRuntimeEnds) {
  // Declared outside the braces so that the folder outlives the runtime, whose end does the save
  // that is checked below.
  TempFolder folder;
  {
    rt::Runtime runtime;
    runtime.ini().ini_open(folder / "settings.ini");
    runtime.ini().ini_write_real("settings", "already_running", 0);
  }
  EXPECT_EQ(read_bytes(folder / "settings.ini"), "[settings]\r\nalready_running=\"0.000000\"\r\n");
}

TEST(IniStoreLifetime, AKeptFileIsSavedWhenTheRuntimeEnds) {
  TempFolder folder;
  {
    rt::Runtime runtime;
    const rt::Handle file = runtime.ini().open_kept(folder / "kept.ini");
    runtime.ini().write_real(file, "s", "k", 2);
    // Closed but not flushed, so the change is still waiting when the runtime ends and its
    // destructor has to save it.
    runtime.ini().close(file);
  }
  EXPECT_EQ(read_bytes(folder / "kept.ini"), "[s]\r\nk=\"2.000000\"\r\n");
}

}  // namespace
