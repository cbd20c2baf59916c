#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/system/open_url.h"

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
    EXPECT_EQ(rt::url_kind_end(c.url), c.kind_end) << c.url;
    EXPECT_EQ(rt::is_web_address(c.url), c.web) << c.url;
    EXPECT_EQ(rt::url_refusal_of(c.url, true), c.web ? rt::UrlRefusal::None : rt::UrlRefusal::NotWebAddress) << c.url;
    EXPECT_EQ(rt::url_refusal_of(c.url, false), rt::UrlRefusal::None) << c.url;
  }
  EXPECT_NE(rt::url_refusal("steam://run/1", true).find("inserted"), std::string::npos);
  // What the opener would misread is told first.
  EXPECT_EQ(rt::url_refusal_of("--help", true), rt::UrlRefusal::ReadAsOption);
  EXPECT_EQ(rt::url_refusal_of("", true), rt::UrlRefusal::Empty);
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
TEST(SpawnDetached, PassesArgumentsWithoutAShell) {
  std::string pattern = (fs::temp_directory_path() / "druvo-spawn-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path target = folder / "a;touch b c";
  std::string error;
  ASSERT_TRUE(rt::spawn_detached({"touch", target.string()}, &error)) << error;
  for (int i = 0; i < 500 && !fs::exists(target); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(target)) << "a shell would have split the name";
  fs::remove_all(folder);
}

TEST(SpawnDetached, MissingProgramIsReported) {
  std::string error;
  EXPECT_FALSE(rt::spawn_detached({"druvo-no-such-program"}, &error));
  EXPECT_NE(error.find("not installed"), std::string::npos) << error;
  EXPECT_FALSE(rt::spawn_detached({}, &error));
}

}  // namespace
