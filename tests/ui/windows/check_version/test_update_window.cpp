/*
 * Drives the update window through a simulated program: a temporary folder gets product files, two
 * JSON manifests describe the previous and the latest release, and frames are stepped by hand.
 * Checks read the draw log of the last frame, the window instance, or the update record that the
 * window and the updater share. Most cases open the window straight from manifest texts and may
 * set the record's fields to stage a download or a failure. The later ones run whole updates
 * against a release host on loopback, with replies passing through the router. Files and settings
 * are put in place before the window opens, and two frames pass before it takes input. Golden
 * pictures cover three typical states.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/buffers/buffers.h"
#include "runtime/files/ini.h"
#include "ui/golden.h"
#include "ui/windows/patch_notes/patch_notes.h"
#include "core/hashing/scramble.h"
#include "integrations/updates/release_host.h"
#include "integrations/updates/update_files.h"
#include "runtime/http/http.h"
#include "peers/update_host_peer.h"
#include "update_world.h"

namespace update_window_test {
namespace {

using ui::check_version::ObjCheckVersion;

std::string sha1(const std::string& bytes) { return rt::BufferStore::sha1_bytes(bytes); }

// A manifest: versions, beta flag and the x64 file table (a JSON text).
std::string manifest(const std::string& core, const std::string& deck, const std::string& bridge, bool beta,
                     const std::string& table = "{}") {
  // The file table travels as a string inside the JSON, so its quotes and backslashes need a
  // backslash in front: {"a": "b"} becomes {\"a\": \"b\"}. Nothing else is escaped, so a table
  // must not hold line breaks or other control characters, and the version strings must not hold
  // quotes.
  std::string escaped;
  for (char c : table) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return R"({"core": ")" + core + R"(", "druvodeck": ")" + deck + R"(", "bridge": ")" + bridge +
         R"(", "beta": )" + (beta ? "true" : "false") + R"(, "x64": ")" + escaped + "\"}";
}

// The core version the running program reports. The window shows it as installed even when neither
// manifest names it, so it has to follow the program's own version.
constexpr const char* kThis = "2022.4.0.alpha";
// The installed Deck's version is found by its "Version 1.23" marker; the characters around it put
// the marker in the middle of the data, as in a real file.
const std::string kDeckData = "xxVersion 1.23 and more";
const std::string kBridgePage = "<html><!--Zentrovaxil V1.05--></html>";

// The texts of the last frame in the window's text colour (not their shadows).
std::vector<std::string> plain_texts(UpdateWorld& w) {
  std::vector<std::string> out;
  // The colour must match exactly, and the order is the order of drawing, which the callers rely
  // on when they compare whole lists.
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.colour == 0xBBBBBBu) out.push_back(call.text);
  return out;
}

// Those that hold empty lines: the three columns.
std::vector<std::string> columns(UpdateWorld& w) {
  std::vector<std::string> out;
  // Each column is a single text with its three rows parted by empty lines, so one comparison
  // covers all rows. They come out as labels, installed versions, offered versions.
  for (const std::string& t : plain_texts(w))
    if (t.find("\n\n") != std::string::npos) out.push_back(t);
  return out;
}

// Frames of the status icons from top to bottom. They are recognised by their x alone, 20 right of
// the body's opening corner (20 + 20 = 40), so this finds nothing once the window has been
// dragged.
std::vector<double> icon_frames(UpdateWorld& w) {
  std::vector<double> out;
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "sprite" && call.x == UpdateWorld::kX + 20) out.push_back(call.frame);
  return out;
}

// Which products besides the core are put into the program folder; the default is both.
struct Installed {
  bool deck = true;
  bool bridge = true;
};

// Call this before the window opens, so that the files are there when the versions are worked out.
// Without the Bridge, bridge_path stays empty as well.
void install(UpdateWorld& w, Installed installed = {}) {
  if (installed.deck) w.write("druvo deck/data.win", kDeckData);
  if (installed.bridge) {
    w.write("bridge/bridge.html", kBridgePage);
    w.bridge_path = (w.folder / "bridge/bridge.html").string();
  }
}

TEST(UpdateWindow, OpensCentredHoldsTheMainWindowAndHearsFromItsThirdFrame) {
  UpdateWorld w;
  install(w);
  w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
  ObjCheckVersion* window = w.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->x, UpdateWorld::kX);
  EXPECT_EQ(window->y, UpdateWorld::kY);
  EXPECT_EQ(window->depth(), -600);
  EXPECT_EQ(window->master_id, w.main->id());
  EXPECT_EQ(w.main->allow_click, 0);
  EXPECT_FALSE(window->allow_click);
  // Two frames must pass before the flag turns true: still false after the first step, true after
  // the second. The other tests call step(2) before their first press for this reason.
  w.world.step();
  EXPECT_FALSE(window->allow_click);
  w.world.step();
  EXPECT_TRUE(window->allow_click);
  // Done: the main window hears again in the next frame.
  w.click_body(610, 186);
  EXPECT_FALSE(w.open_now());
  EXPECT_TRUE(w.updater->windows().empty());
  // Closing does not give the input back by itself: the main instance's alarm does it, and that
  // needs one more frame.
  w.world.step();
  EXPECT_EQ(w.main->allow_click, 1);
}

// The two start-up values behave differently. With 1 the window exists but is invisible, draws no
// text and leaves the main window its input; with 2 it is gone after one frame and the value is
// back at 0.
TEST(UpdateWindow, ACheckThatStartedItselfStaysHiddenOrClosesWhenPostponed) {
  {
    UpdateWorld w;
    install(w);
    // Set before opening, because the window's first frames already depend on it.
    w.checkVersionStartup = 1;
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
    ASSERT_TRUE(w.open_now());
    EXPECT_EQ(w.main->allow_click, 1) << "a hidden window holds nothing";
    w.world.step(2);
    EXPECT_FALSE(w.window()->visible());
    EXPECT_TRUE(w.texts().empty());
  }
  {
    UpdateWorld w;
    install(w);
    w.checkVersionStartup = 2;
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
    w.world.step();
    EXPECT_FALSE(w.open_now());
    EXPECT_TRUE(w.texts().empty());
    EXPECT_EQ(w.checkVersionStartup, 0);
  }
}

// Each row ties three things together: icon 30 goes with Verify (versions agree), 45 with Update
// or Revert (they differ), 31 with Download (product missing). Whether a difference reads Update
// or Revert depends on the release in view: the latest gives Update, the previous one Revert.
TEST(UpdateWindow, ShowsInstalledAndOfferedVersionsWithAStatusAndAnActionPerProduct) {
  struct Case {
    const char* name;
    Installed installed;
    bool beta;  // the release in view
    std::string stable, latest;
    std::vector<std::string> columns;  // labels, installed, offered
    std::vector<double> icons;
    std::vector<std::string> captions;  // of the three action buttons
    const char* heading;
  };
  // The digest is taken from the very bytes install() writes, so the Deck's data file matches the
  // latest release.
  const std::string deck_table = R"({"druvo deck/data.win": ")" + sha1(kDeckData) + R"("})";
  const Case cases[] = {
      {"all match the latest",
       {},
       true,
       manifest("2021.1.0", "1.20", "1.00", false),
       manifest(kThis, "1.23", "1.05", true, deck_table),
       {"DRUVO Core\n\nDRUVO Deck\n\nDRUVO Bridge", std::string(kThis) + "\n\n1.23\n\n1.05",
        std::string(kThis) + "\n\n1.23\n\n1.05"},
       {30, 30, 30},
       {"Verify", "Verify", "Verify"},
       "Latest"},
      {"the previous release differs",
       {},
       false,
       manifest("2021.1.0", "1.20", "1.00", false),
       manifest(kThis, "1.23", "1.05", true, deck_table),
       // No deck file differs from the previous release's (none listed): its version is taken.
       {"DRUVO Core\n\nDRUVO Deck\n\nDRUVO Bridge", std::string(kThis) + "\n\n1.20\n\n1.05", "2021.1.0\n\n1.20\n\n1.00"},
       {45, 30, 45},
       {"Revert", "Verify", "Revert"},
       "Previous"},
      {"nothing but the core installed",
       {false, false},
       true,
       manifest("2021.1.0", "1.20", "1.00", false),
       manifest("2023.1.0", "1.24", "1.06", true, deck_table),
       {"DRUVO Core\n\nDRUVO Deck\n\nDRUVO Bridge", std::string(kThis) + "\n\nMissing\n\nMissing",
        "2023.1.0\n\n1.24\n\n1.06"},
       {45, 31, 31},
       {"Update", "Download", "Download"},
       "Latest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWorld w;
    install(w, c.installed);
    // The stored choice decides which release the window opens on: "1" the latest, "0" the
    // previous one. It must be on disk before open().
    w.write("settings.ini", std::string("[settings]\nmost_recent=\"") + (c.beta ? "1" : "0") + "\"\n");
    w.open(c.stable, c.latest);
    w.world.step();
    EXPECT_EQ(columns(w), c.columns);
    EXPECT_EQ(icon_frames(w), c.icons);
    std::vector<std::string> captions;
    for (const std::string& t : plain_texts(w))
      if (t == "Verify" || t == "Update" || t == "Revert" || t == "Download") captions.push_back(t);
    // The fourth heading is "Update" as well.
    ASSERT_EQ(captions.size(), 4u);
    // Dropping the last entry works because the heading is drawn after the three buttons. The size
    // check before it also keeps pop_back away from an empty vector.
    captions.pop_back();
    EXPECT_EQ(captions, c.captions);
    EXPECT_TRUE(w.drawn(c.heading));
    EXPECT_TRUE(w.drawn("Current"));
    EXPECT_TRUE(w.drawn("View Patch Notes"));
    EXPECT_TRUE(w.drawn("Done"));
  }
}

// The mark's x tells the rows apart: 20 + 497 = 517 on the core row, 20 + 476 = 496 on the Deck
// row. No settings file is written here, so the window opens on the latest release, which is the
// manifest that carries the beta flag under test.
TEST(UpdateWindow, MarksABetaReleaseOnTheCoreRowAndOnTheDeckRowOnlyWhenTheDeckIsUnknownOrMissing) {
  struct Case {
    const char* name;
    bool beta_release;
    const char* deck_data;  // nullptr: no data file
    std::vector<double> mark_x;
  };
  const Case cases[] = {
      {"a stable release", false, "Version 1.23", {}},
      {"a beta, the deck known", true, "Version 1.23", {UpdateWorld::kX + 497}},
      {"a beta, the deck unknown", true, "no marker", {UpdateWorld::kX + 497, UpdateWorld::kX + 476}},
      {"a beta, the deck missing", true, nullptr, {UpdateWorld::kX + 497, UpdateWorld::kX + 476}},
  };
  // A deck file that differs keeps "Unknown": with every deck file matching
  // the evaluation takes the release's version.
  const std::string differing = R"({"druvo deck/data.win": "0000000000000000000000000000000000000000"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWorld w;
    // A null pointer leaves the file out altogether, which is the "missing" case; data without a
    // marker gives the "unknown" one.
    if (c.deck_data) w.write("druvo deck/data.win", c.deck_data);
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", c.beta_release, differing));
    w.world.step();
    std::vector<double> mark_x;
    for (const rt::DrawCall& call : w.world.draw_log())
      if (call.call == "text" && call.text == "Beta" && call.colour == 0xF69040u) mark_x.push_back(call.x);
    EXPECT_EQ(mark_x, c.mark_x);
  }
}

TEST(UpdateWindow, TheCheckboxSwitchesReleaseInTheSameFrameAndRemembersIt) {
  UpdateWorld w;
  install(w);
  w.open(manifest("2021.1.0", "1.20", "1.00", false), manifest(kThis, "1.23", "1.05", true));
  w.world.step(2);
  ASSERT_TRUE(w.record().beta);
  // Dialogs shown so far are counted first, so that only those caused by the switch would make the
  // later comparison fail.
  const std::size_t asked = w.dialogs->asked().size();
  w.click_body(225, 185);
  EXPECT_FALSE(w.record().beta);
  // No extra step before these checks: the texts come from the frames the click itself ran, which
  // proves the switch shows at once.
  EXPECT_TRUE(w.drawn("Previous"));
  EXPECT_TRUE(w.drawn("Revert"));
  EXPECT_EQ(w.dialogs->asked().size(), asked) << "a switch says nothing";
  rt::IniStore& ini = w.world.runtime().ini();
  const rt::Handle settings = ini.open("settings.ini");
  // The default is 1, the opposite of the expected 0, so a key that was never written fails the
  // check instead of passing by accident.
  EXPECT_EQ(ini.read_real(settings, "settings", "most_recent", 1), 0);
  ini.close(settings);
  w.click_body(225, 185);
  EXPECT_TRUE(w.record().beta);
  EXPECT_TRUE(w.drawn("Latest"));
}

TEST(UpdateWindow, ADownloadShowsOnlyItsProgressAndTheCloseMark) {
  struct Case {
    const char* file;
    double fraction;
    const char* line;
    double fill_width;  // of the green bar; -1 for none drawn wider than 0
  };
  const Case cases[] = {
      {"druvo deck/data.win", 0.5, "Downloading file [druvo deck/data.win] 1/2", 300},
      {"*/DRUVO Core.exe", 1, "Downloading file [DRUVO Core.exe] 1/2", 600},
      {"*/a/*/b", 0, "Downloading file [a/*/b] 1/2", 0},
      {"druvo deck/data.win", -4096, "Downloading file [druvo deck/data.win] 1/2", 0},  // no length sent
      {"druvo deck/data.win", 7, "Downloading file [druvo deck/data.win] 1/2", 600},   // never past the track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    UpdateWorld w;
    install(w);
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
    updates::CheckVersion& r = w.record();
    // Any product here, instead of -1, puts the window into its download view.
    r.update_on = updates::kProductDeck;
    r.druvodeck_update_list = {"a", "b"};
    r.file = c.file;
    r.count = 1;
    // The progress is looked up by file name, so the key has to be the same string as r.file.
    r.updating_list[c.file] = c.fraction;
    w.world.step();
    EXPECT_TRUE(w.drawn(c.line));
    EXPECT_TRUE(w.drawn("Closing this window stops the update: nothing is installed and this version stays."));
    EXPECT_FALSE(w.drawn("Done"));
    EXPECT_FALSE(w.drawn("View Patch Notes"));
    EXPECT_FALSE(w.drawn("Latest Version"));
    double fill = -1;
    bool close_mark = false;
    for (const rt::DrawCall& call : w.world.draw_log()) {
      // The logged width is one more than the fill: 301 stands for 300, and an empty bar is logged
      // as 1. If no green bar is drawn at all, fill stays -1 and matches none of the cases.
      if (call.call == "rectangle" && call.colour == 0x00FF00u) fill = call.width - 1;
      if (call.call == "sprite" && call.frame == 3) close_mark = true;
    }
    EXPECT_EQ(fill, c.fill_width);
    EXPECT_TRUE(close_mark);
    if (c.fraction < 0) {
      EXPECT_TRUE(w.drawn("4096 bytes received"));
    }
  }
}

