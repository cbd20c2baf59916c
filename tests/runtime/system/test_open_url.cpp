#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/system/open_url.h"
#include "support/spawned_program.h"

namespace {

namespace fs = std::filesystem;

struct Recorder {
  std::vector<std::vector<std::string>> calls;
  rt::UrlLauncher launcher() {
    return [this](const std::vector<std::string>& argv, std::string*) {
      calls.push_back(argv);
      return true;
    };
  }
};

// Whatever the address names, the desktop's handler for it decides: a web
// page, mail, a program's own link, a local file.
TEST(OpenUrl, EveryAddressGoesToTheOpenerAsOneArgument) {
  Recorder recorder;
  const std::vector<std::string> urls = {
      "https://id.twitch.tv/oauth2/authorize?client_id=x&scope=chat:read+chat:edit",
      "HTTP://Example.com",
      "http://localhost:29521/",
      "https://example.com/a;rm -rf ~;$(reboot)`id`|cat&'\"",
      "mailto:someone@example.com?subject=Hi there",
      "MailTo:a@b.example",
      "mailto:",
      "steam://rungameid/730",
      "discord://discord.com/channels/1/2",
      "spotify:track:4uLU6hMCjMI75M1A2tKUQC",
      "obsstudio://",
      "file:///home/streamer/overlay.html",
      "/home/streamer/clips/intro file.mp4",
      "notes.txt",
      "https://",
  };
  for (const auto& url : urls) {
    std::string error;
    EXPECT_TRUE(rt::open_url(url, &error, recorder.launcher())) << url << ": " << error;
    EXPECT_EQ(rt::url_refusal_of(url), rt::UrlRefusal::None) << url;
  }
  ASSERT_EQ(recorder.calls.size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i)
    EXPECT_EQ(recorder.calls[i], (std::vector<std::string>{"xdg-open", urls[i]}));
}

// Only what the opener would misread: its own options, a line cut in two,
// nothing at all.
TEST(OpenUrl, RefusesAnOptionAControlCharacterAndAnEmptyAddress) {
  Recorder recorder;
  const struct {
    const char* url;
    rt::UrlRefusal refusal;
    const char* why;
  } cases[] = {
      {"--help", rt::UrlRefusal::ReadAsOption, "option"},
      {"--manual https://example.com", rt::UrlRefusal::ReadAsOption, "option"},
      {"-", rt::UrlRefusal::ReadAsOption, "option"},
      {"mailto:a@b.example\r\nBcc: c@d.example", rt::UrlRefusal::ControlCharacter, "control character"},
      {"https://example.com/\nsecond line", rt::UrlRefusal::ControlCharacter, "control character"},
      {"steam://run\x7F", rt::UrlRefusal::ControlCharacter, "control character"},
      {"", rt::UrlRefusal::Empty, "empty"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(rt::url_refusal_of(c.url), c.refusal) << c.url;
    EXPECT_FALSE(rt::open_url(c.url, &error, recorder.launcher())) << c.url;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  EXPECT_TRUE(recorder.calls.empty());
}

// The start that says what an address names ends at its first ':' or '/';
// when someone else's text gave any of it, only http and https may open.
TEST(OpenUrl, AnAddressWhoseStartWasInsertedMayOnlyBeAWebAddress) {
  const struct {
    const char* url;
    std::size_t kind_end;
    bool web;
  } cases[] = {
      {"https://example.com/x", 6, true},
      {"HTTP://Example.com", 5, true},
      {"hTtPs:example.com", 6, true},
      {"file:///etc/passwd", 5, false},
      {"/home/streamer/overlay.desktop", 1, false},
      {"smb://192.0.2.7/share", 4, false},
      {"steam://run/1", 6, false},
      {"mailto:a@b.example", 7, false},
      {"overlay.desktop", 15, false},
      {" https://example.com", 7, false},
      {"http/x:y", 5, false},
      {"https", 5, false},
      {"httpx://example.com", 6, false},
  };
  for (const auto& c : cases) {
    const std::string url = c.url;
    EXPECT_EQ(rt::url_kind_end(url), c.kind_end) << url;
    EXPECT_EQ(rt::is_web_address(url), c.web) << url;
    EXPECT_EQ(rt::url_refusal_of(url, {{0, url.size()}}), c.web ? rt::UrlRefusal::None : rt::UrlRefusal::NotWebAddress)
        << url;
    // Only the end of its start: "/" or ":".
    EXPECT_EQ(rt::url_refusal_of(url, {{c.kind_end - 1, c.kind_end}}),
              c.web ? rt::UrlRefusal::None : rt::UrlRefusal::NotWebAddress)
        << url;
    EXPECT_EQ(rt::url_refusal_of(url), rt::UrlRefusal::None) << url;
    EXPECT_EQ(rt::url_refusal_of(url, {{c.kind_end, url.size()}}), rt::UrlRefusal::None) << url;
  }
  EXPECT_NE(rt::url_refusal("steam://run/1", {{0, 5}}).find("inserted"), std::string::npos);
  // An insert that gave nothing at the start still stood there.
  EXPECT_EQ(rt::url_refusal_of("steam://run/1", {{0, 0}}), rt::UrlRefusal::NotWebAddress);
  // What the opener would misread is told first.
  EXPECT_EQ(rt::url_refusal_of("--help", {{0, 6}}), rt::UrlRefusal::ReadAsOption);
  EXPECT_EQ(rt::url_refusal_of("", {{0, 0}}), rt::UrlRefusal::Empty);
}

// A written address that is not a web address names a file of the machine
// (or a share, or a program's own link): what an insert gives may not climb
// out of the folder written before it, in any form the desktop's opener
// reads. xdg-open hands a file: address on decoded by echo, %XX made \xXX
// and printf's format: every such escape, a printf directive that prints
// nothing or ends the text, and a NUL the shell drops may make a "..".
TEST(OpenUrl, AnInsertMayNotBringADotDotSegmentInAnyFormTheOpenerReads) {
  const struct {
    const char* written;  // before the insert
    const char* inserted;
    const char* after;  // written after it
    bool refused;
  } cases[] = {
      {"file:///home/me/clips/", "intro.mp4", "", false},
      {"file:///home/me/clips/", "wait...mp4", "", false},
      {"file:///home/me/clips/", "..intro.mp4", "", false},
      {"file:///home/me/clips/", "...", "", false},
      {"file:///home/me/clips/", ".hidden/.", "", false},
      {"file:///home/me/clips/", "50% off.mp4", "", false},
      {"file:///home/me/clips/", "100%.mp4", "", false},
      {"file:///home/me/clips/", "intro%20one.mp4", "", false},
      {"file:///home/me/clips/", "a\\b.mp4", "", false},
      {"file:///home/me/clips/", "", "../x", false},
      {"file:///home/me/clips/../other/", "intro.mp4", "", false},
      {"file:///home/me/clips/%2e%2e/", "intro.mp4", "", false},
      {"https://example.com/clips/", "../../x", "", false},
      {"HTTP://example.com/", "%2e%2e/x", "", false},
      {"file:///home/me/clips/", "..", "", true},
      {"file:///home/me/clips/", "../../.local/share/druvo/json/twitch.json", "", true},
      {"file:///home/me/clips/", "a/../../b", "", true},
      {"file:///home/me/clips/", "%2e%2e/x", "", true},
      {"file:///home/me/clips/", "%2E%2e%2Fx", "", true},
      {"file:///home/me/clips/", ".%2e/x", "", true},
      // The escape at the very end of the address, in either case.
      {"file:///home/me/clips/", "%2e%2e", "", true},
      {"file:///home/me/clips/", ".%2e", "", true},
      {"file:///home/me/clips/", "%2E%2e", "", true},
      {"file:///home/me/clips/", "%2e.", "", true},
      {"file:///home/me/clips/x/", "%2E%2E", "", true},
      {"file:///home/me/clips/", "\\x2e\\x2e/x", "", true},
      {"file:///home/me/clips/", "\\\\x2e\\\\x2e/x", "", true},
      {"file:///home/me/clips/", "\\56\\056/x", "", true},
      {"file:///home/me/clips/", "\\0056\\0056/x", "", true},
      {"file:///home/me/clips/", "\\x2E.\\x2f", "", true},
      {"file:///home/me/clips/", "%5cx2e%5cx2e/x", "", true},  // a second decoding
      {"file:///home/me/clips/", "%252e%252e/x", "", true},     // likewise
      {"file:///home/me/clips/", ".%s./x", "", true},
      {"file:///home/me/clips/", ".%.0s./x", "", true},
      {"file:///home/me/clips/", "%b..", "", true},
      {"file:///home/me/clips/", "..%z/x", "", true},  // printf stops at a directive it cannot read
      {"file:///home/me/clips/", "..\\u002e", "", true},
      {"file:///home/me/clips/", "..\\c/x", "", true},  // \c ends the text
      {"file:///home/me/clips/", "..%00", "", true},
      {"file:///home/me/clips/", ".%00.", "", true},
      {"file:///home/me/clips/", "..%0a", "", true},  // the shell drops the line break at the end
      {"file:///home/me/clips/", "..?x", "", true},
      {"file:///home/me/clips/", "..#x", "", true},
      {"file:///home/me/clips/", "..", "/.mp4", true},
      // The insert ends, or starts, a ".." the streamer began.
      {"file:///home/me/clips/..", "/x", "", true},
      {"file:///home/me/clips/.", "./x", "", true},
      {"file:///home/me/clips", "/..", "", true},
      {"/home/me/clips/", "../../.bashrc", ".mp4", true},
      {"clips/", "../x", "", true},
      {"smb://192.0.2.7/clips/", "../private/x.desktop", "", true},
      {"steam://run/", "../x", "", true},
  };
  for (const auto& c : cases) {
    const std::string written = c.written;
    const std::string url = written + c.inserted + c.after;
    const std::vector<rt::InsertedSpan> inserted = {{written.size(), written.size() + std::strlen(c.inserted)}};
    EXPECT_EQ(rt::url_refusal_of(url, inserted), c.refused ? rt::UrlRefusal::LeavesFolder : rt::UrlRefusal::None)
        << url;
    // All written, the streamer's address opens whatever it names.
    EXPECT_EQ(rt::url_refusal_of(url), rt::UrlRefusal::None) << url;
  }
  EXPECT_EQ(rt::url_refusal("file:///a/..", {{10, 12}}),
            "an inserted text would leave the folder written before it (\"..\")");
}

// What the streamer wrote after an insert is read as the path: an insert
// may not end the address for the opener before it, in any form the opener
// reads as an end. "clips//$w$/.mp4" given "notes.txt#" would open any file
// of the folder, given "#" the folder itself.
TEST(OpenUrl, AnInsertMayNotEndTheAddressBeforeWhatIsWrittenAfterIt) {
  constexpr rt::UrlRefusal ended = rt::UrlRefusal::EndedByInsert, opens = rt::UrlRefusal::None;
  const struct {
    const char* written;  // before the insert
    const char* inserted;
    const char* after;  // written after it
    rt::UrlRefusal refusal;
  } cases[] = {
      // A viewer's "!clip *" into file:///…/clips//$w$/.mp4.
      {"file:///home/me/clips/", "notes.txt#", ".mp4", ended},
      {"file:///home/me/clips/", "token.json?", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\c", ".mp4", ended},
      {"file:///home/me/clips/", "#", ".mp4", ended},
      // The same ends as xdg-open comes to read them: echo halves the
      // backslashes and makes "\077" a '?' before the cut; printf makes
      // "%5c" a backslash for the last echo, and stops at an escape it
      // cannot read or a directive it does not know ("%.m").
      {"file:///home/me/clips/", "notes.txt\\\\c", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt%5cc", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\x5cc", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\077", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\0077", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt%", ".mp4", ended},
      {"file:///home/me/clips/", "100%", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt%0s", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\x", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\u00", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\u002e", ".mp4", ended},
      {"file:///home/me/clips/", "notes.txt\\", "c.mp4", ended},
      {"/home/me/clips/", "notes.txt\\c", ".mp4", ended},
      // Any other address is read as a URL: its path ends at '?' or '#',
      // its query at '#'.
      {"steam://run/", "730#", "/x", ended},
      {"steam://run/", "730?", "/x", ended},
      {"mailto:", "fan@example.com?cc=boss", "@example.org", ended},
      {"mailto:fan@example.com?subject=", "hi#", "&body=x", ended},
      {"smb://192.0.2.7/clips/", "x#", ".mp4", ended},
      // Honest names open whole.
      {"file:///home/me/clips/", "goal", ".mp4", opens},
      {"file:///home/me/clips/", "intro%20one", ".mp4", opens},
      {"file:///home/me/clips/", "what%3f", ".mp4", opens},  // printf makes the '?' after the cut
      {"file:///home/me/clips/", "no%23", ".mp4", opens},
      {"file:///home/me/clips/", "50% off", ".mp4", opens},  // "% o" prints a number: the name changes, not ends
      {"/home/me/clips/", "a#b?c", ".mp4", opens},          // a path's own characters
      // Nothing the streamer wrote is lost.
      {"file:///home/me/clips/", "notes.txt\\c", "", opens},
      {"file:///home/me/clips/", "notes.txt#", "", opens},
      {"file:///home/me/page.html?from=", "chat?x", "&to=y", opens},
      {"file:///home/me/page.html#", "x#y?", "z", opens},
      {"steam://run/730?name=", "why?", "&x=1", opens},
      // A web page is the browser's to read, whatever the insert holds.
      {"https://example.com/search?q=", "cats#top", "&lang=en", opens},
      {"https://example.com/clips/", "x?y#z\\c%", ".mp4", opens},
  };
  for (const auto& c : cases) {
    const std::string written = c.written;
    const std::string url = written + c.inserted + c.after;
    const std::vector<rt::InsertedSpan> inserted = {{written.size(), written.size() + std::strlen(c.inserted)}};
    EXPECT_EQ(rt::url_refusal_of(url, inserted), c.refusal) << url;
    // All written, the streamer's address opens whatever it names.
    EXPECT_EQ(rt::url_refusal_of(url), rt::UrlRefusal::None) << url;
  }
  EXPECT_EQ(rt::url_refusal("file:///a/x#.mp4", {{10, 12}}),
            "an inserted text would end the address before the text written after it (\"#\", \"?\", \"\\c\" and the like)");
}

// The desktop's own opener, xdg-open as a desktop without an environment of
// its own runs it, in a home of its own that hands text files and folders
// to a handler that writes down the path it was given. Every form it reads
// as a climb out of the folder is refused; the honest names open inside it.
class RealOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/xdg-open", X_OK) != 0 || ::access("/usr/bin/file", X_OK) != 0)
      GTEST_SKIP() << "xdg-open (xdg-utils) or file is not installed";
    std::string pattern = (fs::temp_directory_path() / "druvo-opener-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    fs::create_directories(home_ / "data/applications");
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "clips");
    std::ofstream(home_ / "handler") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (home_ / "got").string() << "'\n";
    fs::permissions(home_ / "handler", fs::perms::owner_all);
    std::ofstream(home_ / "data/applications/handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=handler\nExec=" << (home_ / "handler").string()
        << " %f\nMimeType=text/plain;application/json;video/mp4;inode/directory;\n";
    std::ofstream(home_ / "config/mimeapps.list") << "[Default Applications]\ntext/plain=handler.desktop\n"
                                                     "application/json=handler.desktop\nvideo/mp4=handler.desktop\ninode/directory=handler.desktop\n";
  }
  void TearDown() override {
    if (!home_.empty()) fs::remove_all(home_);
  }
  // What the handler was given for the address; empty when xdg-open gave
  // it nothing.
  std::string handed(const std::string& url) {
    fs::remove(home_ / "got");
    const std::string h = home_.string();
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + h, "XDG_DATA_HOME=" + h + "/data",
                                            "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_DIRS=" + h + "/data",
                                            "DISPLAY=:99"};
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "/usr/bin/xdg-open", argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "";
    // It runs the handler before it ends; a minute for a loaded machine.
    if (!test_support::wait_or_kill(pid, std::chrono::seconds(60))) {
      ADD_FAILURE() << "xdg-open did not end: " << url;
      return "";
    }
    std::ifstream in(home_ / "got");
    std::string line;
    std::getline(in, line);
    return line;
  }
  bool in_clips(const std::string& path) {
    const fs::path normal = fs::path(path).lexically_normal();
    const fs::path clips = (home_ / "clips").lexically_normal();
    const auto [end, rest] = std::mismatch(clips.begin(), clips.end(), normal.begin(), normal.end());
    return end == clips.end() && normal != clips;
  }

  fs::path home_;
};

TEST_F(RealOpener, WhatItReadsAsAClimbOutOfTheFolderIsRefusedAndHonestNamesOpenInIt) {
  std::ofstream(home_ / "secret.txt") << "the account file\n";
  for (const char* name : {"intro.txt", "wait...txt", "..intro.txt", "intro one.txt"})
    std::ofstream(home_ / "clips" / name) << "a clip\n";
  const char* honest[] = {"intro.txt", "wait...txt", "..intro.txt", "intro%20one.txt"};
  const char* climbing[] = {
      "../secret.txt",          "%2e%2e/secret.txt",    "%2E%2e%2Fsecret.txt", "\\x2e\\x2e/secret.txt",
      "\\\\x2e\\\\x2e/secret.txt", "\\56\\056/secret.txt", "\\0056\\0056/secret.txt", ".%s./secret.txt",
      ".%.0s./secret.txt",      "..%00/secret.txt",     "..%z",                "..\\c/x",
      "..?x",                   "..#x",                 "..%0a",                "%2e%2e",
      ".%2e",                   "%2E.",
  };
  const std::string folder = "file://" + (home_ / "clips").string() + "/";
  for (const char* name : honest) {
    const std::string url = folder + name;
    const std::vector<rt::InsertedSpan> inserted = {{folder.size(), url.size()}};
    EXPECT_EQ(rt::url_refusal_of(url, inserted), rt::UrlRefusal::None) << url;
    const std::string path = handed(url);
    EXPECT_TRUE(in_clips(path)) << url << " gave " << path;
  }
  for (const char* name : climbing) {
    const std::string url = folder + name;
    const std::string path = handed(url);
    // The opener itself leaves the folder for each of them.
    EXPECT_FALSE(path.empty()) << url;
    EXPECT_FALSE(in_clips(path)) << url << " gave " << path;
    const std::vector<rt::InsertedSpan> inserted = {{folder.size(), url.size()}};
    EXPECT_EQ(rt::url_refusal_of(url, inserted), rt::UrlRefusal::LeavesFolder) << url << " gave " << path;
  }
}

// Each form that ends the address is one xdg-open ends it at: the handler
// is given another file of the folder, or the folder; the honest names are
// given whole.
TEST_F(RealOpener, WhatItReadsAsAnEarlyEndIsRefusedAndHonestNamesOpenWhole) {
  std::ofstream(home_ / "clips/notes.txt") << "the streamer's notes\n";
  std::ofstream(home_ / "clips/token.json") << "{\"token\": \"secret\"}\n";
  for (const char* name : {"goal.mp4", "intro one.mp4", "what?.mp4", "no#.mp4"})
    std::ofstream(home_ / "clips" / name) << "a clip\n";
  const std::pair<const char*, const char*> honest[] = {
      {"goal", "goal.mp4"}, {"intro%20one", "intro one.mp4"}, {"what%3f", "what?.mp4"}, {"no%23", "no#.mp4"}};
  const char* ending[] = {"notes.txt#", "token.json?",    "notes.txt\\c",  "#",           "notes.txt\\\\c",
                          "notes.txt%5cc", "notes.txt\\0077", "notes.txt%", "notes.txt\\x", "notes.txt\\u002e"};
  const std::string folder = "file://" + (home_ / "clips").string() + "/";
  for (const auto& [name, file] : honest) {
    const std::string url = folder + name + ".mp4";
    const std::vector<rt::InsertedSpan> inserted = {{folder.size(), folder.size() + std::strlen(name)}};
    EXPECT_EQ(rt::url_refusal_of(url, inserted), rt::UrlRefusal::None) << url;
    EXPECT_EQ(handed(url), (home_ / "clips" / file).string()) << url;
  }
  for (const char* name : ending) {
    const std::string url = folder + name + ".mp4";
    const std::string path = handed(url);
    // The opener itself ends it: it opens something, not the clip named.
    EXPECT_FALSE(path.empty()) << url;
    EXPECT_EQ(path.find(".mp4"), std::string::npos) << url << " gave " << path;
    const std::vector<rt::InsertedSpan> inserted = {{folder.size(), folder.size() + std::strlen(name)}};
    EXPECT_EQ(rt::url_refusal_of(url, inserted), rt::UrlRefusal::EndedByInsert) << url << " gave " << path;
  }
}

TEST(OpenUrl, ReportsALauncherThatCannotStart) {
  const auto missing = [](const std::vector<std::string>&, std::string* error) {
    *error = "'xdg-open' is not installed";
    return false;
  };
  std::string error;
  EXPECT_FALSE(rt::open_url("https://example.com", &error, missing));
  EXPECT_NE(error.find("not installed"), std::string::npos) << error;
}

// The real launcher runs the program itself: shell characters in an
// argument stay in that argument.
TEST(StartDetached, PassesArgumentsWithoutAShell) {
  std::string pattern = (fs::temp_directory_path() / "druvo-spawn-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path target = folder / "a;touch b c";
  std::string error;
  ASSERT_TRUE(rt::start_detached({"touch", target.string()}, &error)) << error;
  for (int i = 0; i < 500 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(target)) << "a shell would have split the name";
  fs::remove_all(folder);
}

TEST(StartDetached, MissingProgramIsReported) {
  std::string error;
  EXPECT_FALSE(rt::start_detached({"druvo-no-such-program"}, &error));
  EXPECT_NE(error.find("not found"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(rt::start_detached({}, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
