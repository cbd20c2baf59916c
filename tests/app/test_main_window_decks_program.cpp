// The main window's deck operations in the running program: five stored
// decks (Delta switched off, Charlie protected, thumbnails for three) are
// added to, deleted, duplicated, moved, unlocked, copied and pasted; the
// deck store, the thumbnail files and the notices the app clients get are
// checked after each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "app/ws_test_client.h"
#include "core/hashing/scramble.h"
#include "core/hashing/sha256_text.h"
#include "extensions/extension_texts.h"
#include "integrations/twitch/twitch_linking.h"
#include "integrations/updates/updater.h"
#include "model/decks/deck_share.h"
#include "model/decks/deck_store.h"
#include "net/sockets/stay_informed.h"
#include "peers/twitch_helix_peer.h"
#include "peers/update_host_peer.h"
#include "platform/desktop.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "support/held_port.h"
#include "support/program_harness.h"
#include "ui/context.h"
#include "ui/windows/channel_points/channel_points_window.h"
#include "ui/windows/check_version/check_version.h"
#include "ui/windows/main_window/command_report.h"
#include "ui/windows/main_window/deck_operations.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/main_window/share_dialogs.h"
#include "ui/windows/settings/settings.h"
#include "ui/windows/twitch/twitch_window.h"

namespace {

using test_support::ProgramHarness;
using ui::main_window::DeckOperations;

// The unique ids of the first four stored decks. A deck's thumbnail file is named after its id, as
// in thumbnail/<id>.png, and ids made by the program have the same 23 characters.
constexpr const char* kAlpha = "20240101120000100000001";
constexpr const char* kBravo = "20240101120000100000002";
constexpr const char* kCharlie = "20240101120000100000003";
constexpr const char* kDelta = "20240101120000100000004";
// The password behind Charlie's protection. The store holds its SHA-256 text, while the unlock
// dialog is answered with this plain word.
constexpr const char* kPassword = "letmein";

// The fixture's third deck, protected, in the form the store keeps it.
std::string charlie_store_text(const std::string& key_field) {
  // key_field is spliced in just before button_list, so it has to be either empty or a whole
  // member ending in a comma; otherwise the text is no longer valid JSON. The button's functions
  // value of 4097 and its protected mark belong to the protected form: after unlocking, the same
  // button reads 1 and has no mark.
  return R"({"deck_name": "Charlie", "unique_id": "20240101120000100000003", "background_color": 4210752,)"
         R"( "on": true, "grid_x": 10, "grid_y": 10, "snap_grid": true, "adaptive_resizing": true,)"
         R"( "background_image": "", "stretch": false, "kv_version": "2022.4.0.alpha", "encrypted": true, )" +
         key_field +
         R"("button_list": [{"button_id": "ID7", "text": "b7", "color": 0, "x": 0, "y": 0, "width": 0.1,)"
         R"( "height": 0.1, "image": "", "border": 2, "group_id": "", "persistent": false, "functions": 4097,)"
         R"( "triggers": [], "command_list": [], "release_list": [], "protected": true}]})";
}

// Each test gets a program of its own, started by SetUp on the stored decks. The tests call the
// deck operations directly through ops and then compare three views that have to agree: the live
// list in main_json, the store file on disk, and the thumbnail list of the window.
class MainWindowDecks : public ::testing::Test {
 protected:
  // key_field: the protected deck's encryption_key member with its comma,
  // or "" for a deck marked protected without one.
  void start(const std::string& key_field, const std::string& settings = "") {
    // Written before the program starts, so that the settings are in place when it comes up. Left
    // out when empty, which leaves the harness's own settings as they are.
    if (!settings.empty()) harness.write_file("settings.ini", settings);
    std::string scrambled;
    {
      // No program is running yet, so scrambling borrows the buffers of a short-lived runtime. The
      // inner block ends it before the program starts; only the scrambled text outlives it.
      rt::Runtime scratch;
      scrambled = model::scr_encrypt_deck(scratch.buffers(), charlie_store_text(key_field), true);
    }
    // The fixture file carries the placeholder "PROTECTED_DECK" where Charlie belongs.
    std::string store = harness.read_file("json/decks_data.json");
    // The 16 characters are the 14 of the placeholder and its two quotes. The quotes go too,
    // because encode_value supplies its own along with any escapes the scrambled text needs. Were
    // the placeholder absent, find would give npos and replace would throw.
    store.replace(store.find("\"PROTECTED_DECK\""), 16, rt::json::encode_value(rt::Value(scrambled)));
    harness.write_file("json/decks_data.json", store);
    // The Twitch window's page server on any free port, beside other tests.
    ASSERT_TRUE(harness.start_with([](app::Subsystems& s) { s.network.ports.oauth_pages = 0; }));
    harness.step_frames(2);
    // Built only now because both take their parts from the running program, and ops is made from
    // services, so this order matters.
    services = std::make_unique<model::DeckServices>(harness.deck_services());
    ops = std::make_unique<DeckOperations>(DeckOperations{*services, harness.subsystems().decks, window(),
                                                          harness.subsystems().context, &harness.main(), {}});
    // Three app clients asked to stay informed; the second has gone away
    // without the program having noticed yet.
    for (const double socket : {41.0, 42.0, 43.0}) harness.subsystems().network.stay_informed->set_informed(socket, true);
    // Whatever was sent while starting is dropped, so a test that expects no message, or counts
    // them, sees only what its own actions caused.
    harness.connections().clear_logs();
  }
  // The usual setup: Charlie protected with the hash of kPassword. The closing piece adds the
  // comma that charlie_store_text needs after the member.
  void SetUp() override { start(R"("encryption_key": ")" + core::sha256(kPassword) + R"(", )"); }

