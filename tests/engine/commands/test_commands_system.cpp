// Simulated keys and mouse, the clipboard, and starting programs, command
// lines and addresses, seen through whole runs: what the desktop was asked
// to do, and that nothing stays held down once a run is over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/run_services.h"
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "engine/runs/button_runs.h"
#include "platform/desktop.h"
#include "platform/input_synthesis.h"
#include "platform/key_state.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "support/recording_services.h"
#include "support/xvfb_server.h"

namespace system_commands_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using rt::Value;
using Pieces = std::vector<engine::BoxPiece>;

// The fixture runs commands inside a real runtime whose clock moves only by hand, with services
// that record requests instead of acting on the desktop. A test calls start(), steps time with
// frame_after(), then reads world_ and alerts_. Holds and delays are measured on that clock, so
// nothing here waits in real time unless a test sleeps.
class SystemCommands : public ::testing::Test {
 protected:
  SystemCommands() {
    // These fields are set before any run starts. The folder keeps its trailing slash because the
    // tests expect relative program paths to be joined to it, as in "obs.sh" giving
    // "/home/streamer/druvo/obs.sh".
    core_.kv_lan_default = core::src_lan_default();
    core_.real_directory_cap = "/home/streamer/druvo/";
    // The runtime takes ownership of the clock, so the raw pointer is taken before the move. It is
    // valid only while the runtime keeps this clock.
    auto manual = std::make_unique<rt::ManualClock>();
    clock_ = manual.get();
    runtime_.instances().set_clock(std::move(manual));
  }
  ~SystemCommands() override {
    // runs_ is null when a test started nothing or has already closed the runs, hence the check.
    // Ending them here happens while the services they use still exist.
    if (runs_) runs_->end_all_runs();
  }

  // Starts a run of button "b" with these commands (the inside of each JSON
  // record; "pos" is added, and "ms" 0 where it has none).
  rt::InstanceId start(const std::vector<std::string>& records, engine::RunServices services) {
    // Builds the JSON array by hand. The single record "cmd": 12, "ms": 1000 becomes {"pos": 0,
    // "cmd": 12, "ms": 1000}; a record without "ms" gets "ms": 0 in front of its own fields.
    std::string list = "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
      // This is a plain text search, so a record whose box text contained "ms" in quotes would
      // also count as timed and get no default.
      const bool timed = records[i].find("\"ms\"") != std::string::npos;
      list += (i ? ", " : "") + std::string("{\"pos\": ") + std::to_string(i) + (timed ? ", " : ", \"ms\": 0, ") +
              records[i] + "}";
    }
    // The array is still open at this point; its closing bracket comes with the brace that closes
    // the button. A test that starts twice registers "b" again with the new commands.
    world_.add_button("b", R"({"command_list": )" + list + "]}");
    // The runs object is made once and kept, so the services passed to a later start() have no
    // effect unless runs_ was reset in between.
    if (!runs_) runs_ = std::make_unique<engine::ButtonRuns>(services);
    return runs_->scr_trigger_button("b", rt::kNoHandle, Value(-1), false, rt::Side::Streamer);
  }
  rt::InstanceId start(const std::vector<std::string>& records) { return start(records, world_.services()); }

  // One frame after `ms` more on the clock.
  void frame_after(std::int64_t ms) {
    // The clock moves before the frame runs, so the frame already sees the new time. The opposite
    // order would make every hold and delay appear one step late.
    clock_->advance_ms(ms);
    runtime_.instances().run_frame();
  }
  std::int64_t now() { return runtime_.instances().current_time(); }
  bool running(rt::InstanceId run) { return runtime_.instances().exists(run); }
  // Looks the button's variable map up again on each call instead of caching the handle; var()
  // reads its keys from there.
  rt::Handle variables() { return runtime_.maps().find(world_.decks.persistent_local, "b").handle(); }
  Value var(std::string_view key) { return runtime_.maps().find(variables(), key); }
  void set_global(std::string_view key, Value value) {
    runtime_.maps().set(world_.runs.global_variable, key, std::move(value));
  }

  // Declaration order matters. world_ is built from runtime_, alerts_ and core_, so these come
  // first, and runs_ comes last so that it is destroyed before everything it works with.
  rt::Runtime runtime_;
  core::CoreState core_;
  // Not owned: the runtime's instances hold the clock.
  rt::ManualClock* clock_ = nullptr;
  test_support::RecordingAlerts alerts_;
  test_support::RunWorld world_{runtime_, alerts_, core_};
  std::unique_ptr<engine::ButtonRuns> runs_;
};

