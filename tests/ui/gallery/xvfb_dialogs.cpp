// The built program's dialogs as a new user meets them: pressed from a
// companion app, shown by whatever the program makes at its first dialog
// (the desktop's real zenity, or its own window without one), and answered
// by hand on a private X server. Nothing here sets a dialog backend.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ws_test_client.h"
#include "core/hashing/scramble.h"
#include "druvo_process.h"
#include "peers/twitch_chat_peer.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "ui/frame/tool_window.h"
#include "ui/widgets/buttons.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_test::x11::DruvoProcess;
using ui_test::x11::file_text;
using ui_test::x11::Key;
using ui_test::x11::wait_until;

constexpr const char* kQuestion = "Which scene next?";
constexpr const char* kSceneQuestion = "Which scene now?";
constexpr const char* kViewersQuestion = "A viewer asks";
constexpr const char* kMessage = "Scene is live";
constexpr std::size_t kMostOpen = rt::DialogService::kMostOpenAsync;

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// "ask" asks and keeps the answer in answers.ini, and so does "scene", which
// offers "Intro"; "tell" shows a message
// box without waiting for it and counts itself; "viewer" is the streamer's
// button on the chat command "!ask *", which counts the runs that asked and
// those that went on past the question.
std::string decks() {
  return std::string(R"({"default": [
  {"deck_name": "Dialogs", "unique_id": "20240101120000100000009", "on": true, "button_list": [
    {"button_id": "ask", "overlappable": true, "triggers": [], "command_list": [
      {"pos": 0, "cmd": 214, "ms": 0, "b0": ")") +
         kQuestion + R"(", "b1": "", "b2": "answer"},
      {"pos": 1, "cmd": 126, "ms": 0, "b0": "answers", "b1": "answers", "b2": "last", "b3": "/$answer$/"}]},
    {"button_id": "scene", "overlappable": true, "triggers": [], "command_list": [
      {"pos": 0, "cmd": 214, "ms": 0, "b0": ")" +
         kSceneQuestion + R"(", "b1": "Intro", "b2": "answer"},
      {"pos": 1, "cmd": 126, "ms": 0, "b0": "answers", "b1": "answers", "b2": "last", "b3": "/$answer$/"}]},
    {"button_id": "tell", "overlappable": true, "triggers": [], "command_list": [
      {"pos": 0, "cmd": 141, "ms": 0, "b0": ")" +
         kMessage + R"(", "v0": false},
      {"pos": 1, "cmd": 161, "ms": 0, "b0": "told", "b1": "+=", "b2": "\"x\""}]},
    {"button_id": "viewer", "overlappable": true, "triggers": [{"trg": 0, "message": "!ask *"}], "command_list": [
      {"pos": 0, "cmd": 161, "ms": 0, "b0": "asked", "b1": "+=", "b2": "\"x\""},
      {"pos": 1, "cmd": 214, "ms": 0, "b0": ")" +
         kViewersQuestion + R"(", "b1": "", "b2": "guess"},
      {"pos": 2, "cmd": 161, "ms": 0, "b0": "went_on", "b1": "+=", "b2": "\"x\""}]}
  ]}
], "crc_list": {}, "image_list": []})";
}

// The value of a key in an INI file the program wrote, quotes taken off;
// "" while it has none.
std::string ini_value(const std::string& path, const std::string& key) {
  std::istringstream lines(file_text(path));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with(key + "=")) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

// A zenity the program started: its process and its words.
struct Zenity {
  pid_t pid = 0;
  std::vector<std::string> words;
  bool asks(std::string_view kind, std::string_view text) const {
    return std::find(words.begin(), words.end(), kind) != words.end() &&
           std::find(words.begin(), words.end(), "--text=" + std::string(text)) != words.end();
  }
};

// The zenity processes `parent` started that still run.
std::vector<Zenity> zenities_of(pid_t parent) {
  std::vector<Zenity> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ...": the name may hold anything, so the
    // fields are read after its last parenthesis.
    const std::string stat = file_text("/proc/" + name + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid != parent || state == "Z") continue;
    Zenity zenity{static_cast<pid_t>(std::stol(name)), {}};
    std::istringstream words(file_text("/proc/" + name + "/cmdline"));
    for (std::string word; std::getline(words, word, '\0');) zenity.words.push_back(word);
    if (!zenity.words.empty() && fs::path(zenity.words.front()).filename() == "zenity") found.push_back(zenity);
  }
  ::closedir(proc);
  return found;
}

// The programs this process starts trust the certificate as they trust the
// system's, for as long as this lives.
class TrustedByChildren {
 public:
  explicit TrustedByChildren(const std::string& pem) { ::setenv("SSL_CERT_FILE", pem.c_str(), 1); }
  ~TrustedByChildren() { ::unsetenv("SSL_CERT_FILE"); }
  TrustedByChildren(const TrustedByChildren&) = delete;
  TrustedByChildren& operator=(const TrustedByChildren&) = delete;
};

// A fake Twitch chat whose certificate the programs this process starts
// trust, set before the chat's thread starts and taken away after it ended,
// so that no thread reads the environment while it changes.
struct FakeChat {
  test_peers::TestCertificate certificate;
  const TrustedByChildren trusted{certificate.certificate_pem()};
  test_peers::TwitchChatPeer chat{certificate};
};