TEST(UpdateWindow, ClosesByDoneTheCloseMarkOrEscapeOnlyOnceItHears) {
  struct Case {
    const char* name;
    int dx, dy;  // a press there, relative to the body, or Escape when dx < 0
  };
  const Case cases[] = {{"done", 610, 186}, {"close mark", 655, -12}, {"escape", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWorld w;
    install(w);
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
    // A negative dx selects the Escape key; otherwise the place is clicked, and the close mark
    // lies above the body, hence its negative dy.
    auto act = [&] {
      if (c.dx < 0)
        w.world.key(rt::vk::kEscape);
      else
        w.click_body(c.dx, c.dy);
    };
    act();  // the window's first frames: deaf
    ASSERT_TRUE(w.open_now());
    // The same action again, with no step in between: the frames the first attempt ran were enough
    // for the window to start listening.
    act();
    EXPECT_FALSE(w.open_now());
  }
}

// The body moves by as much as the pointer. Pressed at (40, 30) and moved to (120, 100), it goes
// 80 right and 70 down, from (20, 40) to (100, 110). Extreme moves stop at x 10 to 600 and y 20 to
// 275 on this 700 x 300 screen. The band excludes both borders, so presses at dy 0 and dy -20
// leave the window where it was.
TEST(UpdateWindow, DragsByTheWholeBandAboveTheBodyAndStaysOnScreen) {
  struct Case {
    const char* name;
    int press_dx, press_dy;  // relative to the body
    int to_x, to_y;          // where the pointer goes
    double x, y;             // the body's corner then
  };
  const Case cases[] = {
      {"on the tab", 20, -10, 120, 100, 100, 110},
      {"right of the tab, across the width", 600, -10, 650, 60, 50, 70},
      {"to the far left and top", 300, -10, -500, -500, 10, 20},
      {"to the far right and bottom", 300, -10, 5000, 5000, UpdateWorld::kWidth - 100, UpdateWorld::kHeight - 25},
      {"on the band's lower border: no drag", 300, 0, 500, 200, UpdateWorld::kX, UpdateWorld::kY},
      {"on the band's upper border: no drag", 300, -20, 500, 200, UpdateWorld::kX, UpdateWorld::kY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWorld w;
    install(w);
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
    w.world.step(2);
    w.world.press(UpdateWorld::kX + c.press_dx, UpdateWorld::kY + c.press_dy);
    w.world.move(c.to_x, c.to_y);
    w.world.release();
    // A press in the band must not close the window, and the pointer is used right after.
    ASSERT_TRUE(w.open_now());
    EXPECT_EQ(w.window()->x, c.x);
    EXPECT_EQ(w.window()->y, c.y);
  }
}

TEST(UpdateWindow, TheFailureOfTheLastUpdateIsShownUntilTheNextOneGoesWell) {
  UpdateWorld w;
  install(w);
  w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
  w.record().failure = "The host sent a file that differs. Try again later.";
  w.world.step();
  bool shown = false;
  // Text and colour must both match in a single draw call, so the message counts only when it is
  // drawn in the failure colour.
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "text" && call.text == w.record().failure && call.colour == 0x7070FFu) shown = true;
  EXPECT_TRUE(shown);
  w.record().failure.clear();
  w.world.step();
  EXPECT_FALSE(w.drawn("The host sent a file that differs. Try again later."));
}

TEST(UpdateWindow, OnlyTheCoreUpdateToABetaAsksFirstAndNoStopsEverything) {
  struct Case {
    const char* name;
    bool answer;
    int expect_update_on;
  };
  for (const Case& c : {Case{"no", false, -1}, Case{"yes", true, 0}}) {
    SCOPED_TRACE(c.name);
    UpdateWorld w;
    install(w);
    w.open(manifest("2021.1.0", "1.20", "1.00", false),
           manifest("2023.1.0", "1.23", "1.05", true, R"({"*/DRUVO Core.exe": "0000000000000000000000000000000000000000"})"));
    w.world.step(2);
    // The answer is queued before the press, because the question is asked and answered within the
    // press itself.
    w.dialogs->push_answer({c.answer, ""});
    // Only a press, not a full click, so the checks below see the frame in which the question was
    // answered. The button is let go at the end of the case.
    w.world.press(UpdateWorld::kX + 590, UpdateWorld::kY + 52);  // DRUVO Core's Update
    std::vector<std::string> questions;
    // Other kinds of dialog are passed over, so only real questions count towards the single one
    // expected.
    for (const rt::DialogRequest& asked : w.dialogs->asked())
      if (asked.kind == rt::DialogKind::Question) questions.push_back(asked.text);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind("This is a Beta version", 0), 0u);
    // 0 is the core's update under way, -1 means that no update runs.
    EXPECT_EQ(w.record().update_on, c.expect_update_on);
    if (!c.answer) {
      EXPECT_FALSE(w.drawn("Done")) << "the pass ends with the No";
    }
    w.world.release();
  }
}