// ---- Keys and mouse ----

TEST_F(SystemCommands, KeyboardSimulatePressHoldsTheKeysUntilTheEndTimeAndTheRunWaitsForIt) {
  // The expected lists are ordered. Modifiers go down before the main key, and the main key comes
  // up first, followed by the modifiers in the order they were pressed: 17, 16, 65 down gives 65,
  // 17, 16 up.
  struct Case {
    const char* record;
    std::vector<int> pressed;
    std::vector<int> released;
  };
  // v1, v2 and v3 add keys 17, 18 and 16. A v0 of 0 presses no main key, leaving just the
  // modifiers. The last row takes its duration from a global variable, which shows that the box is
  // evaluated and not merely parsed as a number.
  const Case cases[] = {
      {R"("cmd": 3, "v0": 65, "v1": true, "v2": false, "v3": true, "b0": "200")", {17, 16, 65}, {65, 17, 16}},
      {R"("cmd": 3, "v0": 0, "v1": true, "v2": false, "v3": false, "b0": "200")", {17}, {17}},
      {R"("cmd": 3, "v0": 112, "v1": false, "v2": true, "v3": false, "b0": "global.hold")", {18, 112}, {112, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // The recording is shared by all rows, so it is emptied first; otherwise keys from the
    // previous row would appear in the comparison.
    world_.input = {};
    runtime_.maps().set(world_.runs.global_variable, "hold", 200);
    const rt::InstanceId run = start({c.record});
    frame_after(1);
    // The hold is counted from the frame that pressed the keys, not from the call to start(),
    // which came 1 ms earlier.
    const std::int64_t pressed_at = now();
    EXPECT_EQ(world_.input.pressed_keys, c.pressed);
    // Steps of 16 ms check the hold at 0, 16 and so on up to 192 ms after the press. The next
    // frame lands at 208, past the 200 ms, so the loop ends and the release must have happened in
    // that frame.
    while (now() < pressed_at + 200) {
      EXPECT_THAT(world_.input.released_keys, IsEmpty()) << now() - pressed_at << " ms";
      EXPECT_TRUE(running(run));
      frame_after(16);
    }
    EXPECT_EQ(world_.input.released_keys, c.released);
    // The hold was the run's last work, so the run is gone once the keys are up.
    EXPECT_FALSE(running(run));
  }
}

TEST_F(SystemCommands, MouseCommandsMoveThePointerAndHoldTheButtonUntilPastItsTime) {
  set_global("x", 640);
  // The first record needs its own raw string delimiter because its text contains a closing
  // parenthesis followed by a quote, which would end a plain raw string early.
  const rt::InstanceId run = start({R"x("cmd": 154, "b0": "global.x", "b1": "(100+20)")x",
                                    R"("cmd": 155, "v0": 2, "b0": "50")"});
  frame_after(1);
  // Both coordinates are evaluated: global.x gives 640 and (100+20) gives 120. The two commands
  // have no delay, so the move and the button press fall in the same frame.
  EXPECT_THAT(world_.input.moves, ElementsAre(std::pair{640.0, 120.0}));
  EXPECT_THAT(world_.input.pressed_buttons, ElementsAre(2));
  const std::int64_t end = now() + 50;
  // Lands exactly on the end time, 50 ms after the press. The button must still be down there,
  // since the hold ends only once the clock is past its end; one more millisecond releases it.
  frame_after(end - now());
  ASSERT_EQ(now(), end);
  EXPECT_THAT(world_.input.released_buttons, IsEmpty());
  EXPECT_TRUE(running(run));
  frame_after(1);
  EXPECT_THAT(world_.input.released_buttons, ElementsAre(2));
  EXPECT_FALSE(running(run));
}

// However a run ends before its holds are over, what it holds is let go.
TEST_F(SystemCommands, HeldKeysAndButtonsAreLetGoHoweverTheRunEnds) {
  // Four ways out that do not wait for the hold: an exit command inside the run, ending all runs,
  // destroying the run's instance directly, and destroying the object that owns the runs. Each
  // must release the same keys and button.
  enum class End { Exit, Reset, RunDestroyed, RunsClosed };
  for (End end : {End::Exit, End::Reset, End::RunDestroyed, End::RunsClosed}) {
    SCOPED_TRACE(static_cast<int>(end));
    world_.input = {};
    // A minute is far beyond any step taken before the checks, so a release seen there can only
    // come from the run ending.
    std::vector<std::string> records = {R"("cmd": 3, "v0": 65, "v1": true, "v2": true, "v3": false, "b0": "60000")",
                                        R"("cmd": 155, "v0": 1, "b0": "60000")"};
    // Exit a second later: the holds are still on.
    if (end == End::Exit) records.push_back(R"("cmd": 12, "ms": 1000)");
    const rt::InstanceId run = start(records);
    frame_after(1);
    // A fatal check, because releases mean nothing if the keys never went down.
    ASSERT_THAT(world_.input.pressed_keys, ElementsAre(17, 18, 65));
    switch (end) {
      // The exit command is due at 1000 ms and the clock already stands 1 ms after the start, so
      // this frame reaches it.
      case End::Exit: frame_after(1000); break;
      case End::Reset: runs_->end_all_runs(); break;
      case End::RunDestroyed: runtime_.instances().destroy(run); break;
      // Leaves runs_ null; the next start() would create a new object.
      case End::RunsClosed: runs_.reset(); break;
    }
    EXPECT_FALSE(running(run));
    EXPECT_THAT(world_.input.released_keys, ElementsAre(65, 17, 18));
    EXPECT_THAT(world_.input.released_buttons, ElementsAre(1));
    // Nothing is let go twice.
    frame_after(60000);
    // The clock is now past the original end of the holds. A leftover timer would release the keys
    // again and raise the count above the three already recorded.
    EXPECT_EQ(world_.input.released_keys.size(), 3u);
  }
}

TEST_F(SystemCommands, KeysAreLetGoInTheEndStepOfTheFrameThatReachesTheirTime) {
  // A later command of the same run, after the hold's end, sees it over.
  const rt::InstanceId run = start({R"("cmd": 3, "v0": 66, "v1": false, "v2": false, "v3": false, "b0": "100")",
                                    R"("cmd": 15, "ms": 500, "b0": "after", "b1": "=", "b2": "1")"});
  frame_after(1);
  frame_after(120);
  EXPECT_THAT(world_.input.released_keys, ElementsAre(66));
  EXPECT_TRUE(running(run));
  // The clock now stands at 521 ms after the start (1 + 120 + 400), past the 500 ms of the second
  // command, which sets its variable and lets the run finish.
  frame_after(400);
  EXPECT_EQ(var("after"), Value(1));
  EXPECT_FALSE(running(run));
}

// ---- Clipboard ----

TEST_F(SystemCommands, SetClipboardAndLoadClipboardRoundTripThroughAVariableNamedByInserts) {
  set_global("who", "Ann");
  set_global("slot", "copy");
  // Both commands are due in the same frame and run in list order, so the second reads what the
  // first just wrote. The insert in the target box is resolved before it is used as a name: "my_"
  // plus "copy" gives my_copy.
  start({R"("cmd": 106, "b0": "Hi /$global.who$/!")", R"("cmd": 107, "b0": "my_/$global.slot$/")"});
  frame_after(1);
  EXPECT_EQ(runtime_.clipboard().text(), "Hi Ann!");
  EXPECT_EQ(var("my_copy"), Value("Hi Ann!"));
  EXPECT_THAT(alerts_.texts, IsEmpty());
}

// ---- Other programs ----

TEST_F(SystemCommands, ExecuteProgramStartsThePathInItsOwnFolder) {
  using Program = test_support::RecordingRunPrograms::Program;
  set_global("tool", "obs.sh");
  start({R"("cmd": 134, "b0": "/opt/tools/run me")", R"("cmd": 134, "b0": "scripts/global.sh")",
         R"("cmd": 134, "b0": "/$global.tool$/")", R"("cmd": 134, "b0": "/bin")", R"("cmd": 134, "b0": "")"});
  frame_after(1);
  // The folder is the parent of the full path. Relative paths are first joined to the data folder,
  // "scripts/global.sh" is taken as text and not as a global variable, "/bin" has the parent "/",
  // and the empty box starts nothing, so five commands give four programs.
  EXPECT_THAT(world_.programs.programs,
              ElementsAre(Program{"/opt/tools/run me", "/opt/tools"},
                          Program{"/home/streamer/druvo/scripts/global.sh", "/home/streamer/druvo/scripts"},
                          Program{"/home/streamer/druvo/obs.sh", "/home/streamer/druvo"}, Program{"/bin", "/"}));
}

TEST_F(SystemCommands, CommandLineKeepsInsertedValuesApartFromTheUsersTextAndStartsInTheDataFolder) {
  // The value holds a shell separator. It must stay one inserted piece, so that whoever builds the
  // command line can tell it from what the user typed.
  set_global("message", "hi; touch pwned");
  start({R"("cmd": 135, "b0": "echo /$global.message$/ > chat.txt")", R"("cmd": 135, "b0": "dir > list.txt")",
         R"("cmd": 135, "b0": "")"});
  frame_after(1);
  const auto& lines = world_.programs.command_lines;
  // The third command has an empty box and starts nothing. The check is fatal because both entries
  // are indexed below.
  ASSERT_EQ(lines.size(), 2u);
  // Turns the pieces into plain pairs of text and inserted flag, which the matchers can compare
  // and print.
  const auto pieces = [](const Pieces& in) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& piece : in) out.emplace_back(piece.text, piece.inserted);
    return out;
  };
  EXPECT_THAT(pieces(lines[0].pieces),
              ElementsAre(std::pair<std::string, bool>{"echo ", false}, std::pair<std::string, bool>{"hi; touch pwned", true},
                          std::pair<std::string, bool>{" > chat.txt", false}));
  EXPECT_THAT(pieces(lines[1].pieces), ElementsAre(std::pair<std::string, bool>{"dir > list.txt", false}));
  // The folder is passed with its trailing slash, exactly as configured, unlike a program's
  // folder, which has none.
  EXPECT_EQ(lines[0].folder, "/home/streamer/druvo/");
}

