// A viewer's clip through the whole program and the desktop's own opener: a
// chat line from the fake Twitch chat fires the streamer's "!clip *"
// button, whose Open URL names a clip of a folder the streamer wrote, and
// the program starts the real xdg-open itself, on a desktop of no
// environment of its own, in a home whose handler for the folder's files
// (and the folder) writes down the path it is handed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/hashing/scramble.h"
#include "net/sockets/connections.h"
#include "peers/twitch_chat_peer.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace clip_button_program_test {

namespace fs = std::filesystem;
using test_support::step_until;

// Environment variables set or taken away for the test's length.
class Surroundings {
 public:
  Surroundings() = default;
  Surroundings(const Surroundings&) = delete;
  Surroundings& operator=(const Surroundings&) = delete;
  ~Surroundings() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A home of its own for xdg-open: its mimeapps.list makes a desktop entry
// of ours, a script that writes down its argument, the handler of the
// clips' file types and of folders. No desktop environment is named, so
// xdg-open takes its generic path.
class RecordingDesktop {
 public:
  RecordingDesktop() {
    std::string pattern = (fs::temp_directory_path() / "druvo-desktop-XXXXXX").string();
    if (::mkdtemp(pattern.data())) home_ = pattern;
    fs::create_directories(home_ / "data/applications");
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "clips");
    std::ofstream(home_ / "recorder") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (home_ / "recorded").string()
                                      << "'\n";
    ::chmod((home_ / "recorder").c_str(), 0755);
    std::ofstream(home_ / "data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=recorder\nExec=" << (home_ / "recorder").string()
        << " %f\nMimeType=text/plain;application/json;video/mp4;inode/directory;\n";
    std::ofstream(home_ / "config/mimeapps.list") << "[Default Applications]\ntext/plain=recorder.desktop\n"
                                                     "application/json=recorder.desktop\nvideo/mp4=recorder.desktop\n"
                                                     "inode/directory=recorder.desktop\n";
    const std::string h = home_.string();
    surroundings_.set("HOME", h);
    surroundings_.set("XDG_DATA_HOME", h + "/data");
    surroundings_.set("XDG_CONFIG_HOME", h + "/config");
    surroundings_.set("XDG_DATA_DIRS", h + "/data");
    surroundings_.set("XDG_CONFIG_DIRS", h + "/config");
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                                "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
                                "DESKTOP", "BROWSER", "DBUS_SESSION_BUS_ADDRESS"})
      surroundings_.set(desktop, std::nullopt);
    // xdg-open asks the handlers only where there is a display; the
    // program's own window stays off-screen as it would without one.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
      surroundings_.set("WAYLAND_DISPLAY", "druvo-no-display");
      if (!std::getenv("SDL_VIDEODRIVER")) surroundings_.set("SDL_VIDEODRIVER", "offscreen");
    }
  }
  ~RecordingDesktop() {
    std::error_code ignored;
    if (!home_.empty()) fs::remove_all(home_, ignored);
  }
  RecordingDesktop(const RecordingDesktop&) = delete;
  RecordingDesktop& operator=(const RecordingDesktop&) = delete;

  fs::path clips() const { return home_ / "clips"; }
  // The paths the handler was handed, in order.
  std::vector<std::string> recorded() const {
    std::vector<std::string> lines;
    std::ifstream in(home_ / "recorded");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path home_;
  Surroundings surroundings_;
};

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

std::string clip_line(const std::string& viewer, const std::string& clip) {
  return "@room-id=1001 :" + viewer + "!" + viewer + "@" + viewer + ".tmi.twitch.tv PRIVMSG #streamer :!clip " + clip +
         "\r\n";
}