// Input passes down a chain: the main window yields to the update window, which yields to the
// patch notes. A request is only counted here and never answered, so the notes window stays open
// until Escape.
TEST(UpdateWindow, ViewPatchNotesOpensOneWindowInFrontWhichEscapeClosesAlone) {
  UpdateWorld w;
  install(w);
  w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.23", "1.05", true));
  w.world.step(2);
  w.click_body(110, 186);
  ASSERT_TRUE(w.world.instances().exists<ui::patch_notes::ObjPatchNote>());
  // A lower depth is nearer the viewer: -800 lies in front of the update window's -600.
  EXPECT_EQ(w.world.instances().first<ui::patch_notes::ObjPatchNote>()->depth(), -800);
  EXPECT_EQ(w.patch_note_requests, 1);
  EXPECT_FALSE(w.window()->allow_click);
  w.click_body(110, 186);  // the update window is deaf now
  EXPECT_EQ(w.world.instances().count<ui::patch_notes::ObjPatchNote>(), 1u);
  // The notes window gets two frames before the key is pressed, as the update window does after
  // opening.
  w.world.step(2);
  w.world.key(rt::vk::kEscape);
  EXPECT_FALSE(w.world.instances().exists<ui::patch_notes::ObjPatchNote>());
  EXPECT_TRUE(w.open_now()) << "one Escape closes only the patch notes";
  // The update window gets its input back one frame after the notes have closed, not in the same
  // one.
  w.world.step();
  EXPECT_TRUE(w.window()->allow_click);
}