TEST_F(SystemCommands, OpenUrlOpensEveryAddressButAnOptionAControlCharacterOrNothingAndSaysWhy) {
  // json and address differ where escapes are involved: the record holds a backslash and an n,
  // which JSON reading turns into a real line break, and that is the control character refused.
  struct Case {
    std::string json;     // "b0" as the record holds it
    std::string address;  // what it reads as
    std::string why;      // empty: opened
  };
  const Case cases[] = {
      {"https://twitch.tv/streamer", "https://twitch.tv/streamer", ""},
      {"HTTP://example.com/?q=a b", "HTTP://example.com/?q=a b", ""},
      {"mailto:fan@example.com", "mailto:fan@example.com", ""},
      {"steam://rungameid/730", "steam://rungameid/730", ""},
      {"discord://discord.com/channels/1/2", "discord://discord.com/channels/1/2", ""},
      {"spotify:track:4uLU6hMCjMI75M1A2tKUQC", "spotify:track:4uLU6hMCjMI75M1A2tKUQC", ""},
      {"obsstudio://", "obsstudio://", ""},
      {"file:///home/streamer/overlay.html", "file:///home/streamer/overlay.html", ""},
      {"/home/streamer/clips/intro.mp4", "/home/streamer/clips/intro.mp4", ""},
      {"--help", "--help", "the address begins with '-' and would be read as an option"},
      {"https://example.com/\\nmore", "https://example.com/\nmore", "the address holds a control character"},
      {"", "", "the address is empty"},
  };
  // All addresses go into one run, so the index of a row is also its command's position. The
  // refused rows 9, 10 and 11 therefore report #9, #10 and #11, and each refusal must leave the
  // commands after it running.
  std::vector<std::string> records;
  for (const Case& c : cases) records.push_back(R"("cmd": 136, "b0": ")" + c.json + "\"");
  start(records);
  frame_after(1);
  std::vector<std::string> opened, alerts;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if (c.why.empty())
      opened.push_back(c.address);
    else
      alerts.push_back("The address [" + c.address + "] was not opened: " + c.why + ". Button b, command Open URL (#" +
                       std::to_string(i) + ").");
  }
  // Both lists are compared in order and in full, so an address that is both opened and reported,
  // or neither, fails the test.
  EXPECT_EQ(world_.programs.urls, opened);
  EXPECT_EQ(alerts_.texts, alerts);
}