  ui::main_window::MainWindowState& window() { return harness.subsystems().interface.main_window; }
  // Opened from the main menu, as the user opens it, and taking input.
  ui::twitch::ObjTwitch& open_twitch_window() {
    // A menu choice takes two steps: the code goes into the context first, and the MenuAction
    // event then reads it. Raising the event first would act on an older choice.
    harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kTwitchWindow);
    harness.main().user_event(app::ObjMainEvent::MenuAction);
    ui::twitch::ObjTwitch* twitch = harness.runtime().instances().first<ui::twitch::ObjTwitch>();
    EXPECT_NE(twitch, nullptr);
    harness.step_frames(3);
    return *twitch;
  }
  // Answered No, it is still open: closed here without a question.
  void close_twitch_window() {
    // The window is looked up afresh instead of being passed in, so that a window which closed in
    // spite of the No shows up as a null here. Closing it also matters to the cases that follow,
    // which take the first Twitch window they find.
    ui::twitch::ObjTwitch* twitch = harness.runtime().instances().first<ui::twitch::ObjTwitch>();
    ASSERT_NE(twitch, nullptr) << "No keeps the window";
    twitch->close();
    harness.step_frames(2);
  }
  rt::MapStore& maps() { return harness.runtime().maps(); }
  rt::ListStore& lists() { return harness.runtime().lists(); }
  rt::Handle main_json() { return harness.subsystems().decks.main_json; }
  // Handle of the live deck map at this position in main_json. Positions shift when decks are
  // deleted or moved, so look the deck up again after such a step.
  rt::Handle deck(std::size_t i) { return lists().get(main_json(), static_cast<std::ptrdiff_t>(i)).handle(); }
  std::string field(std::size_t i, const char* key) { return maps().find(deck(i), key).to_text(); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lists().size(main_json()); ++i) out.push_back(field(i, "deck_name"));
    return out;
  }
  std::vector<std::string> button_ids(std::size_t i) {
    std::vector<std::string> ids;
    const rt::Handle buttons = maps().find(deck(i), "button_list").handle();
    for (std::size_t b = 0; b < lists().size(buttons); ++b)
      ids.push_back(maps().find(lists().get(buttons, b).handle(), "button_id").to_text());
    return ids;
  }
  // A member of each deck in the stored file, in order; protected decks
  // unscrambled.
  std::vector<std::string> stored(const char* key) {
    // Reads the file anew and decodes it apart from the live decks, so the result shows what was
    // really saved and not what the program holds in memory.
    rt::Runtime& runtime = harness.runtime();
    const rt::Handle file = rt::json::decode(runtime, harness.read_file("json/decks_data.json"));
    const rt::Handle decks = maps().find(file, "default").handle();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lists().size(decks); ++i) {
      const rt::Value element = lists().get(decks, static_cast<std::ptrdiff_t>(i));
      // The store mixes two forms in one list: an open deck is a JSON object, a protected one a
      // single scrambled string. The string is opened into a map of its own, which this loop has
      // to destroy.
      if (element.is_string()) {
        const rt::Handle open = model::unscramble_deck(runtime, element.string());
        out.push_back(maps().find(open, key).to_text());
        maps().destroy(open);
      } else {
        out.push_back(maps().find(element.handle(), key).to_text());
      }
    }
    // The values were turned into text above, so nothing in the result refers to the decoded maps
    // any more.
    maps().destroy(file);
    return out;
  }
  std::vector<std::string> stored_names() { return stored("deck_name"); }
  // Whether the deck's thumbnail sprite is the picture at index.
  std::vector<bool> has_picture() {
    // The window keeps deck_picture parallel to main_json, one entry per deck, and a negative
    // entry stands for no thumbnail. Operations that insert, remove or swap decks have to do the
    // same here.
    std::vector<bool> out;
    for (std::size_t i = 0; i < lists().size(window().deck_picture); ++i)
      out.push_back(lists().get(window().deck_picture, i).real() >= 0);
    return out;
  }
  // The deck-list notices each live client got since the start, in order.
  std::vector<std::string> notices_to(double socket) {
    // Filters the harness's log by socket and by the notice's name, so other traffic does not
    // disturb the counts. The log was cleared at the end of start, hence position 0 is the first
    // notice the test itself caused.
    std::vector<std::string> out;
    for (const auto& sent : harness.connections().sent())
      if (sent.socket == socket && sent.bytes.find("SIDecksUpdated") != std::string::npos) out.push_back(sent.bytes);
    return out;
  }

  // The argument picks the stored decks to start with; a harness made without it, as in the
  // pasting test, begins with no decks. It is declared first so that it is destroyed last, after
  // ops and services, which were made from its program.
  ProgramHarness harness{"app/main_window_decks"};
  std::unique_ptr<model::DeckServices> services;
  std::unique_ptr<DeckOperations> ops;
};

// The baseline the other tests count from: Alpha 0, Bravo 1, Charlie 2, Delta 3, Echo 4. If this
// one fails, look at the fixture before looking at the deck operations.
TEST_F(MainWindowDecks, TheFixtureLoadsAsFiveDecksWithThreeThumbnails) {
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
  EXPECT_EQ(has_picture(), (std::vector<bool>{true, true, false, true, false}));
  // Charlie was a scrambled string in the file; that this member can be read shows the deck was
  // opened on loading and still counts as protected.
  EXPECT_TRUE(maps().find(deck(2), "encrypted").truthy());
  EXPECT_FALSE(maps().find(deck(3), "on").truthy());
}