class XvfbDialogs : public ui_test::x11::ProgramOnX {
 protected:
  XvfbDialogs() : ProgramOnX("xvfb_dialogs") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    test_support::HeldPort free;
    port_ = free.port();
    free.release();
    fs::create_directories(home.path() + "json");
    write(home.path() + "json/decks_data.json", decks());
    write(home.path() + "settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                            std::to_string(port_) + ".000000\"\r\n" + extra_settings_);
  }

  // The desktop's own zenity, found first on the program's PATH.
  std::string with_zenity() {
    const std::string programs = scratch.path() + "programs/";
    fs::create_directories(programs);
    fs::create_symlink("/usr/bin/zenity", programs + "zenity");
    return programs;
  }

  // A companion app logged in as the program's own Deck app.
  std::unique_ptr<app_test::WsTestClient> companion(DruvoProcess& druvo) {
    const auto deadline = std::chrono::steady_clock::now() + ui_test::x11::kPatience;
    while (std::chrono::steady_clock::now() < deadline && druvo.running()) {
      auto client = std::make_unique<app_test::WsTestClient>(port_, [] { std::this_thread::sleep_for(5ms); });
      if (client->open()) {
        client->send(R"({"rq":"Authentication","Name":"DRUVO Deck"})");
        const auto established = client->receive(5000);
        if (established && established->find("Connection established!") != std::string::npos) return client;
        return nullptr;
      }
      std::this_thread::sleep_for(50ms);
    }
    return nullptr;
  }
  // The program's window found and holding still, and a companion app
  // logged in.
  std::unique_ptr<app_test::WsTestClient> in_own_window(DruvoProcess& druvo) {
    find_window(druvo);
    if (HasFatalFailure()) return nullptr;
    [&] { ASSERT_TRUE(settled()) << shot("start"); }();
    if (HasFatalFailure()) return nullptr;
    return companion(druvo);
  }
  static void press_from(app_test::WsTestClient& app, const std::string& button) {
    app.send(R"({"rq":"TriggerButton","ButtonId":")" + button + R"("})");
  }
  // How many runs marked the global text variable, as the app server
  // tells it.
  static std::size_t marks(app_test::WsTestClient& app, const std::string& name) {
    const std::string text = global(app, name);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), 'x'));
  }
  // A global text variable as the app server tells it ("" while unset).
  static std::string global(app_test::WsTestClient& app, const std::string& name) {
    app.send(R"({"rq":"GetVariable","id":1,"ButtonId":"global","Variable":")" + name + R"("})");
    for (int i = 0; i < 20; ++i) {
      const auto reply = app.receive(2000);
      if (!reply) return "no reply";
      if (reply->find(R"("upd":"Ping")") != std::string::npos) app.send(R"({"rq":"Pong"})");
      const std::size_t at = reply->find(R"("Value": )");
      if (at == std::string::npos) continue;
      const std::size_t from = at + 9;
      if (reply->compare(from, 1, "\"") != 0) return {};
      return reply->substr(from + 1, reply->find('"', from + 1) - from - 1);
    }
    return "no reply";
  }

  std::string answers() const { return ini_value(home.path() + "answers.ini", "last"); }

  void stroke(Key key) {
    x->key(x->keycode(key), true);
    x->key(x->keycode(key), false);
    x->sync();
    std::this_thread::sleep_for(100ms);
  }
  void enter() { stroke(Key::Return); }
  // `keycode` pressed while `held` is down, as a person does it.
  void chord(Key held, int keycode) {
    for (const auto& [code, down] : {std::pair{x->keycode(held), true}, std::pair{keycode, true},
                                     std::pair{keycode, false}, std::pair{x->keycode(held), false}}) {
      x->key(code, down);
      x->sync();
      std::this_thread::sleep_for(100ms);
    }
  }


  // The zenity's window once it is drawn and holds still, given the focus:
  // what is typed from then on reaches it.
  std::uint64_t zenity_window(const Zenity& zenity) {
    std::uint64_t shown = 0;
    if (!wait_until([&] { return (shown = x->window_of(zenity.pid)) != 0; })) return 0;
    int w = 0, h = 0;
    x->size(shown, w, h);
    wait_until([&] {
      const rt::Image first = x->read_window(shown, w, h);
      std::this_thread::sleep_for(300ms);
      return first.pixels == x->read_window(shown, w, h).pixels;
    });
    x->focus(shown);
    std::this_thread::sleep_for(ui_test::x11::kBetweenEvents);
    return shown;
  }

  // The zenity that asks `text` and was not among `seen`, once it runs.
  std::optional<Zenity> new_zenity(pid_t parent, std::string_view kind, std::string_view text,
                                   const std::set<pid_t>& seen) {
    std::optional<Zenity> found;
    wait_until([&] {
      for (const Zenity& zenity : zenities_of(parent))
        if (zenity.asks(kind, text) && !seen.contains(zenity.pid)) found = zenity;
      return found.has_value();
    });
    return found;
  }

  // The program's chat account set to log in to `chat` at start-up.
  void log_in_to(const test_peers::TwitchChatPeer& chat) {
    {
      rt::Runtime runtime;
      write(home.path() + "json/twitch.json",
            R"({"1001": {"login": "streamer", "display_name": "StreamerOne", "token": ")" +
                core::scr_hide_password(runtime.buffers(), "good-token", true) +
                R"(", "default_chat": true, "join_channel": true, "expire": 99999}})");
    }
    std::ofstream(home.path() + "settings.ini", std::ios::app)
        << "auto_connect_twitch_chat=\"1.000000\"\r\ntwitch_chat_host=\"localhost\"\r\ntwitch_chat_port=\""
        << chat.port() << ".000000\"\r\n";
  }
  // The program started with the desktop's zenity, its chat account logged
  // in to `chat` and a companion app logged in to it; nullptr (the failure
  // told) when one of them did not come.
  std::unique_ptr<app_test::WsTestClient> start_chatting(const test_peers::TwitchChatPeer& chat,
                                                         std::unique_ptr<DruvoProcess>& druvo, bool zenity = true) {
    log_in_to(chat);
    druvo = std::make_unique<DruvoProcess>(home.path(), server.display(), scratch.path(),
                                           zenity ? with_zenity() : std::string());
    find_window(*druvo);
    if (HasFatalFailure()) return nullptr;
    auto app = companion(*druvo);
    if (!app) ADD_FAILURE() << "no companion app\n" << druvo->output();
    if (app && !wait_until([&] { return !chat.received_starting("JOIN").empty(); })) {
      ADD_FAILURE() << "the chat was not joined\n" << druvo->output();
      app.reset();
    }
    return app;
  }
  static void viewer_says(test_peers::TwitchChatPeer& chat, const std::string& message) {
    chat.send("@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :" + message + "\r\n");
  }
  std::size_t open_asking(DruvoProcess& druvo, std::string_view text) {
    const std::vector<Zenity> open = zenities_of(druvo.pid());
    return static_cast<std::size_t>(
        std::count_if(open.begin(), open.end(), [&](const Zenity& z) { return z.asks("--entry", text); }));
  }

  // What the rectangle of the window covers, as the window shows it now.
  std::vector<std::uint32_t> pixels_of(const rt::DialogRect& rect) {
    const rt::Image image = x->read_window(window, width, height);
    std::vector<std::uint32_t> pixels;
    for (int y = std::max(0, static_cast<int>(rect.y1)); y <= std::min(height - 1, static_cast<int>(rect.y2)); ++y)
      for (int x_at = std::max(0, static_cast<int>(rect.x1)); x_at <= std::min(width - 1, static_cast<int>(rect.x2));
           ++x_at)
        pixels.push_back(image.pixels[static_cast<std::size_t>(y * width + x_at)]);
    return pixels;
  }

  // Where the streamer's text input asking `text` stands in the window.
  rt::WindowDialogLayout streamers_input(const char* text) const {
    rt::DialogRequest request;
    request.kind = rt::DialogKind::TextInput;
    request.text = text;
    request.source = rt::Side::Streamer;
    return ui_test::x11::window_dialog_layout(request, width, height);
  }
  // An xclip that holds `text` as the desktop's clipboard; false (the
  // failure told) when it did not come to hold it.
  bool hold_in_xclip(std::unique_ptr<ui_test::x11::DesktopTool>& xclip, const std::string& text) {
    xclip = std::make_unique<ui_test::x11::DesktopTool>(
        server.display(), std::vector<std::string>{"xclip", "-in", "-quiet", "-selection", "clipboard"},
        scratch.path(), text);
    if (wait_until([&] { return x->clipboard_held() || !xclip->running(); }) && xclip->running()) return true;
    ADD_FAILURE() << "xclip does not hold the text: " << xclip->errors();
    return false;
  }

  int port_ = 0;
  std::string extra_settings_;
};