// The clip button ("!clip *": the word into w, then Open URL of
// file://…/clips//$w$/.mp4) with the chat account logged in to the fake.
struct ClipProgram {
  explicit ClipProgram(const fs::path& clips) : peer(certificate), harness("app/twitch_chat") {
    harness.write_file("settings.ini", "[settings]\r\nauto_connect_twitch_chat=\"1.000000\"\r\n"
                                       "twitch_chat_host=\"localhost\"\r\ntwitch_chat_port=\"" +
                                           std::to_string(peer.port()) + ".000000\"\r\n");
    harness.write_file("json/twitch.json", R"({"1001": {"login": "streamer", "display_name": "StreamerOne", "token": ")" +
                                               scrambled("good-token") +
                                               R"(", "default_chat": true, "join_channel": true, "expire": 99999}})");
    harness.write_file("json/decks_data.json",
                       R"({"default": [{"deck_name": "Chat", "unique_id": "d1", "on": true, "button_list": [)"
                       R"({"button_id": "clip", "overlappable": true, "command_list": [)"
                       R"({"pos": 0, "cmd": 147, "ms": 0, "b0": "w", "b1": "0"}, {"pos": 1, "cmd": 136, "ms": 0, "b0": "file://)" +
                           clips.string() + R"(//$w$/.mp4"}], "triggers": [{"trg": 0, "message": "!clip *"}]})"
                                            R"(]}], "crc_list": {}, "image_list": []})");
    started = harness.start_with([this](app::Subsystems&) {
      harness.runtime().sockets().set_trusted_certificates(certificate.certificate_pem());
    });
  }
  bool logged_in() {
    return step_until(harness, [&] {
      const double socket = harness.subsystems().network.connections->twitch_chat_socket;
      return peer.received_starting("JOIN").size() == 1 && socket >= 0 &&
             harness.subsystems().network.connections->alive(socket);
    });
  }
  long alerts_of(const std::string& text) {
    return std::count(harness.alerts().begin(), harness.alerts().end(), text);
  }

  test_peers::TestCertificate certificate;
  test_peers::TwitchChatPeer peer;
  test_support::ProgramHarness harness;
  bool started = false;
};

// "notes.txt#", "token.json?", "notes.txt\c" and "#" end the address for
// xdg-open before the streamer's ".mp4": it would hand over the notes, the
// account's token file and the folder itself. None reaches it, each is told
// as the button's failure; the honest clip after them opens.
TEST(ClipButtonProgram, AViewersTextThatEndsTheAddressReachesNoOpenerWhileAnHonestClipOpens) {
  for (const char* tool : {"/usr/bin/xdg-open", "/usr/bin/file"})
    if (::access(tool, X_OK) != 0) {
      const std::string missing = std::string(tool) + " is not installed (xdg-utils, file)";
      if (std::getenv("CI")) FAIL() << missing;
      GTEST_SKIP() << missing;
    }
  RecordingDesktop desktop;
  std::ofstream(desktop.clips() / "notes.txt") << "the streamer's notes\n";
  std::ofstream(desktop.clips() / "token.json") << "{\"token\": \"secret\"}\n";
  std::ofstream(desktop.clips() / "goal.mp4") << "a clip\n";
  ClipProgram program(desktop.clips());
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in()) << ::testing::PrintToString(program.peer.received());

  const std::string ending[] = {"notes.txt#", "token.json?", "notes.txt\\c", "#"};
  std::string lines;
  for (const std::string& clip : ending) lines += clip_line("ann", clip);
  lines += clip_line("bob", "goal");
  program.peer.send(lines);

  const std::string folder = "file://" + desktop.clips().string() + "/";
  const std::string honest = (desktop.clips() / "goal.mp4").string();
  // xdg-open runs a dozen programs before the handler: minutes for a
  // loaded machine.
  constexpr int kFrames = 24000;
  ASSERT_TRUE(step_until(
      program.harness,
      [&] {
        const std::vector<std::string> all = desktop.recorded();
        return std::find(all.begin(), all.end(), honest) != all.end();
      },
      kFrames))
      << ::testing::PrintToString(desktop.recorded()) << "\n"
      << ::testing::PrintToString(program.harness.alerts());
  for (const std::string& clip : ending)
    EXPECT_EQ(program.alerts_of("The address [" + folder + clip +
                                ".mp4] was not opened: an inserted text would end the address before the text "
                                "written after it (\"#\", \"?\", \"\\c\" and the like). Button clip, command Open "
                                "URL (#1)."),
              1)
        << clip << "\n"
        << ::testing::PrintToString(program.harness.alerts());
  // Their runs came before the honest one's, in the same frame or earlier.
  EXPECT_THAT(desktop.recorded(), ::testing::ElementsAre(honest));
}

}  // namespace clip_button_program_test