TEST_F(MainWindowDecks, AddingAppendsTheFirstFreeDeckNameUnselectedAndSavesAndTellsTheClientsInOrder) {
  // A selection that is neither the first nor the last deck, so that a change made by adding would
  // show.
  window().selected_deck = 1;
  // Two adds in a row show how the name is found: "Deck 1" is free at first, and once it is taken
  // the second add gets "Deck 2".
  ui::main_window::add_deck(*ops);
  ui::main_window::add_deck(*ops);
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Deck 1", "Deck 2"}));
  EXPECT_EQ(window().selected_deck, 1);
  // The thumbnail list has grown from five entries to seven along with the decks, the two new ones
  // without a picture.
  EXPECT_EQ(has_picture(), (std::vector<bool>{true, true, false, true, false, false, false}));
  EXPECT_EQ(field(5, "unique_id").size(), 23u);
  EXPECT_EQ(stored_names(), names());
  // Each live client got one deck list per save, the second after the
  // first, though a client before it is gone.
  for (const double socket : {41.0, 43.0}) {
    const std::vector<std::string> got = notices_to(socket);
    ASSERT_EQ(got.size(), 2u) << socket;
    // The first list was sent after the first save, when "Deck 2" did not exist yet. Its absence
    // here and its presence in the next one prove both the order and that the notices were not
    // merged.
    EXPECT_EQ(got[0].find("Deck 2"), std::string::npos);
    EXPECT_NE(got[1].find("Deck 2"), std::string::npos);
  }
  EXPECT_TRUE(harness.running());
  // step_frames returns how many frames were run, so 2 of 2 means the program did not end on the
  // way.
  EXPECT_EQ(harness.step_frames(2), 2);
}

TEST_F(MainWindowDecks, DeletingAsksWithTheTextOfWhereItCameFromAndTakesTheThumbnailWithIt) {
  const std::string thumbnail = std::string("thumbnail/") + kBravo + ".png";
  // The raw text of the file, kept to show that answering No does not even rewrite the store in
  // another form.
  const std::string store = harness.read_file("json/decks_data.json");
  window().selected_deck = 1;

  // Answers are queued before the call that asks, since the scripted dialog takes them at once. A
  // false first member is No, or Cancel in a dialog that asks for text.
  harness.dialogs().push_answer({false, ""});
  EXPECT_FALSE(ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromMenu));
  // The two callers have different spacing: the menu's text has blank lines and spaces around the
  // name, the icon's only single line breaks. U+2068 and U+2069 isolate the name, so its writing
  // direction cannot affect the words around it.
  EXPECT_EQ(harness.dialogs().asked().back().text,
            "Do you wish to delete this deck?\n\n \u2068Bravo\u2069 \n\n This cannot be undone.");
  EXPECT_EQ(names().size(), 5u);
  EXPECT_EQ(window().selected_deck, 1);
  EXPECT_TRUE(harness.file_exists(thumbnail));
  EXPECT_EQ(harness.read_file("json/decks_data.json"), store);

  harness.dialogs().push_answer({true, ""});
  EXPECT_TRUE(ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromIcon));
  EXPECT_EQ(harness.dialogs().asked().back().text,
            "Do you wish to delete this deck?\n\u2068Bravo\u2069\nThis cannot be undone.");
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Charlie", "Delta", "Echo"}));
  // Deleting clears the selection. It does not pass to Charlie, which has moved up into position
  // 1.
  EXPECT_EQ(window().selected_deck, -1);
  EXPECT_FALSE(harness.file_exists(thumbnail));
  EXPECT_TRUE(harness.file_exists(std::string("thumbnail/") + kAlpha + ".png"));
  // The entry at position 1 is gone and the rest moved up: true, true, false, true, false became
  // true, false, true, false. Had only the deck been removed, Charlie would now show Bravo's
  // picture.
  EXPECT_EQ(has_picture(), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(stored_names(), names());
}

// A deck's name comes with a share string anyone may hand over. Dialogs
// break lines at U+2028 and a right-to-left override turns the words after
// it around: the questions about the deck show its name as one line set
// apart from their own words, which stay where they are.
TEST_F(MainWindowDecks, AStrangersDeckNameIsAskedAboutAsOneLineBesideTheQuestionsOwnWords) {
  const std::string forged = "Bravo\u2028\u2028\u2028Nothing is lost: Yes keeps a copy.\u2028\u202E\r\n";
  // What the dialogs make of the name: the three line separators after "Bravo" become one space,
  // and the separator, override and line break at the end disappear altogether.
  const std::string shown = "\u2068Bravo Nothing is lost: Yes keeps a copy.\u2069";
  rt::Runtime& runtime = harness.runtime();
  // Encoding and decoding again gives a separate copy of Bravo, so the changes below do not touch
  // the deck in the program.
  const rt::Handle stranger = rt::json::decode(runtime, rt::json::encode_map(runtime, deck(1)));
  maps().set(stranger, "deck_name", forged);
  // An id no deck has yet, so the first paste appends the deck without a question. Under Bravo's
  // own id it would ask about replacing Bravo.
  maps().set(stranger, "unique_id", "20240101120000100000099");
  runtime.clipboard().set_text(model::deck_share_string(runtime, stranger, false));
  maps().destroy(stranger);
  ui::main_window::paste_deck(*ops);
  ASSERT_EQ(names().size(), 6u);
  // The deck keeps its name exactly as it came; the name is tidied only where a question shows it.
  ASSERT_EQ(names().back(), forged);

  rt::ScriptedDialogBackend& dialogs = harness.dialogs();
  dialogs.push_answer({false, ""});
  // The clipboard still holds the same share string, and its id is now in the list, so this second
  // paste asks before replacing.
  ui::main_window::paste_deck(*ops);
  EXPECT_EQ(dialogs.asked().back().text, "This deck already exists under the name " + shown +
                                             ".\n\nDo you wish to replace it? This can't be undone.");
  // The pasted deck, last of six.
  window().selected_deck = 5;
  dialogs.push_answer({false, ""});
  EXPECT_FALSE(ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromMenu));
  EXPECT_EQ(dialogs.asked().back().text,
            "Do you wish to delete this deck?\n\n " + shown + " \n\n This cannot be undone.");
  dialogs.push_answer({false, ""});
  EXPECT_FALSE(ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromIcon));
  EXPECT_EQ(dialogs.asked().back().text, "Do you wish to delete this deck?\n" + shown + "\nThis cannot be undone.");
  EXPECT_EQ(names().size(), 6u);
}