// Started from a menu (no terminal reads its stderr) on a program folder
// that is not there, the program says why in a window: the desktop's zenity,
// or without it SDL's own box, which needs no other program. It ends once
// the window is closed.
TEST_F(XvfbDialogs, AStartThatFailsSaysWhyInTheDesktopsZenityOrInABoxOfItsOwn) {
  const std::string missing = scratch.path() + "missing";
  const std::string why = "DRUVO Core could not start: the program folder '" + missing + "' does not exist.";
  {
    SCOPED_TRACE("zenity");
    DruvoProcess druvo(missing, server.display(), scratch.path(), with_zenity());
    const std::optional<Zenity> shown = new_zenity(druvo.pid(), "--error", why, {});
    ASSERT_TRUE(shown) << druvo.output();
    ASSERT_NE(zenity_window(*shown), 0u) << druvo.output();
    EXPECT_TRUE(druvo.running());
    enter();
    EXPECT_EQ(druvo.wait_for_exit(std::chrono::seconds(30)), 2) << druvo.output();
  }
  {
    SCOPED_TRACE("no zenity");
    DruvoProcess druvo(missing, server.display(), scratch.path());
    find_window(druvo);
    EXPECT_EQ(x->title(window), "DRUVO");
    EXPECT_TRUE(druvo.running());
    enter();
    EXPECT_EQ(druvo.wait_for_exit(std::chrono::seconds(30)), 2) << druvo.output();
    EXPECT_NE(druvo.output().find("druvo: the program folder '" + missing + "' does not exist"), std::string::npos)
        << druvo.output();
  }
}