TEST(UpdateWindowGolden, InstalledAndOfferedVersionsOfABetaRelease) {
  UpdateWorld w;
  install(w, {true, false});
  w.open(manifest("2021.1.0", "1.20", "1.00", false), manifest("2023.1.0", "1.24", "1.06", true));
  w.world.step(2);
  // Parks the pointer outside the body, whose corner is (20, 40), so that the picture does not
  // depend on where it was.
  w.world.move(2, 2);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "update_window", ui_test::Tolerance::GlyphEdges));
}

TEST(UpdateWindowGolden, ADownloadInProgress) {
  UpdateWorld w;
  install(w);
  w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.24", "1.05", true));
  updates::CheckVersion& r = w.record();
  r.update_on = updates::kProductDeck;
  r.druvodeck_update_list = {"druvo deck/data.win", "druvo deck/DRUVO Deck"};
  r.file = "druvo deck/DRUVO Deck";
  r.count = 1;
  // 0.4 fills 240 of the bar's 600.
  r.updating_list["druvo deck/DRUVO Deck"] = 0.4;
  w.world.step(2);
  w.world.move(2, 2);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "update_window_download", ui_test::Tolerance::GlyphEdges));
}

// The failure stays in the band between the legend and Done, above the
// body's bottom border, however long it is: a path wider than the band is
// broken, and lines past the band are left out behind an ellipsis.
TEST(UpdateWindowFailure, TheFailureTextStaysInsideTheWindow) {
  // 87 characters, of which the last 81 hold no space, so breaking at spaces alone cannot make it
  // fit.
  const std::string long_path = "druvo deck/" + std::string(60, 'p') + "/libsomething.so";
  const struct {
    const char* name;
    std::string failure;
    bool cut;
  } cases[] = {
      {"three lines", "Hash provided for file [druvo deck/data.win] is wrong. Nothing was installed; try again later.",
       false},
      {"a path wider than the band", "[" + long_path + "]", false},
      {"five lines", "Hash provided for file [druvo deck/data.win] is wrong. The release host sent a file whose "
                     "digest is not the one its manifest gives. Nothing was installed; try again later, or ask "
                     "the host's keeper.",
       true},
      {"a huge reason", std::string(5000, 'x'), true},
  };
  for (const auto& c : cases) {
    UpdateWorld w;
    install(w);
    w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.24", "1.05", true));
    w.record().failure = c.failure;
    w.world.step(2);
    w.world.move(2, 2);
    const ObjCheckVersion* window = w.window();
    ASSERT_NE(window, nullptr) << c.name;
    int drawn = 0;
    for (const rt::DrawCall& call : w.world.draw_log()) {
      // Keeps only texts in the lower right part of the body, where the failure is drawn; the Done
      // caption shares that area and is skipped next.
      if (call.call != "text" || call.x < window->x + 340 || call.y < window->y + 160) continue;
      if (call.text == "Done" || call.text.empty()) continue;
      ++drawn;
      EXPECT_LE(call.x + call.width, window->x + 345 + 225 + 1) << c.name;
      EXPECT_LE(call.y + call.height, window->y + window->w_height) << c.name;
      // The check runs on each text found, so a shortened message has to end in the ellipsis in
      // every call that draws it, and a message that fits must not have one.
      EXPECT_EQ(call.text.ends_with("\u2026"), c.cut) << c.name << ": " << call.text;
    }
    // Without this the case would pass when no failure text was drawn at all, since the loop would
    // have checked nothing.
    EXPECT_GE(drawn, 1) << c.name;
  }
}