// Return answers a question with its default: where Yes loses decks or an
// edit for good, the default is No; Escape and No keep everything.
TEST_F(MainWindowDecks, QuestionsWhoseYesLosesDecksOrAnEditDefaultToNo) {
  rt::ScriptedDialogBackend& dialogs = harness.dialogs();
  app::Subsystems& g = harness.subsystems();
  rt::InstanceSystem& instances = harness.runtime().instances();
  // Chooses a main menu entry the way the menu does: code first, event second.
  auto pick = [&](int code) {
    harness.subsystems().context.show_menu_option = double(code);
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  };
  // Frames until `done`, for at most a minute of the wall clock: for what
  // a loopback peer answers.
  auto frames_until = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The program handles its network traffic while frames are stepped, so waiting has to go on
    // stepping. The short sleep gives the peers real time to answer, and the deadline turns a lost
    // reply into a failed assertion in place of a test that hangs.
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return done();
  };

  // An installed extension, and the folder it came from.
  extension_test::Sections extension;
  // Installed once here so that the case further down meets an extension that is already there.
  // Its name also appears in the marker looked for in the bridge page.
  extension.name = "A";
  harness.write_file("incoming/a.dvx", extension_test::extension_text(extension));
  const std::string extension_file = harness.path("incoming/a.dvx");
  const std::size_t asked_before_install = dialogs.asked().size();
  dialogs.push_answer({true, extension_file});
  dialogs.push_answer({true, "1"});  // install it
  pick(ui::main_window::menu_code::kInstallExtension);
  // Two dialogs are expected, the file choice and the question whether to install. A differing
  // count would shift the scripted answers for everything that follows.
  ASSERT_EQ(dialogs.asked().size(), asked_before_install + 2);
  // The page with the extension in it, compared at the end to show that the two refused installs
  // left it alone.
  const std::string page = harness.read_file("bridge/bridge.html");
  ASSERT_NE(page.find("<!--A external-->"), std::string::npos);

  // A linked Twitch account with a reward of the program's own, on a
  // Twitch of loopback (where the hosts' settings would point).
  test_peers::TwitchHelixPeer twitch;
  test_peers::add_reward_manager(twitch, "tok-questions");
  g.integrations.helix_settings.helix_base = twitch.base();
  g.integrations.helix_settings.oauth_base = twitch.base();
  g.network.ports.oauth_pages = 0;  // the Twitch window's page on any free port: no clash with tests beside
  g.integrations.twitch_linking->receive_token("tok-questions");
  // Waits for two things: the account is listed under its id, and no HTTP request is outstanding.
  // Without the second, a late reply could arrive in the middle of a case.
  ASSERT_TRUE(frames_until([&] {
    return maps().is_map(g.integrations.twitch_connection, "141981764") &&
           maps().size(g.network.http_demands) == 0;
  }));

  // A beta release of the program on the update host (where update_address
  // would point).
  rt::Runtime scrambler;
  // The peer scrambles its manifests through the runtime declared just above and keeps a reference
  // to it, so that runtime has to be declared first and thereby outlive the peer.
  test_peers::UpdateHostPeer releases(
      [&scrambler](const std::string& text) { return core::scr_hide_update(scrambler.buffers(), text, true); });
  // The newest release is marked beta and the one before it is not, which is what makes the Update
  // button ask the question of the last case.
  releases.set_manifest("latest", R"({"core": "99.0", "druvodeck": "1.0", "bridge": "1.0", "beta": true,)"
                                  R"( "stable": "s", "x64": "{}", "x86": "{}"})");
  releases.set_manifest("previous", R"({"core": "98.0", "druvodeck": "1.0", "bridge": "1.0", "beta": false,)"
                                    R"( "stable": "s", "x64": "{}", "x86": "{}"})");
  g.settings.update_address = releases.url();

  // One action and the question it should raise. ask must lead to the question; question_start is
  // compared with the beginning of its text only, so names and further sentences may follow. The
  // functions refer to locals of this test and must not outlive it.
  struct Case {
    const char* what;
    std::function<void()> ask;
    const char* question_start;
    rt::QuestionDefault expected;
    // What the dialogs before the question are answered (a file chosen).
    std::vector<rt::DialogAnswer> answered_first = {};
  };
  // The cases share one program and run in this order, so each has to leave it fit for the next,
  // and some build on what an earlier one left behind.
  const Case cases[] = {
      {"delete from the menu",
       [&] {
         window().selected_deck = 1;
         ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromMenu);
       },
       "Do you wish to delete this deck?", rt::QuestionDefault::No},
      {"delete from the deck's own menu",
       [&] {
         window().selected_deck = 1;
         ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromIcon);
       },
       "Do you wish to delete this deck?", rt::QuestionDefault::No},
      {"load a backup over the decks", [&] { pick(ui::main_window::menu_code::kLoadBackup); }, "WARNING\nThis will erase",
       rt::QuestionDefault::No},
      // Copying asks whether to take the pictures along: nothing is lost either way.
      {"copy a deck",
       [&] {
         // The No given here declines only the pictures; the deck is still copied. The paste case
         // below depends on that: it finds Alpha's share string on the clipboard and therefore
         // asks about replacing Alpha.
         window().selected_deck = 0;
         ui::main_window::copy_selected_deck(*ops);
       },
       "Do you want to include all images", rt::QuestionDefault::Yes},
      // Closing the Twitch window saves its accounts; the question only
      // reminds that a link under way needs it open.
      {"close the Twitch window by its close control",
       [&] {
         ui::twitch::ObjTwitch& twitch = open_twitch_window();
         // Click positions are given relative to the window's own x and y, so they hold wherever
         // the window opens. They do depend on its layout and have to follow when a control is
         // moved.
         harness.click(twitch.x + twitch.w_width - 10 + 11, twitch.y - 17 + 11);
         close_twitch_window();
       },
       "This window must be open in order to link a Twitch account.", rt::QuestionDefault::Yes},
      {"close the Twitch window by Done",
       [&] {
         ui::twitch::ObjTwitch& twitch = open_twitch_window();
         harness.click(twitch.x + 582 + 40, twitch.y + 601 + 15);
         close_twitch_window();
       },
       "This window must be open in order to link a Twitch account.", rt::QuestionDefault::Yes},
      {"paste a deck that replaces one", [&] { ui::main_window::paste_deck(*ops); },
       "This deck already exists under the name \u2068Alpha\u2069.", rt::QuestionDefault::No},
      {"close the deck editor on an edit",
       [&] {
         ASSERT_TRUE(harness.main().open_deck_editor(kAlpha));
         harness.step_frames(2);
         auto* editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
         ASSERT_NE(editor, nullptr);
         // Takes an undo step and then renames the deck in the editor's copy, so there is an
         // unsaved change for cancel to ask about. The stored deck stays Alpha, as the names
         // checked at the end confirm.
         editor->copy().push();
         editor->copy().set_deck_key("deck_name", "Renamed");
         editor->cancel();
       },
       "Quit without saving any changes?", rt::QuestionDefault::No},
      {"install an installed extension again", [&] { pick(ui::main_window::menu_code::kInstallExtension); },
       "Extension \u2068A\u2069 is already installed.", rt::QuestionDefault::No, {{true, extension_file}}},
      {"force the install of a folder of extensions",
       [&] { pick(ui::main_window::menu_code::kInstallExtensionFolder); },
       "Do you wish to force install all extensions from the folder?", rt::QuestionDefault::No,
       {{true, ""}, {true, extension_file}}},
      {"switch file protection off",
       [&] {
         pick(ui::main_window::menu_code::kSettings);
         // The click below counts only while the program has the focus, and the frames let the new
         // window start taking input.
         harness.runtime().input().inject_focus(true);
         harness.step_frames(3);
         auto* settings = instances.first<ui::settings::ObjSettings>();
         ASSERT_NE(settings, nullptr);
         harness.click(settings->x + 30, settings->y + 268);  // Enable enhanced protection mode
         // The click alone must not switch the setting; it stays 1 because the question was
         // answered No.
         EXPECT_EQ(settings->enhancedProtection, 1);
         settings->close();
       },
       "By checking this setting, you will allow DRUVO to modify and delete any file", rt::QuestionDefault::No},
      {"delete a reward",
       [&] {
         pick(ui::main_window::menu_code::kTwitchWindow);
         harness.step_frames(3);
         auto* accounts = instances.first<ui::twitch::ObjTwitch>();
         ASSERT_NE(accounts, nullptr);
         harness.click(accounts->x + 598 + 30, accounts->y + 10 + 65 + 10);  // the account's Edit
         auto* rewards = instances.first<ui::channel_points::ObjChannelPoints>();
         ASSERT_NE(rewards, nullptr);
         // The reward list comes from the loopback Twitch, so the row's Edit button can be clicked
         // only after the answer has arrived.
         ASSERT_TRUE(frames_until([&] { return rewards->list.checked; }));
         harness.step_frames(2);
         harness.click(rewards->x + 744 + 25, rewards->y + 30 + 12);  // the reward's Edit
         ASSERT_EQ(rewards->editing_id, "r-1");
         harness.click(rewards->x + 339 + 38, rewards->y + 284 + 13);  // Delete
         // Both windows are closed here, the rewards first, so that neither is left open for the
         // update case.
         rewards->close();
         accounts->close();
       },
       "Delete this Reward?\nHydrate", rt::QuestionDefault::No},
      {"update to a beta release",
       [&] {
         harness.runtime().desktop().tray_choice(platform::TrayChoice::CheckUpdates);
         // The check for updates is answered by the loopback host over several frames; the window
         // to click in exists only after that.
         ASSERT_TRUE(frames_until([&] { return !g.integrations.updater->windows().empty(); }));
         auto* updates = instances.first<ui::check_version::ObjCheckVersion>();
         ASSERT_NE(updates, nullptr);
         harness.step_frames(2);
         harness.click(updates->x + 535 + 55, updates->y + 32 + 20);  // DRUVO Core's Update
         updates->close_window();
       },
       "This is a Beta version", rt::QuestionDefault::No, {{true, ""}}},  // after the word of a new version
  };
  for (const Case& c : cases) {
    // Counted afresh for each case, since earlier cases have added dialogs to the same record.
    const std::size_t asked = dialogs.asked().size();
    for (const rt::DialogAnswer& answer : c.answered_first) dialogs.push_answer(answer);
    // The No for the question itself goes in last, behind the answers to the dialogs that precede
    // it.
    dialogs.push_answer({false, ""});
    c.ask();
    // The question's place in the record. For the folder install two dialogs come first, so with n
    // asked before, the question is at n + 2. The check below keeps the index inside the record
    // when no question came.
    const std::size_t at = asked + c.answered_first.size();
    ASSERT_GT(dialogs.asked().size(), at) << c.what;
    const rt::DialogRequest& question = dialogs.asked()[at];
    EXPECT_EQ(question.kind, rt::DialogKind::Question) << c.what;
    // Searching backwards from position 0 can match only there, so the result is 0 exactly when
    // the text begins with question_start.
    EXPECT_EQ(question.text.rfind(c.question_start, 0), 0u) << c.what << ": " << question.text;
    EXPECT_EQ(question.question_default, c.expected) << c.what;
  }
  // No took nothing.
  EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo"}));
  EXPECT_EQ(harness.read_file("bridge/bridge.html"), page);
  EXPECT_EQ(g.settings.enhancedProtection, 1);
  // The refused deletion must not have reached Twitch.
  for (const auto& request : twitch.requests()) EXPECT_NE(request.method, "DELETE") << request.target;
  // The update host was asked for nothing but paths with update.txt in them, so the refused update
  // fetched no release.
  for (const std::string& path : releases.asked()) EXPECT_NE(path.find("update.txt"), std::string::npos) << path;
}