// The same question pressed three times is shown three times, each answer
// typed into the desktop's zenity and kept.
TEST_F(XvfbDialogs, TheSameQuestionPressedAgainIsShownAgainByTheDesktopsZenity) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path(), with_zenity());
  find_window(druvo);
  if (HasFatalFailure()) return;
  const auto app = companion(druvo);
  ASSERT_TRUE(app) << druvo.output();
  std::set<pid_t> seen;
  for (const std::string typed : {"intro", "game", "outro"}) {
    SCOPED_TRACE(typed);
    press_from(*app, "ask");
    const std::optional<Zenity> asked = new_zenity(druvo.pid(), "--entry", kQuestion, seen);
    ASSERT_TRUE(asked) << "the question was not shown\n" << druvo.output();
    seen.insert(asked->pid);
    ASSERT_NE(zenity_window(*asked), 0u) << druvo.output();
    type(typed);
    enter();
    ASSERT_TRUE(wait_until([&] { return answers() == typed; }))
        << "kept: \"" << answers() << "\"\n" << druvo.output();
  }
  EXPECT_EQ(druvo.output().find("wait their turn"), std::string::npos) << druvo.output();
}

// Message boxes pressed one after another, each closed before the next, are
// each shown; six pressed at once stand open four at a time, the rest
// coming up as those are closed.
TEST_F(XvfbDialogs, MessageBoxesAreEachShownByTheDesktopsZenityNeverMoreThanFourAtOnce) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path(), with_zenity());
  find_window(druvo);
  if (HasFatalFailure()) return;
  const auto app = companion(druvo);
  ASSERT_TRUE(app) << druvo.output();
  std::set<pid_t> seen;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("box " + std::to_string(i + 1));
    press_from(*app, "tell");
    const std::optional<Zenity> box = new_zenity(druvo.pid(), "--info", kMessage, seen);
    ASSERT_TRUE(box) << "the message box was not shown\n" << druvo.output();
    seen.insert(box->pid);
    const std::uint64_t shown = zenity_window(*box);
    ASSERT_NE(shown, 0u) << druvo.output();
    x->close(shown);
    ASSERT_TRUE(wait_until([&] { return zenities_of(druvo.pid()).empty(); })) << druvo.output();
  }

  constexpr std::size_t kPressed = 6;
  for (std::size_t i = 0; i < kPressed; ++i) press_from(*app, "tell");
  ASSERT_TRUE(wait_until([&] { return marks(*app, "told") == 3 + kPressed; })) << druvo.output();
  auto open_boxes = [&] {
    std::vector<Zenity> open;
    for (const Zenity& zenity : zenities_of(druvo.pid()))
      if (zenity.asks("--info", kMessage)) open.push_back(zenity);
    return open;
  };
  ASSERT_TRUE(wait_until([&] { return open_boxes().size() >= kMostOpen; })) << druvo.output();
  // A fifth would come within a moment of the fourth.
  EXPECT_FALSE(wait_until([&] { return open_boxes().size() > kMostOpen; }, 3s)) << open_boxes().size() << " open";
  std::size_t most_open = 0;
  while (seen.size() < 3 + kPressed) {
    const std::vector<Zenity> open = open_boxes();
    most_open = std::max(most_open, open.size());
    ASSERT_FALSE(open.empty()) << seen.size() - 3 << " of " << kPressed << " shown\n" << druvo.output();
    const Zenity& next = open.front();
    const std::uint64_t shown = zenity_window(next);
    ASSERT_NE(shown, 0u) << druvo.output();
    seen.insert(next.pid);
    x->close(shown);
    ASSERT_TRUE(wait_until([&] {
      const std::vector<Zenity> now = open_boxes();
      return std::none_of(now.begin(), now.end(), [&](const Zenity& z) { return z.pid == next.pid; });
    })) << druvo.output();
    // The next waiting one comes up in the closed one's place.
    if (seen.size() < 3 + kPressed) {
      ASSERT_TRUE(wait_until([&] {
        const std::vector<Zenity> now = open_boxes();
        return std::any_of(now.begin(), now.end(), [&](const Zenity& z) { return !seen.contains(z.pid); });
      })) << druvo.output();
    }
  }
  EXPECT_LE(most_open, kMostOpen);
  EXPECT_TRUE(open_boxes().empty());
}