TEST(UpdateWindowGolden, AFailedUpdate) {
  UpdateWorld w;
  install(w);
  w.open(manifest(kThis, "1.23", "1.05", false), manifest(kThis, "1.24", "1.05", true));
  w.record().failure =
      "Hash provided for file [druvo deck/data.win] is wrong. Nothing was installed; try again later.";
  w.world.step(2);
  w.world.move(2, 2);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "update_window_failure", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
}  // namespace update_window_test

namespace update_window_test {
namespace {

// The release host on loopback, with both manifests and the latest
// release's Bridge.
struct ReleaseHost {
  // The peer encodes what it serves with the world's own buffers through a captured reference, so
  // the world must outlive the host: declare it first. The address is set here, before
  // check_for_updates builds its request from it.
  explicit ReleaseHost(UpdateWorld& w)
      : peer([&w](const std::string& text) { return core::scr_hide_update(w.world.runtime().buffers(), text, true); }) {
    w.update_address = peer.url();
  }
  test_peers::UpdateHostPeer peer;
};

// The check as start-up and the tray send it: the latest manifest first;
// the router asks for the previous one and opens the window.
void check_for_updates(UpdateWorld& w) {
  const std::int64_t id = integrations::updates::update_get(w.world.runtime(), w.update_address + "latest/update.txt");
  // 0 means the request never started. A fatal check in a helper leaves only the helper; the
  // calling test goes on.
  ASSERT_NE(id, 0);
  rt::MapStore& maps = w.world.runtime().maps();
  // The router looks replies up by request id, so the demand must be filed before the next frame
  // can deliver one. The id is stored as a double because that is the map's key type.
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "Get Version");
  maps.set_map(w.network.http_demands, static_cast<double>(id), demand);
  ASSERT_TRUE(w.frames_until([&] { return w.open_now(); }));
}

TEST(UpdateWindowWholeUpdate, TheDownloadButtonFetchesChecksAndInstallsTheBridgeOrSaysWhatWentWrong) {
  const std::string page = "<html><!--Zentrovaxil V1.06--></html>";
  const std::string script = "console.log('bridge 1.06');";
  // The digests are those of the good files; the second case serves another script under the same
  // digest, so its check must fail.
  const std::string table =
      R"({"bridge/bridge.html": ")" + sha1(page) + R"(", "bridge/bridge.js": ")" + sha1(script) + R"("})";
  struct Case {
    const char* name;
    std::string served_script;  // what the host sends for bridge/bridge.js
    bool installed;
  };
  const Case cases[] = {
      {"the files match", script, true},
      {"a file differs from the manifest", "console.log('tampered');", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateWorld w;
    ReleaseHost host(w);
    host.peer.set_manifest("latest", manifest(kThis, "1.23", "1.06", false, table));
    host.peer.set_manifest("previous", manifest(kThis, "1.23", "1.05", false));
    host.peer.set_file("latest", "bridge/bridge.html", page);
    host.peer.set_file("latest", "bridge/bridge.js", c.served_script);
    // Held until a frame has shown the progress.
    host.peer.set_fault("latest/bridge/bridge.js", test_peers::UpdateFault::Held);
    w.write("druvo deck/data.win", kDeckData);
    w.write("settings.ini", "[settings]\nmost_recent=\"1\"\n");
    check_for_updates(w);
    w.world.step(2);
    ASSERT_EQ(w.record().bridge, updates::kStatusNotInstalled);
    w.click_body(590, 136);  // DRUVO Bridge's Download
    ASSERT_NE(w.record().update_on, -1);
    bool progress_seen = false;
    // The condition also acts: it looks at the last frame's texts and, once the progress line has
    // appeared, lets the held file go. Without that the update could not end and the wait would
    // run out after 20 seconds. The end is update_on back at -1, for success and failure alike.
    ASSERT_TRUE(w.frames_until([&] {
      for (const std::string& t : w.texts())
        if (t.rfind("Downloading file [bridge/", 0) == 0) progress_seen = true;
      if (progress_seen) host.peer.let_go();
      return w.record().update_on == -1;
    }));
    // One more frame, so that the draw log shows the finished state and not the download.
    w.world.step();
    EXPECT_TRUE(progress_seen);
    if (c.installed) {
      EXPECT_EQ(w.read("bridge/bridge.html"), page);
      EXPECT_EQ(w.read("bridge/bridge.js"), script);
      EXPECT_EQ(w.record().bridge, updates::kStatusMatches);
      EXPECT_EQ(w.record().bridge_version, "1.06");
      EXPECT_TRUE(w.record().failure.empty()) << w.record().failure;
      EXPECT_EQ(columns(w).at(1), std::string(kThis) + "\n\n1.23\n\n1.06");
    } else {
      // The page itself was correct, yet it is not installed either: one bad file stops the whole
      // product.
      EXPECT_FALSE(std::filesystem::exists(w.folder / "bridge/bridge.html"));
      EXPECT_FALSE(std::filesystem::exists(w.folder / "bridge/bridge.js"));
      EXPECT_EQ(w.record().bridge, updates::kStatusNotInstalled);
      ASSERT_FALSE(w.record().failure.empty());
      bool told = false;
      for (const rt::DrawCall& call : w.world.draw_log())
        if (call.call == "text" && call.text == w.record().failure && call.colour == 0x7070FFu) told = true;
      EXPECT_TRUE(told) << "the window says what went wrong";
    }
    // The window can be closed afterwards as always.
    w.click_body(610, 186);
    EXPECT_FALSE(w.open_now());
  }
}

// Closed while a file of the update is on its way: the transfer ends at
// once, what came before it goes, nothing is installed, and the main window
// hears again; the host answering late changes nothing.
TEST(UpdateWindow, ClosingDuringADownloadStopsItAndTheMainWindowHearsAgain) {
  const std::string page = "<html><!--Zentrovaxil V1.06--></html>";
  const std::string script = "console.log('bridge 1.06');";
  const std::string table =
      R"({"bridge/bridge.html": ")" + sha1(page) + R"(", "bridge/bridge.js": ")" + sha1(script) + R"("})";
  for (const bool by_escape : {false, true}) {
    SCOPED_TRACE(by_escape ? "escape" : "close mark");
    UpdateWorld w;
    ReleaseHost host(w);
    host.peer.set_manifest("latest", manifest(kThis, "1.23", "1.06", false, table));
    host.peer.set_manifest("previous", manifest(kThis, "1.23", "1.05", false));
    host.peer.set_file("latest", "bridge/bridge.html", page);
    host.peer.set_file("latest", "bridge/bridge.js", script);
    host.peer.set_fault("latest/bridge/bridge.js", test_peers::UpdateFault::Held);
    // The older Bridge is installed so that the end of the test can tell an untouched page from a
    // replaced one.
    install(w);
    w.write("settings.ini", "[settings]\nmost_recent=\"1\"\n");
    check_for_updates(w);
    w.world.step(2);
    ASSERT_EQ(w.main->allow_click, 0);
    w.click_body(590, 136);  // DRUVO Bridge's Update
    ASSERT_NE(w.record().update_on, -1);
    // Waits until the host has been asked for the second file. By then the first has arrived and
    // lies in the temporary place, while the second is held, so closing hits the update half way.
    ASSERT_TRUE(w.frames_until([&] {
      const std::vector<std::string> asked = host.peer.asked();
      return std::find(asked.begin(), asked.end(), "latest/bridge/bridge.js") != asked.end();
    }));
    // These three checks make sure there is something to stop: a request, an open transfer and a
    // temporary file. Otherwise the checks after closing would prove nothing.
    ASSERT_NE(w.record().download_request, 0);
    ASSERT_EQ(w.world.runtime().http().active(), 1u);
    ASSERT_TRUE(std::filesystem::exists(updates::temporary_file(w.world.runtime(), "bridge/bridge.html")));

    if (by_escape)
      w.world.key(rt::vk::kEscape);
    else
      w.click_body(655, -12);
    EXPECT_FALSE(w.open_now());
    EXPECT_TRUE(w.updater->windows().empty());
    EXPECT_EQ(w.world.runtime().http().active(), 0u) << "the transfer ended with the window";
    EXPECT_FALSE(std::filesystem::exists(updates::temporary_file(w.world.runtime(), "bridge/bridge.html")));
    w.world.step();
    EXPECT_EQ(w.main->allow_click, 1);

    host.peer.let_go();
    // At least 60 ms of frames give a late answer the time to arrive and do harm before the folder
    // is looked at.
    for (int i = 0; i < 30; ++i) {
      w.world.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(w.read("bridge/bridge.html"), kBridgePage) << "nothing installed";
    EXPECT_FALSE(std::filesystem::exists(w.folder / "bridge/bridge.js"));
  }
}

TEST(UpdateWindowWholeUpdate, ViewPatchNotesShowsTheLatestNotesFromTheReleaseHost) {
  UpdateWorld w(/*fake_patch_notes=*/false);
  ReleaseHost host(w);
  host.peer.set_manifest("latest", manifest(kThis, "1.23", "1.05", false));
  host.peer.set_manifest("previous", manifest(kThis, "1.23", "1.05", false));
  host.peer.set_patch_notes("Version 2\n\t-Fixed\n\tthanks");
  // Held, so that the loading text can be seen before the notes arrive.
  host.peer.set_fault("latest/patch note.txt", test_peers::UpdateFault::Held);
  check_for_updates(w);
  w.world.step(2);
  w.click_body(110, 186);
  ui::patch_notes::ObjPatchNote* notes = w.world.instances().first<ui::patch_notes::ObjPatchNote>();
  ASSERT_NE(notes, nullptr);
  w.world.step(2);
  EXPECT_EQ(notes->notes(), "Loading Patch Notes");
  host.peer.let_go();
  ASSERT_TRUE(w.frames_until([&] { return !notes->loading(); }));
  // Each leading tab becomes three spaces and the dash after it a middle dot, written as its three
  // UTF-8 bytes. The literal is split after them because the F of "Fixed" is a hex digit and would
  // be read as part of the escape.
  EXPECT_EQ(notes->notes(), "Version 2\n   \xE3\x83\xBB" "Fixed\n   thanks");
}

}  // namespace
}  // namespace update_window_test