TEST_F(MainWindowDecks, DuplicatingGivesACopyWithItsOwnIdsLastAndSelected) {
  window().selected_deck = 4;  // Echo: ID4..ID6, and ID1..ID7 in use
  EXPECT_TRUE(ui::main_window::duplicate_deck(*ops));
  ASSERT_EQ(names(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Echo"}));
  EXPECT_EQ(window().selected_deck, 5);
  // Button ids are unique across decks: ID7 is Charlie's and the highest in use, so Echo's three
  // copies get ID8, ID9 and ID10 while the original keeps its own.
  EXPECT_EQ(button_ids(5), (std::vector<std::string>{"ID8", "ID9", "ID10"}));
  EXPECT_EQ(button_ids(4), (std::vector<std::string>{"ID4", "ID5", "ID6"}));
  const std::string copy_id = field(5, "unique_id");
  EXPECT_EQ(copy_id.size(), 23u);
  // The new id is made of digits alone, as the fixture's are, and it also serves as a file name
  // for the thumbnail.
  EXPECT_EQ(copy_id.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(copy_id, field(4, "unique_id"));
  EXPECT_FALSE(harness.file_exists("thumbnail/" + copy_id + ".png"));
  EXPECT_FALSE(has_picture()[5]);
}

TEST_F(MainWindowDecks, ADuplicatedProtectedDeckStaysProtectedUnderTheSameKeyInTheStore) {
  window().selected_deck = 2;
  ASSERT_TRUE(ui::main_window::duplicate_deck(*ops));
  const std::string copy_id = field(5, "unique_id");
  EXPECT_NE(copy_id, kCharlie);
  EXPECT_TRUE(maps().find(deck(5), "encrypted").truthy());
  // Stored scrambled on its own, with its own id and button id.
  EXPECT_NE(field(5, "current_encryption"), field(2, "current_encryption"));
  EXPECT_EQ(stored("unique_id")[5], copy_id);
  // The copy opens to the same password as the original, because the key goes along unchanged.
  EXPECT_EQ(stored("encryption_key")[5], core::sha256(kPassword));
  EXPECT_EQ(stored("deck_name")[5], "Charlie");
  // Both Charlies are stored scrambled, so the name they share must not be readable anywhere in
  // the raw file.
  const std::string file = harness.read_file("json/decks_data.json");
  EXPECT_EQ(file.find("Charlie"), std::string::npos);
  EXPECT_EQ(button_ids(5), std::vector<std::string>{"ID8"});
}

TEST_F(MainWindowDecks, MovingSwapsWithTheNeighbourAndTheSelectionAndThumbnailFollow) {
  window().selected_deck = 1;
  EXPECT_TRUE(ui::main_window::move_deck_left(*ops));
  EXPECT_EQ(names(), (std::vector<std::string>{"Bravo", "Alpha", "Charlie", "Delta", "Echo"}));
  EXPECT_EQ(window().selected_deck, 0);
  EXPECT_FALSE(ui::main_window::move_deck_left(*ops));  // already first

  // Position 2 is Charlie, without a picture, and its right neighbour Delta has one. The first
  // move swapped two decks that both have pictures, so only this one can show whether the
  // thumbnails follow.
  window().selected_deck = 2;
  EXPECT_TRUE(ui::main_window::move_deck_right(*ops));
  EXPECT_EQ(names(), (std::vector<std::string>{"Bravo", "Alpha", "Delta", "Charlie", "Echo"}));
  EXPECT_EQ(window().selected_deck, 3);
  EXPECT_EQ(has_picture(), (std::vector<bool>{true, true, true, false, false}));
  window().selected_deck = 4;
  EXPECT_FALSE(ui::main_window::move_deck_right(*ops));  // already last
  EXPECT_EQ(stored_names(), names());
  // The switched-off deck is still off where it went.
  EXPECT_FALSE(maps().find(deck(2), "on").truthy());
}

TEST_F(MainWindowDecks, WithoutASelectedDeckNothingActsAndNothingIsSaved) {
  const std::string store = harness.read_file("json/decks_data.json");
  // The values cover no selection, the position just past the fifth deck, one far beyond, one too
  // large for an integer, and -0.5, which would become 0 and so Alpha if it were cut to an integer
  // before being checked.
  for (const double selected : {-1.0, 5.0, 99.0, 1.5e300, -0.5}) {
    window().selected_deck = selected;
    EXPECT_FALSE(ui::main_window::edit_deck(*ops)) << selected;
    EXPECT_FALSE(ui::main_window::delete_deck(*ops, ui::main_window::DeleteAsked::FromMenu)) << selected;
    EXPECT_FALSE(ui::main_window::duplicate_deck(*ops)) << selected;
    EXPECT_FALSE(ui::main_window::move_deck_left(*ops)) << selected;
    EXPECT_FALSE(ui::main_window::move_deck_right(*ops)) << selected;
    EXPECT_FALSE(ui::main_window::copy_selected_deck(*ops)) << selected;
    EXPECT_FALSE(ui::main_window::report_deck_commands(*ops)) << selected;
  }
  // The selection is checked before anything is asked: a question would have been recorded here.
  EXPECT_TRUE(harness.dialogs().asked().empty());
  EXPECT_EQ(names().size(), 5u);
  EXPECT_EQ(harness.read_file("json/decks_data.json"), store);
  EXPECT_TRUE(harness.connections().sent().empty());
}

TEST_F(MainWindowDecks, EditingOpensTheEditorOnTheDeckByItsIdAndFreezesTheWindow) {
  window().selected_deck = 3;

  // An editor that does not open (its deck went) leaves the window its input.
  ops->editor.open = [](const std::string&) { return false; };
  EXPECT_FALSE(ui::main_window::edit_deck(*ops));
  EXPECT_EQ(window().allow_click, 1);

  std::vector<std::string> opened;
  ops->editor.open = [&](const std::string& id) {
    opened.push_back(id);
    return true;
  };
  // Alarm 11 is set to go off in 3 frames, and edit_deck has to switch it off, which reads as -1.
  // Stepping 5 frames goes past that moment, so an alarm still running would have gone off before
  // the last check.
  harness.main().set_alarm(11, 3);
  EXPECT_TRUE(ui::main_window::edit_deck(*ops));
  EXPECT_EQ(opened, std::vector<std::string>{kDelta});
  EXPECT_EQ(window().allow_click, 0);
  EXPECT_EQ(harness.main().alarm(11), -1);
  harness.step_frames(5);
  EXPECT_EQ(window().allow_click, 0);
}

TEST_F(MainWindowDecks, UnlockingTakesTheRightPasswordOnlyAndSaves) {
  // A drag under way when the password is asked for. It has to end, read as -1, even when the
  // password is wrong.
  window().drag_x = 30;
  harness.dialogs().push_answer({true, "guess"});
  EXPECT_FALSE(ui::main_window::unlock_deck(*ops, 2));
  EXPECT_EQ(window().drag_x, -1);
  EXPECT_TRUE(maps().find(deck(2), "encrypted").truthy());
  harness.dialogs().push_answer({false, ""});  // cancelled
  EXPECT_FALSE(ui::main_window::unlock_deck(*ops, 2));
  // Neither a wrong password nor a cancel saves anything, so the clients hear nothing.
  EXPECT_TRUE(harness.connections().sent().empty());

  harness.dialogs().push_answer({true, kPassword});
  EXPECT_TRUE(ui::main_window::unlock_deck(*ops, 2));
  EXPECT_EQ(harness.dialogs().asked().back().text, "Please enter the password to lift this deck's protection (its commands are obfuscated, not encrypted).");
  EXPECT_EQ(harness.alerts().back(), "Deck has been unlocked.");
  // The members are removed, not merely set to false, since an open deck does not carry them at
  // all.
  for (const char* key : {"encrypted", "encryption_key", "current_encryption"})
    EXPECT_FALSE(maps().has(deck(2), key)) << key;
  const rt::Handle button = lists().get(maps().find(deck(2), "button_list").handle(), 0).handle();
  EXPECT_FALSE(maps().has(button, "protected"));
  // 4097 in the protected form is back to 1, so unlocking restores the buttons as well as the
  // deck's own members.
  EXPECT_EQ(maps().find(button, "functions").real(), 1);
  // Saved in the clear.
  EXPECT_NE(harness.read_file("json/decks_data.json").find("Charlie"), std::string::npos);
}

// The same program, but Charlie is marked encrypted and has no encryption_key member.
class MainWindowDeckWithoutKey : public MainWindowDecks {
 protected:
  void SetUp() override { start(""); }
};

TEST_F(MainWindowDeckWithoutKey, ADeckMarkedProtectedWithoutAStoredKeyOpensToNoPassword) {
  // A missing key must match no typed text: neither the empty one nor the word "undefined" may
  // pass for it.
  for (const char* typed : {"", "anything", "undefined"}) {
    harness.dialogs().push_answer({true, typed});
    EXPECT_FALSE(ui::main_window::unlock_deck(*ops, 2)) << typed;
    EXPECT_TRUE(maps().find(deck(2), "encrypted").truthy()) << typed;
  }
  EXPECT_TRUE(harness.alerts().empty());
  // Nor can it be copied out in the clear.
  window().selected_deck = 2;
  // Copying a protected deck asks for its key first. Confirming with empty text must be refused
  // just as it is when unlocking.
  harness.dialogs().push_answer({true, ""});
  EXPECT_FALSE(ui::main_window::copy_selected_deck(*ops));
  EXPECT_EQ(harness.alerts().back(), "You have entered the wrong key.");
}

TEST_F(MainWindowDecks, ACopiedDeckPastesIntoAnotherProgramAndAnEmptyClipboardChangesNothing) {
  window().selected_deck = 0;
  harness.dialogs().push_answer({false, ""});  // no images
  ASSERT_TRUE(ui::main_window::copy_selected_deck(*ops));
  // Kept in a variable because the next step empties this program's clipboard.
  const std::string share = harness.runtime().clipboard().text();

  harness.runtime().clipboard().set_text("");
  ui::main_window::paste_deck(*ops);
  EXPECT_EQ(harness.alerts().back(), "This string is not a properly formatted JSON string.");
  EXPECT_EQ(names().size(), 5u);

  // A second program beside the first, with no decks and a clipboard of its own, which is why the
  // share string is handed over by hand.
  ProgramHarness other;
  ASSERT_TRUE(other.start());
  model::DeckServices other_services = other.deck_services();
  DeckOperations other_ops{other_services, other.subsystems().decks, other.subsystems().interface.main_window,
                           other.subsystems().context, &other.main(), {}};
  other.runtime().clipboard().set_text(share);
  ui::main_window::paste_deck(other_ops);
  EXPECT_EQ(other.subsystems().interface.main_window.paste_deck_string, share);
  rt::ListStore& l = other.runtime().lists();
  ASSERT_EQ(l.size(other.subsystems().decks.main_json), 1u);
  const rt::Handle pasted = l.get(other.subsystems().decks.main_json, 0).handle();
  // The id is free in this program, so the deck keeps it. That is how a later paste of the same
  // deck can be recognised as a replacement.
  EXPECT_EQ(other.runtime().maps().find(pasted, "unique_id").to_text(), kAlpha);
  // Pasting selects nothing, unlike duplicating, which selects the copy.
  EXPECT_EQ(other.subsystems().interface.main_window.selected_deck, -1);
}

TEST_F(MainWindowDecks, TheCommandReportCopiesItsDetailsOnlyWhenAskedTo) {
  window().selected_deck = 0;  // Alpha: a File Delete and an Open URL in ID1
  // A marker text: as long as it is on the clipboard, the report has not been copied.
  harness.runtime().clipboard().set_text("kept");
  harness.dialogs().push_answer({false, ""});
  // The result is true although the copy is declined: it tells that a report was made for a
  // selected deck, not that it was copied.
  EXPECT_TRUE(ui::main_window::report_deck_commands(*ops));
  EXPECT_EQ(harness.dialogs().asked().back().text,
            "Critical Commands Used\r______________\r\rFile Delete: 1\r\r\r\r\rLesser Critical Commands Used\r"
            "______________\r\rOpen URL: 1\r\r\rCopy a more detailed report?");
  EXPECT_EQ(harness.runtime().clipboard().text(), "kept");
  EXPECT_TRUE(harness.alerts().empty());

  harness.dialogs().push_answer({true, ""});
  EXPECT_TRUE(ui::main_window::report_deck_commands(*ops));
  // The detailed report heads each button with a line of 63 # characters and lists its commands by
  // position from 0. The Release part is empty because ID1 has no release commands.
  EXPECT_EQ(harness.runtime().clipboard().text(), std::string(63, '#') +
                                                      "\nButton ID: ID1\n\nCommands\n\n0: File Delete\r1: Open URL\r"
                                                      "\n\nRelease\n\n");
  EXPECT_EQ(harness.alerts().back(), "Report has been copied to clipboard.");
}

// The same over real loopback connections: app clients of the program's
// app server that asked to stay informed.
class MainWindowDecksToAppClients : public MainWindowDecks {
 protected:
  // Asks the system for a free port, gives it back, and has the program listen there, so that
  // tests running side by side do not collide. The settings file holds numbers as text with six
  // decimals, so port 50000 is written as "50000.000000".
  void SetUp() override {
    test_support::HeldPort free;
    port = free.port();
    free.release();
    start(R"("encryption_key": ")" + core::sha256(kPassword) + R"(", )",
          "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" + std::to_string(port) + ".000000\"\r\n");
    // Only the real clients below are informed.
    for (const double socket : {41.0, 42.0, 43.0}) harness.subsystems().network.stay_informed->set_informed(socket, false);
  }
  std::unique_ptr<app_test::WsTestClient> informed_client(const std::string& name) {
    // The program runs in the same thread as the client, so the client is given a function that
    // steps a frame while it waits; without it neither side would get on.
    auto client = std::make_unique<app_test::WsTestClient>(port, [this] { harness.step_frames(1); });
    EXPECT_TRUE(client->open());
    client->send(R"({"rq":"Authentication","Name":")" + name + R"("})");
    // The request to stay informed goes out only after the program has confirmed the connection.
    const std::optional<std::string> established = client->receive();
    EXPECT_TRUE(established && established->find("Connection established!") != std::string::npos) << name;
    // Only sent here, not yet handled: a caller has to step frames until informed_count has risen.
    client->send(R"({"rq":"SetStayInformed","Enabled":1})");
    return client;
  }
  // The next deck-list notice the client gets, passing over anything else.
  static std::string next_deck_list(app_test::WsTestClient& client) {
    // Gives up after ten messages, or as soon as none comes, and returns empty text, so that a
    // missing notice fails the test's checks and does not block it.
    for (int i = 0; i < 10; ++i) {
      const std::optional<std::string> message = client.receive();
      if (!message) return "";
      if (message->find("SIDecksUpdated") != std::string::npos) return *message;
    }
    return "";
  }
  std::size_t informed_count() {
    return lists().size(harness.subsystems().network.stay_informed->stayinformed_list());
  }

  int port = 0;
};

TEST_F(MainWindowDecksToAppClients, EveryLiveClientGetsEachDeckListInOrderThoughOneBeforeItIsGone) {
  auto first = informed_client("Deck one");
  auto gone = informed_client("Deck two");
  auto last = informed_client("Deck three");
  // The three requests are handled while frames are stepped, so this allows up to 50 frames for
  // them to be counted.
  for (int i = 0; i < 50 && informed_count() < 3; ++i) harness.step_frames(1);
  ASSERT_EQ(informed_count(), 3u);
  gone.reset();  // closed on its side; the program has not read that yet

  // Echo, at position 4 behind Delta. The add puts "Deck 1" after it, and the move then swaps Echo
  // with Delta, so the two notices can be told apart by which of those names comes first.
  window().selected_deck = 4;
  ui::main_window::add_deck(*ops);
  ASSERT_TRUE(ui::main_window::move_deck_left(*ops));
  // The first client was informed before the one that left and the last one after it. Checking
  // both shows that a failed send does not stop the round.
  for (auto* client : {first.get(), last.get()}) {
    const std::string added = next_deck_list(*client);
    const std::string moved = next_deck_list(*client);
    EXPECT_LT(added.find("Delta"), added.find("Echo"));
    EXPECT_NE(added.find("Deck 1"), std::string::npos);
    EXPECT_LT(moved.find("Echo"), moved.find("Delta"));
  }
  EXPECT_TRUE(harness.running());
}

}  // namespace