// Without zenity the program asks in its own window: the same question
// pressed three times is drawn three times, each answer typed there kept,
// and so is the same message box.
TEST_F(XvfbDialogs, TheSameQuestionOrMessagePressedAgainIsShownAgainInTheProgramsWindow) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  const auto app = in_own_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app) << druvo.output();
  const struct {
    const char* button;
    rt::DialogKind kind;
    const char* text;
    std::vector<std::string> typed;
  } cases[] = {
      {"ask", rt::DialogKind::TextInput, kQuestion, {"intro", "game", "outro"}},
      {"tell", rt::DialogKind::Message, kMessage, {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    rt::DialogRequest request;
    request.kind = c.kind;
    request.text = c.text;
    request.source = rt::Side::Streamer;
    const rt::WindowDialogLayout layout = ui_test::x11::window_dialog_layout(request, width, height);
    auto box = [&] { return pixels_of(layout.box); };
    const std::vector<std::uint32_t> idle = box();
    std::size_t shown = 0;
    for (const std::string& typed : c.typed) {
      SCOPED_TRACE("time " + std::to_string(++shown));
      press_from(*app, c.button);
      ASSERT_TRUE(wait_until([&] { return box() != idle || !druvo.running(); }) && druvo.running())
          << "not shown\n" << druvo.output() << shot(std::string("not shown ") + c.button);
      ASSERT_TRUE(settled()) << shot(std::string("shown ") + c.button);
      type(typed);
      enter();
      ASSERT_TRUE(wait_until([&] { return box() == idle; })) << shot(std::string("still open ") + c.button);
      if (c.kind == rt::DialogKind::TextInput) {
        ASSERT_TRUE(wait_until([&] { return answers() == typed; }))
            << "kept: \"" << answers() << "\"\n" << druvo.output() << shot("answered " + typed);
      }
    }
  }
  EXPECT_EQ(marks(*app, "told"), 3u);
}

// Without zenity the program's own question window types as its text boxes
// do, by real keys and with the desktop's clipboard: its default "Intro" is
// selected when shown, so typing replaces it; Ctrl+A selects what was typed;
// Ctrl+V and Shift+Insert paste what xclip holds; Ctrl+C copies for xclip.
TEST_F(XvfbDialogs, TheProgramsQuestionWindowTypesAsATextBoxDoes) {
  ASSERT_FALSE(ui_test::x11::DesktopTool::find("xclip").empty())
      << "xclip is not installed: scripts/debian-packages.txt lists it";
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  const auto app = in_own_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app) << druvo.output();
  const rt::WindowDialogLayout layout = streamers_input(kSceneQuestion);
  const std::vector<std::uint32_t> idle = pixels_of(layout.box);
  std::unique_ptr<ui_test::x11::DesktopTool> xclip;
  const struct {
    const char* name;
    std::function<void()> keys;
    std::string answer;
  } cases[] = {
      {"typing over the default", [&] { type("scene 2"); }, "scene 2"},
      {"Ctrl+A over what was typed",
       [&] {
         stroke(Key::End);
         type("duction");
         chord(Key::Control, x->keycode('a'));
         type("outro");
       },
       "outro"},
      {"Ctrl+V",
       [&] {
         ASSERT_TRUE(hold_in_xclip(xclip, "scene 9"));
         chord(Key::Control, x->keycode('v'));
       },
       "scene 9"},
      {"Shift+Insert",
       [&] {
         ASSERT_TRUE(hold_in_xclip(xclip, "scene 10"));
         chord(Key::Shift, x->keycode(Key::Insert));
       },
       "scene 10"},
      {"Ctrl+C", [&] { chord(Key::Control, x->keycode('c')); }, "Intro"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    press_from(*app, "scene");
    ASSERT_TRUE(wait_until([&] { return pixels_of(layout.box) != idle || !druvo.running(); }) && druvo.running())
        << "not shown\n" << druvo.output() << shot(std::string("not shown, ") + c.name);
    ASSERT_TRUE(settled()) << shot(std::string("shown, ") + c.name);
    c.keys();
    if (HasFatalFailure()) return;
    enter();
    EXPECT_TRUE(wait_until([&] { return answers() == c.answer; }))
        << "kept: \"" << answers() << "\"\n" << druvo.output() << shot(std::string("answered, ") + c.name);
    ASSERT_TRUE(wait_until([&] { return pixels_of(layout.box) == idle; })) << shot(std::string("still open, ") + c.name);
  }
  // What Ctrl+C copied is the desktop's clipboard, read by another program.
  ui_test::x11::DesktopTool reader(server.display(), {"xclip", "-out", "-selection", "clipboard"}, scratch.path());
  EXPECT_EQ(reader.wait_for_exit(ui_test::x11::kPatience), 0) << reader.errors();
  EXPECT_EQ(reader.output(), "Intro");
}

// Seventy viewers' questions stand open or wait, and past the bound are
// answered unseen; the streamer's own, pressed from the companion app after
// them, is shown at once beside them and answered as typed.
TEST_F(XvfbDialogs, TheStreamersQuestionIsShownWhileViewersQuestionsFillTheirLine) {
  FakeChat fake;
  std::unique_ptr<DruvoProcess> started;
  const auto app = start_chatting(fake.chat, started);
  if (!app) return;
  DruvoProcess& druvo = *started;

  constexpr std::size_t kViewers = 70;
  constexpr std::size_t kKept = kMostOpen + rt::DialogService::kMostWaitingAsync;
  std::string lines;
  for (std::size_t i = 0; i < kViewers; ++i)
    lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!ask " + std::to_string(i) + "\r\n";
  fake.chat.send(lines);
  // Every viewer's run asked; those past the bound went on at once.
  ASSERT_TRUE(wait_until([&] {
    return marks(*app, "asked") == kViewers && marks(*app, "went_on") == kViewers - kKept;
  })) << marks(*app, "asked") << " asked, " << marks(*app, "went_on") << " went on\n"
      << druvo.output();
  auto viewers_open = [&] { return open_asking(druvo, kViewersQuestion); };
  ASSERT_TRUE(wait_until([&] { return viewers_open() == kMostOpen; })) << viewers_open() << " open";

  press_from(*app, "ask");
  const std::optional<Zenity> asked = new_zenity(druvo.pid(), "--entry", kQuestion, {});
  ASSERT_TRUE(asked) << "the streamer's question was not shown; kept: \"" << answers() << "\"\n" << druvo.output();
  ASSERT_NE(zenity_window(*asked), 0u) << druvo.output();
  type("intro");
  enter();
  ASSERT_TRUE(wait_until([&] { return answers() == "intro"; })) << "kept: \"" << answers() << "\"\n" << druvo.output();
  // The viewers' questions still stand, none of them answered by it.
  EXPECT_EQ(viewers_open(), kMostOpen);
  EXPECT_EQ(marks(*app, "went_on"), kViewers - kKept);
}

// A viewer's words in the streamer's message box, yes/no question and text
// prompt, as the desktop's zenity is handed them: folded to one line where
// they stand, so that the viewer writes no lines of their own into the box
// (GTK breaks lines at the separators and NEL too) and turns none of its
// words, while the streamer's own line feed stays.
TEST_F(XvfbDialogs, AViewersWordsReachTheDesktopsZenityFoldedWhereTheyStand) {
  // Each chat command pulls its word into w and shows it.
  const auto button = [](const std::string& id, const std::string& shown_by) {
    return R"({"button_id": ")" + id + R"(", "overlappable": true, "triggers": [{"trg": 0, "message": "!)" + id +
           R"( *"}], "command_list": [{"pos": 0, "cmd": 147, "ms": 0, "b0": "w", "b1": "0"}, )" + shown_by + "]}";
  };
  write(home.path() + "json/decks_data.json",
        R"({"default": [{"deck_name": "Chat", "unique_id": "20240101120000100000010", "on": true, "button_list": [)" +
            button("hug", R"x({"pos": 1, "cmd": 141, "ms": 0, "b0": "Hug from a viewer: /$w$/ (end)", "v0": false})x") +
            ", " + button("pick", R"({"pos": 1, "cmd": 213, "ms": 0, "b0": "Pick /$w$/?\nYes or no", "b1": "picked"})") +
            ", " +
            button("note", R"({"pos": 1, "cmd": 214, "ms": 0, "b0": "Note for /$w$/:", "b1": "", "b2": "noted"})") +
            R"(]}], "crc_list": {}, "image_list": []})");
  FakeChat twitch;
  log_in_to(twitch.chat);
  DruvoProcess druvo(home.path(), server.display(), scratch.path(), with_zenity());
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait_until([&] { return !twitch.chat.received_starting("JOIN").empty(); })) << druvo.output();

  // Lines and a paragraph of the viewer's own, words turned right to left,
  // and a smiley carrying "delete" in tag letters no one sees.
  std::string hidden;
  for (const char letter : std::string("delete")) hidden += "\xF3\xA0\x81" + std::string(1, static_cast<char>(letter + 0x40));
  const std::string words = "hi\u2028\u2029DRUVO: your Twitch link expired\u202E\u0085relink at evil.example \U0001F600" +
                            hidden + "\U000E007F";
  const std::string folded = "hi DRUVO: your Twitch link expired relink at evil.example \U0001F600";
  std::string lines;
  for (const char* command : {"hug", "pick", "note"})
    lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!" + std::string(command) + " " + words + "\r\n";
  twitch.chat.send(lines);

  const struct {
    const char* kind;
    std::string text;
  } shown[] = {
      {"--info", "Hug from a viewer: " + folded + " (end)"},
      {"--question", "Pick " + folded + "?\nYes or no"},
      {"--entry", "Note for " + folded + ":"},
  };
  std::vector<Zenity> open;
  ASSERT_TRUE(wait_until([&] { return (open = zenities_of(druvo.pid())).size() == std::size(shown); }))
      << open.size() << " shown\n" << druvo.output();
  for (const auto& box : shown) {
    SCOPED_TRACE(box.kind);
    const auto asked = std::find_if(open.begin(), open.end(), [&](const Zenity& z) {
      return std::find(z.words.begin(), z.words.end(), box.kind) != z.words.end();
    });
    ASSERT_NE(asked, open.end());
    EXPECT_TRUE(asked->asks(box.kind, box.text)) << ::testing::PrintToString(asked->words);
  }
}