// What the streamer wrote opens whatever it names; an address whose start,
// up to its first ':' or '/', came from an inserted text (a viewer's chat
// text in a variable) opens only as a web address. Any other address names
// files of the machine: an insert may fill in a name in the folder written
// before it, never climb out of it with "..", in any form the desktop's
// opener decodes (it hands file: addresses on percent-decoded and read as
// printf would). A web address is the browser's business.
TEST_F(SystemCommands, OpenUrlOpensAnAddressWhoseStartWasInsertedOnlyAsAWebAddress) {
  const std::string not_web = "its start came from an inserted text, which may give only a web address (http or https)";
  const std::string leaves = "an inserted text would leave the folder written before it (\"..\")";
  // why points to one of the two reason texts above, or is null when the address must open. Those
  // strings live for the whole test, so the pointers stay valid.
  struct Case {
    std::string json;  // "b0" as the record holds it
    std::string w;     // the value of global.w
    std::string address;
    const std::string* why = nullptr;  // opened without one
  };
  // Where a box shows two slashes before the dollar sign, the first belongs to the address and the
  // second begins the insert. So "clips//$global.w$/" with "intro.mp4" gives "clips/intro.mp4",
  // while "clips/../$global.w$/" has no slash after the dots: "x" completes the harmless name
  // "..x", but "/x" turns the dots into a step up and is refused.
  const Case cases[] = {
      {"/$global.w$/", "https://example.com/x", "https://example.com/x"},
      {"/$global.w$/", "HTTP://Example.com", "HTTP://Example.com"},
      {"/$global.w$/", "https:example.com", "https:example.com"},
      {"/$global.w$/", "file:///home/streamer/druvo/json/twitch.json", "file:///home/streamer/druvo/json/twitch.json",
       &not_web},
      {"/$global.w$/", "/home/streamer/overlay.desktop", "/home/streamer/overlay.desktop", &not_web},
      {"/$global.w$/", "smb://192.0.2.7/share/x.desktop", "smb://192.0.2.7/share/x.desktop", &not_web},
      {"/$global.w$/", "steam://run/1", "steam://run/1", &not_web},
      {"/$global.w$/", "mailto:fan@example.com", "mailto:fan@example.com", &not_web},
      {"/$global.w$/", "overlay.desktop", "overlay.desktop", &not_web},
      {"/$global.w$/", " https://example.com", " https://example.com", &not_web},
      {"/$global.w$/", "httpsx://example.com", "httpsx://example.com", &not_web},
      {"/$global.w$/", "http/x:y", "http/x:y", &not_web},
      // The insert gives the scheme's end, or the start of a path.
      {"steam/$global.w$/", "://run/1", "steam://run/1", &not_web},
      {"https/$global.w$/", "://example.com", "https://example.com"},
      // The streamer wrote what it names; the insert only fills it in.
      {"https://example.com/clips//$global.w$/", "../../x.desktop", "https://example.com/clips/../../x.desktop"},
      {"steam://run//$global.w$/", "730", "steam://run/730"},
      {"file:///home/streamer/clips//$global.w$/", "intro.mp4", "file:///home/streamer/clips/intro.mp4"},
      {"https:/$global.w$/", "//example.com", "https://example.com"},
      {"/$global.w$/https://example.com", "", "https://example.com"},
      {"/home/streamer/clips//$global.w$/", "intro.mp4", "/home/streamer/clips/intro.mp4"},
      // In the folder written before it, and nowhere above it.
      {"file:///home/streamer/clips//$global.w$/", "wait...mp4", "file:///home/streamer/clips/wait...mp4"},
      {"file:///home/streamer/clips//$global.w$/", "..intro.mp4", "file:///home/streamer/clips/..intro.mp4"},
      {"file:///home/streamer/clips//$global.w$/", "50% off/intro.mp4", "file:///home/streamer/clips/50% off/intro.mp4"},
      {"file:///home/streamer/clips//$global.w$/", "../../.local/share/druvo/json/twitch.json",
       "file:///home/streamer/clips/../../.local/share/druvo/json/twitch.json", &leaves},
      {"file:///home/streamer/clips//$global.w$/", "%2e%2e/%2E%2e/.bashrc",
       "file:///home/streamer/clips/%2e%2e/%2E%2e/.bashrc", &leaves},
      {"file:///home/streamer/clips//$global.w$/", "\\\\x2e\\\\x2e/.bashrc",
       "file:///home/streamer/clips/\\\\x2e\\\\x2e/.bashrc", &leaves},
      {"file:///home/streamer/clips//$global.w$/", ".%s./.bashrc", "file:///home/streamer/clips/.%s./.bashrc", &leaves},
      {"file:///home/streamer/clips//$global.w$/", "..", "file:///home/streamer/clips/..", &leaves},
      {"/home/streamer/clips//$global.w$/.mp4", "../../.local/share/druvo/json/twitch.json#",
       "/home/streamer/clips/../../.local/share/druvo/json/twitch.json#.mp4", &leaves},
      {"smb://192.0.2.7/clips//$global.w$/", "../private/x.desktop", "smb://192.0.2.7/clips/../private/x.desktop",
       &leaves},
      // The streamer's own ".." is the streamer's; an insert that ends it is not.
      {"file:///home/streamer/clips/../overlays//$global.w$/", "intro.html",
       "file:///home/streamer/clips/../overlays/intro.html"},
      {"file:///home/streamer/clips/../$global.w$/", "x", "file:///home/streamer/clips/..x"},
      {"file:///home/streamer/clips/../$global.w$/", "/x", "file:///home/streamer/clips/../x", &leaves},
      {"https://example.com/clips//$global.w$/", "../../%2e%2e/x", "https://example.com/clips/../../%2e%2e/x"},
  };
  // Refusals are also written to the log, which goes to standard error; it is switched on here so
  // that the capture has something to read.
  core_.dev_log.set_enabled(true);
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    // One recording serves all rows, so addresses and alerts are emptied before each run.
    world_.programs.urls.clear();
    alerts_.texts.clear();
    set_global("w", Value(c.w));
    // Each row replaces the button with a single command, so every alert names position #0.
    start({R"("cmd": 136, "b0": ")" + c.json + "\""});
    frame_after(1);
    if (!c.why) {
      EXPECT_EQ(world_.programs.urls, std::vector<std::string>{c.address}) << c.json << " " << c.w;
      EXPECT_THAT(alerts_.texts, IsEmpty()) << c.json << " " << c.w;
    } else {
      EXPECT_THAT(world_.programs.urls, IsEmpty()) << c.json << " " << c.w;
      EXPECT_EQ(alerts_.texts, std::vector<std::string>{"The address [" + c.address + "] was not opened: " + *c.why +
                                                        ". Button b, command Open URL (#0)."})
          << c.json << " " << c.w;
    }
  }
  // Ends the capture and returns everything logged over all rows, so it is read once, after the
  // loop. The log is expected to name the button, the full address and the reason.
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Open URL of button not opened | b | smb://192.0.2.7/share/x.desktop | " + not_web),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Open URL of button not opened | b | smb://192.0.2.7/clips/../private/x.desktop | " + leaves),
            std::string::npos)
      << log;
}