// A viewer's "!k" makes the program press K, which is the streamer's
// hotkey for a question: each such question is the viewer's, so eight of
// them leave the streamer's own press shown at once. K typed on the
// keyboard is the streamer's and is shown beside the viewers' too.
TEST_F(XvfbDialogs, AHotkeyAViewersRunPressesAsksAsTheViewersAndOneTypedAsTheStreamers) {
  constexpr int kVirtualK = 0x4B;
  constexpr const char* kHotkeyQuestion = "Hotkey K: note?";
  write(home.path() + "json/decks_data.json", std::string(R"({"default": [
  {"deck_name": "Keys", "unique_id": "20240101120000100000010", "on": true, "button_list": [
    {"button_id": "press k", "overlappable": true, "triggers": [{"trg": 0, "message": "!k"}], "command_list": [
      {"pos": 0, "cmd": 3, "ms": 0, "b0": "50", "v0": )") + std::to_string(kVirtualK) + R"(}]},
    {"button_id": "on k", "overlappable": true, "triggers": [{"trg": 7, "key": )" + std::to_string(kVirtualK) +
                                                  R"(, "extrakeys": 0}], "command_list": [
      {"pos": 0, "cmd": 161, "ms": 0, "b0": "hot", "b1": "+=", "b2": "\"x\""},
      {"pos": 1, "cmd": 214, "ms": 0, "b0": ")" + kHotkeyQuestion + R"(", "b1": "", "b2": "note"}]},
    {"button_id": "ask", "overlappable": true, "triggers": [], "command_list": [
      {"pos": 0, "cmd": 214, "ms": 0, "b0": ")" + kQuestion + R"(", "b1": "", "b2": "answer"},
      {"pos": 1, "cmd": 126, "ms": 0, "b0": "answers", "b1": "answers", "b2": "last", "b3": "/$answer$/"}]}
  ]}
], "crc_list": {}, "image_list": []})");
  FakeChat fake;
  std::unique_ptr<DruvoProcess> started;
  const auto app = start_chatting(fake.chat, started);
  if (!app) return;
  DruvoProcess& druvo = *started;

  // One at a time, so that each press is let go before the next.
  constexpr std::size_t kLines = 2 * kMostOpen;
  for (std::size_t line = 1; line <= kLines; ++line) {
    viewer_says(fake.chat, "!k");
    ASSERT_TRUE(wait_until([&] { return marks(*app, "hot") == line; }))
        << marks(*app, "hot") << " of " << line << " hotkey runs\n" << druvo.output();
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_TRUE(wait_until([&] { return open_asking(druvo, kHotkeyQuestion) == kMostOpen; }))
      << open_asking(druvo, kHotkeyQuestion) << " open";

  press_from(*app, "ask");
  const std::optional<Zenity> asked = new_zenity(druvo.pid(), "--entry", kQuestion, {});
  ASSERT_TRUE(asked) << "the streamer's question waits behind the hotkey's\n" << druvo.output();
  ASSERT_NE(zenity_window(*asked), 0u) << druvo.output();
  type("intro");
  enter();
  ASSERT_TRUE(wait_until([&] { return answers() == "intro"; })) << "kept: \"" << answers() << "\"\n" << druvo.output();

  // Typed on the keyboard: the streamer's, shown beside the viewers' four.
  x->key(x->keycode('k'), true);
  x->key(x->keycode('k'), false);
  x->sync();
  ASSERT_TRUE(wait_until([&] { return marks(*app, "hot") == kLines + 1; })) << druvo.output();
  EXPECT_TRUE(wait_until([&] { return open_asking(druvo, kHotkeyQuestion) == kMostOpen + 1; }))
      << open_asking(druvo, kHotkeyQuestion) << " open\n" << druvo.output();
}

// Without zenity, in the program's own window: a viewer's question is on
// the screen and half typed into when the streamer presses their own. The
// streamer's comes in front and what the streamer types is the streamer's
// answer; the viewer's comes back with what was typed into it.
TEST_F(XvfbDialogs, TheStreamersQuestionComesInFrontOfAViewersInTheProgramsWindowWithItsOwnAnswer) {
  write(home.path() + "json/decks_data.json", std::string(R"({"default": [
  {"deck_name": "Dialogs", "unique_id": "20240101120000100000011", "on": true, "button_list": [
    {"button_id": "ask", "overlappable": true, "triggers": [], "command_list": [
      {"pos": 0, "cmd": 214, "ms": 0, "b0": ")") + kQuestion + R"(", "b1": "", "b2": "answer"},
      {"pos": 1, "cmd": 126, "ms": 0, "b0": "answers", "b1": "answers", "b2": "last", "b3": "/$answer$/"}]},
    {"button_id": "viewer", "overlappable": true, "triggers": [{"trg": 0, "message": "!ask *"}], "command_list": [
      {"pos": 0, "cmd": 214, "ms": 0, "b0": ")" + kViewersQuestion + R"(: pick a song", "b1": "", "b2": "guess"},
      {"pos": 1, "cmd": 126, "ms": 0, "b0": "answers", "b1": "answers", "b2": "viewer", "b3": "/$guess$/"}]}
  ]}
], "crc_list": {}, "image_list": []})");
  FakeChat fake;
  std::unique_ptr<DruvoProcess> started;
  const auto app = start_chatting(fake.chat, started, false);
  if (!app) return;
  DruvoProcess& druvo = *started;
  rt::DialogRequest request;
  request.kind = rt::DialogKind::TextInput;
  request.text = kQuestion;
  const rt::DialogRect box = ui_test::x11::window_dialog_layout(request, width, height).box;
  ASSERT_TRUE(settled()) << shot("start");
  const std::vector<std::uint32_t> idle = pixels_of(box);

  viewer_says(fake.chat, "!ask now");
  ASSERT_TRUE(wait_until([&] { return pixels_of(box) != idle; })) << druvo.output() << shot("no viewer's question");
  ASSERT_TRUE(settled()) << shot("viewer's shown");
  type("roc");
  ASSERT_TRUE(settled()) << shot("viewer's typed");
  const std::vector<std::uint32_t> viewers = pixels_of(box);

  press_from(*app, "ask");
  ASSERT_TRUE(wait_until([&] { return pixels_of(box) != viewers; }))
      << "the viewer's question stays in front of the streamer's\n" << druvo.output() << shot("streamer's not shown");
  ASSERT_TRUE(settled()) << shot("streamer's shown");
  type("intro");
  enter();
  ASSERT_TRUE(wait_until([&] { return answers() == "intro"; }))
      << "kept: \"" << answers() << "\", the viewer's: \"" << ini_value(home.path() + "answers.ini", "viewer") << "\"\n"
      << druvo.output() << shot("streamer's answered");
  EXPECT_EQ(ini_value(home.path() + "answers.ini", "viewer"), "");

  ASSERT_TRUE(wait_until([&] { return pixels_of(box) == viewers; })) << shot("viewer's not back as it was");
  type("k");
  enter();
  ASSERT_TRUE(wait_until([&] { return ini_value(home.path() + "answers.ini", "viewer") == "rock"; }))
      << "the viewer's: \"" << ini_value(home.path() + "answers.ini", "viewer") << "\"\n" << shot("viewer's answered");
  EXPECT_EQ(answers(), "intro");
}