// ---- The desktop's own forms, for real ----

std::string read_file(const fs::path& path) {
  // A file that cannot be opened gives an empty text and no error, which lets the polling below
  // start before the file exists.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A detached command is not waited for: wait (bounded) for the line it writes.
std::string eventually_line(const fs::path& path) {
  std::string text;
  // Polls every 10 ms, for about five seconds at most. It stops only when the text ends in a line
  // break, so a half-written line is not taken for the result; after the limit it returns whatever
  // is there and the caller's comparison fails.
  for (int i = 0; i < 500 && (text.empty() || text.back() != '\n'); ++i) {
    std::this_thread::sleep_for(10ms);
    text = read_file(path);
  }
  return text;
}

// The run services with the desktop's own programs, in a data folder of
// their own.
class RealPrograms : public SystemCommands {
 protected:
  RealPrograms() {
    // mkdtemp writes the unique name into the buffer it is given, so the pattern must be a
    // modifiable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "druvo-programs-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    core_.real_directory_cap = folder_.string() + "/";
  }
  ~RealPrograms() override {
    // The runs must go before the folder and before programs_, which belongs to this class and is
    // therefore destroyed earlier than the base class's runs_. The base destructor then finds
    // runs_ null and skips its own ending.
    runs_.reset();
    fs::remove_all(folder_);
  }
  engine::RunServices services() {
    // Takes the recording services and swaps in the real programs alone. The list is positional,
    // so it must follow the member order of RunServices.
    engine::RunServices recorded = world_.services();
    return {recorded.runtime, recorded.alerts,  recorded.core,  recorded.input, programs_,
            recorded.notices, recorded.timers, recorded.errors, recorded.decks, recorded.runs};
  }

  fs::path folder_;
  app::DesktopRunPrograms programs_{runtime_};
};

TEST_F(RealPrograms, ExecuteProgramStartsTheFileInItsFolderWithoutAShellAndLeavesNoChild) {
  fs::create_directory(folder_ / "tools");
  // The file name itself is the probe: a shell would expand $HOME and run the part after the
  // semicolon, creating pwned.sh. Started directly, it is just a name with odd characters.
  const fs::path script = folder_ / "tools" / "say $HOME; touch pwned.sh";
  // The script writes its argument count and working folder, which shows both that no part of the
  // name was split off as an argument and that it started in its own folder.
  std::ofstream(script) << "#!/bin/sh\necho \"$#\" \"$(pwd)\" > out.txt\n";
  fs::permissions(script, fs::perms::owner_all);
  start({R"("cmd": 134, "b0": "tools/say $HOME; touch pwned.sh")"}, services());
  frame_after(1);
  // canonical() resolves symbolic links, since the temporary folder may be reached through one.
  EXPECT_EQ(eventually_line(folder_ / "tools" / "out.txt"), "0 " + fs::canonical(folder_ / "tools").string() + "\n");
  EXPECT_FALSE(fs::exists(folder_ / "tools" / "pwned.sh"));
  int status;
  // waitpid returns -1 only when this process has no children at all. A child still running would
  // give 0, and one that ended without being collected would give its process id.
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child of ours is left";
}

TEST_F(RealPrograms, ARealCommandLineRunsTheUsersRedirectionButNeverAnInsertedCommand) {
  const fs::path& folder = folder_;
  set_global("message", "hi; touch pwned");
  // The value mixes both kinds of quotes with two forms of command substitution, and the box below
  // places it once inside double quotes and once inside single quotes. It must come out literally
  // in both.
  set_global("quoted", "it's \"$(touch pwned2)\" `touch pwned3`");
  start({R"("cmd": 135, "b0": "echo /$global.message$/ > chat.txt")",
         R"("cmd": 135, "b0": "echo \"[/$global.quoted$/]\" '</$global.quoted$/>' > quoted.txt")",
         R"("cmd": 135, "b0": "pwd > where.txt")", R"("cmd": 135, "b0": "dir > list.txt")"},
        services());
  frame_after(1);
  EXPECT_EQ(eventually_line(folder / "chat.txt"), "hi; touch pwned\n");
  EXPECT_EQ(eventually_line(folder / "quoted.txt"),
            "[it's \"$(touch pwned2)\" `touch pwned3`] <it's \"$(touch pwned2)\" `touch pwned3`>\n");
  EXPECT_EQ(eventually_line(folder / "where.txt"), fs::canonical(folder).string() + "\n");
  // The shell creates the output file before dir runs, so the listing includes the file it is
  // written to.
  EXPECT_NE(eventually_line(folder / "list.txt").find("list.txt"), std::string::npos);
  std::this_thread::sleep_for(100ms);  // time for anything an injection would have started
  for (const char* name : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(folder / name)) << name;
}