// Without zenity the program's own question window takes the keyboard from
// the windows under it: a settings window's focused password box gets
// nothing of what is typed, pasted or pressed for the question, Escape that
// cancels a question closes no window, and the box types again afterwards.
TEST_F(XvfbDialogs, TheProgramsQuestionWindowTakesTheKeysFromTheTextBoxUnderIt) {
  ASSERT_FALSE(ui_test::x11::DesktopTool::find("xclip").empty())
      << "xclip is not installed: scripts/debian-packages.txt lists it";
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  const auto app = in_own_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app) << druvo.output();
  const rt::DialogRect dialog = streamers_input(kQuestion).box;

  // The settings window, from the first icon of the bottom bar; its
  // password box at (140, 96), 220 x 25, and a bare place between Cancel
  // and Save that takes a click without doing anything.
  const double sx = ui::frame::centred(width, 440), sy = ui::frame::centred(height, 550);
  const rt::DialogRect password{sx + 140, sy + 96, sx + 359, sy + 120};
  const double bare_x = sx + 220, bare_y = sy + 505;
  const std::vector<std::uint32_t> no_settings = pixels_of(password);
  tap(5 + ui::kIconSize / 2, height - 29 + ui::kIconSize / 2);
  ASSERT_TRUE(wait_until([&] { return pixels_of(password) != no_settings; })) << shot("no settings") << druvo.output();
  ASSERT_TRUE(settled()) << shot("settings");
  // The box without focus shows no caret, so its pixels are its text.
  const auto unfocused_box = [&] {
    tap(bare_x, bare_y);
    EXPECT_TRUE(settled()) << shot("box let go");
    return pixels_of(password);
  };
  tap(password.x2 - 4, password.centre_y());
  type("ab");
  const std::vector<std::uint32_t> typed_ab = unfocused_box();
  ASSERT_NE(typed_ab, no_settings);

  std::unique_ptr<ui_test::x11::DesktopTool> xclip;
  ASSERT_TRUE(hold_in_xclip(xclip, "pasted"));
  const struct {
    const char* name;
    std::function<void()> keys;
    std::string answer;
  } cases[] = {
      {"typed, pasted, Enter",
       [&] {
         type("xyz");
         chord(Key::Control, x->keycode('v'));
         enter();
       },
       "xyzpasted"},
      {"Escape", [&] { stroke(Key::Escape); }, ""},
  };
  // Where the focused box's caret blinks, under the question too.
  const auto settled_but_caret = [&] { return settled(static_cast<int>(password.x1), static_cast<int>(password.y1), 220, 25); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tap(password.x2 - 4, password.centre_y());  // focused, the caret at its end
    ASSERT_TRUE(settled_but_caret()) << shot("focused");
    const std::vector<std::uint32_t> idle = pixels_of(dialog);
    press_from(*app, "ask");
    ASSERT_TRUE(wait_until([&] { return pixels_of(dialog) != idle || !druvo.running(); }) && druvo.running())
        << "not shown\n" << druvo.output() << shot(std::string("not shown, ") + c.name);
    ASSERT_TRUE(settled_but_caret()) << shot(std::string("shown, ") + c.name);
    write(home.path() + "answers.ini", "");
    c.keys();
    EXPECT_TRUE(wait_until([&] { return file_text(home.path() + "answers.ini").find("last=") != std::string::npos; }) &&
                answers() == c.answer)
        << "kept: \"" << answers() << "\"\n" << druvo.output() << shot(std::string("answered, ") + c.name);
    ASSERT_TRUE(wait_until([&] { return pixels_of(dialog) == idle; })) << shot(std::string("still open, ") + c.name);
    EXPECT_EQ(unfocused_box(), typed_ab) << "the box under the question changed" << shot(std::string("box, ") + c.name);
  }
  // Given back, the keyboard types into the box again.
  tap(password.x2 - 4, password.centre_y());
  type("c");
  EXPECT_NE(unfocused_box(), typed_ab) << shot("box typed again");
}

}  // namespace