// Keys and the pointer through the desktop's XTest backend, read back from
// the X server.
TEST_F(SystemCommands, UnderXvfbTheKeyIsDownDuringItsHoldAndThePointerWhereTheRunPutIt) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server;
  std::unique_ptr<platform::InputSynthesizer> synthesizer = server.connect();
  // Key state is read back from the same display, independently of what the run believes it sent.
  std::unique_ptr<platform::KeyState> keys = synthesizer ? platform::open_x11_key_state(server.display()) : nullptr;
  if (!synthesizer || !keys) GTEST_SKIP() << "Xvfb did not start";
  runtime_.desktop().set_synthesizer(std::move(synthesizer));
  // Asks the server until it agrees (XTest events are asynchronous).
  const auto key_is = [&](int virtual_key, bool down) {
    // Retries for about half a second. Each round starts a new key frame and refreshes, so the
    // answer comes from the server and not from an earlier reading. It serves for releases as well
    // as presses.
    for (int i = 0; i < 100; ++i) {
      keys->next_frame();
      keys->refresh();
      if (keys->key_down(virtual_key) == down) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  };
  const auto pointer_at = [&](int want_x, int want_y) {
    // Starting at -1 keeps the first comparison from matching before any position has been read.
    int x = -1, y = -1;
    for (int i = 0; i < 100 && (x != want_x || y != want_y); ++i) {
      keys->pointer_position(x, y);
      if (x != want_x || y != want_y) std::this_thread::sleep_for(5ms);
    }
    return x == want_x && y == want_y;
  };

  // Left empty: this test reads keys through its own object, and the commands used here only send
  // input.
  std::unique_ptr<platform::KeyState> run_keys;
  app::DesktopRunInput desktop_input(runtime_, run_keys);
  engine::RunServices services = world_.services();
  // All services stay recorded except input, which goes to the real desktop backend.
  engine::RunServices real{services.runtime, services.alerts, services.core, desktop_input, services.programs,
                           services.notices, services.timers, services.errors, services.decks, services.runs};
  const rt::InstanceId run = start({R"("cmd": 154, "b0": "123", "b1": "234")",
                                    R"("cmd": 3, "v0": 66, "v1": false, "v2": false, "v3": true, "b0": "100")"},
                                   real);
  frame_after(1);
  EXPECT_TRUE(pointer_at(123, 234));
  EXPECT_TRUE(key_is('B', true));
  EXPECT_TRUE(key_is(16, true));
  // The key was to be held for 100 ms, so this single step passes its end, and the run, having
  // nothing left to do, finishes in the same frame.
  frame_after(120);
  EXPECT_FALSE(running(run));
  EXPECT_TRUE(key_is('B', false));
  EXPECT_TRUE(key_is(16, false));
  // The desktop's backend talks to this server: it goes first.
  runs_.reset();
  // The order is fixed by lifetimes: desktop_input and the server are locals of this test, while
  // runs_ and the runtime outlive it. The runs are closed while their input still exists, and the
  // synthesizer is dropped while its server is still up.
  runtime_.desktop().set_synthesizer(nullptr);
}

}  // namespace
}  // namespace system_commands_test
