#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/desktop.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/xvfb_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::SynthesizedEvent;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "druvo-desktop-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (bounded) until a detached program has written the whole file.
std::string wait_for_text(const std::string& path, const std::string& ending = "\n") {
  std::string text;
  for (int i = 0; i < 500; ++i) {
    text = read_file(path);
    if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
      return text;
    std::this_thread::sleep_for(10ms);
  }
  return text;
}

void write_script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
}

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() {
    auto recorder = std::make_unique<platform::RecordingSynthesizer>();
    recorder_ = recorder.get();
    desktop().set_synthesizer(std::move(recorder));
  }
  platform::Desktop& desktop() { return runtime_.desktop(); }

  rt::Runtime runtime_;
  platform::RecordingSynthesizer* recorder_ = nullptr;
};

SynthesizedEvent move(int x, int y) { return {SynthesizedEvent::Kind::Move, x, y, 0, 0, false}; }
SynthesizedEvent button(int x_button, bool down) { return {SynthesizedEvent::Kind::Button, 0, 0, x_button, 0, down}; }
SynthesizedEvent key(unsigned long keysym, bool down) { return {SynthesizedEvent::Kind::Key, 0, 0, 0, keysym, down}; }

}  // namespace

TEST_F(DesktopTest, MouseCallsReachTheSynthesizerAsXButtons) {
  desktop().Mouse_Moveto(10.4, 20.6);
  desktop().Mouse_Press(1);
  desktop().Mouse_Release(1);
  desktop().Mouse_Press(2);
  desktop().Mouse_Press(3);
  desktop().Mouse_Press(4);
  desktop().Mouse_Release(5);
  // No button, out of range and not a number: nothing is sent.
  desktop().Mouse_Press(0);
  desktop().Mouse_Press(6);
  desktop().Mouse_Release(-1);
  desktop().Mouse_Moveto(NAN, 3);
  EXPECT_EQ(recorder_->events(), (std::vector<SynthesizedEvent>{move(10, 21), button(1, true), button(1, false),
                                                                 button(3, true), button(2, true), button(8, true),
                                                                 button(9, false)}));
}

TEST_F(DesktopTest, KeysAreSentByTheirKeysym) {
  struct Case {
    int virtual_key;
    unsigned long keysym;
  };
  // Keysym values of the X protocol.
  const Case cases[] = {
      {0x41, 0x61},   {0x5A, 0x7a},    {0x30, 0x30},    {0x39, 0x39},     {0x0D, 0xff0d},     {0x1B, 0xff1b},
      {0x20, 0x20},   {0x11, 0xffe3},  {0x12, 0xffe9},  {0x10, 0xffe1},   {0x70, 0xffbe},     {0x87, 0xffd5},
      {0x60, 0xffb0}, {0x6B, 0xffab},  {0x25, 0xff51},  {0x2E, 0xffff},   {0xA3, 0xffe4},     {0xBA, 0x3b},
      {0xDE, 0x27},   {0x5B, 0xffeb},  {0xB3, 0x1008ff14}, {0xAD, 0x1008ff12}, {0x8F, 0xffdd},
      {0x15, 0xff31}, {0x19, 0xff34},  {0x1C, 0xff23},  {0x1D, 0xff22},
  };
  for (const auto& c : cases) {
    recorder_->clear();
    desktop().key_press(c.virtual_key);
    desktop().key_release(c.virtual_key);
    EXPECT_EQ(recorder_->events(), (std::vector<SynthesizedEvent>{key(c.keysym, true), key(c.keysym, false)}))
        << "virtual key " << c.virtual_key;
  }
  recorder_->clear();
  for (int no_key : {0, 1, 7, 256, -5}) desktop().key_press(no_key);
  EXPECT_TRUE(recorder_->events().empty());
}

// Sends what the desktop synthesizes to a log that outlives the desktop.
class LoggingSynthesizer : public platform::InputSynthesizer {
 public:
  explicit LoggingSynthesizer(std::vector<SynthesizedEvent>& log) : log_(log) {}
  bool move_pointer(int x, int y) override { return log(move(x, y)); }
  bool pointer_button(int x_button, bool down) override { return log(button(x_button, down)); }
  bool key(unsigned long keysym, bool down) override { return log(::key(keysym, down)); }

 private:
  bool log(SynthesizedEvent event) {
    log_.push_back(event);
    return true;
  }
  std::vector<SynthesizedEvent>& log_;
};

TEST(DesktopHeldInput, WhatIsStillHeldIsLetGoWhenTheDesktopClosesOrChangesBackend) {
  std::vector<SynthesizedEvent> log;
  {
    platform::Desktop desktop;
    desktop.set_synthesizer(std::make_unique<LoggingSynthesizer>(log));
    desktop.key_press(0x11);
    desktop.key_press(0x41);
    desktop.key_press(0x41);
    desktop.key_press(0x10);
    desktop.Mouse_Press(1);
    desktop.Mouse_Press(2);
    desktop.key_release(0x11);
    desktop.Mouse_Release(1);
    log.clear();
  }
  // Last pressed first; what was let go already is not sent again.
  EXPECT_EQ(log, (std::vector<SynthesizedEvent>{key(0xffe1, false), key(0x61, false), button(3, false)}));

  log.clear();
  platform::Desktop desktop;
  desktop.set_synthesizer(std::make_unique<LoggingSynthesizer>(log));
  desktop.key_press(0x41);
  desktop.set_synthesizer(std::make_unique<platform::RecordingSynthesizer>());
  EXPECT_EQ(log, (std::vector<SynthesizedEvent>{key(0x61, true), key(0x61, false)}));
}

TEST_F(DesktopTest, TrayStateIsKeptWithoutATray) {
  EXPECT_FALSE(desktop().icon_shown());
  desktop().set_HWND(1234);
  desktop().ShowIcon();
  EXPECT_EQ(desktop().window_handle(), 1234);
  EXPECT_TRUE(desktop().icon_shown());

  std::vector<std::string> shown;
  platform::WindowHooks hooks;
  hooks.show_balloon = [&](const platform::Balloon& balloon) { shown.push_back(balloon.title + ":" + balloon.text); };
  desktop().set_window_hooks(hooks);
  for (int i = 0; i < 20; ++i) desktop().ShowBubbleInfo("DRUVO Core", "message " + std::to_string(i));
  ASSERT_EQ(desktop().balloons().size(), platform::Desktop::kBalloonsKept);
  EXPECT_EQ(desktop().balloons().front().text, "message 4");
  EXPECT_EQ(desktop().balloons().back().title, "DRUVO Core");
  EXPECT_EQ(desktop().balloons().back().text, "message 19");
  EXPECT_EQ(shown.size(), 20u);

  desktop().DeleteIcon();
  EXPECT_FALSE(desktop().icon_shown());
}

TEST_F(DesktopTest, WindowCallsGoThroughTheHooksAndWorkWithoutThem) {
  desktop().window_hide(0);  // no hooks yet: only the state changes
  EXPECT_FALSE(desktop().window_visible());

  std::vector<std::string> calls;
  platform::WindowHooks hooks;
  hooks.set_visible = [&](bool visible) { calls.push_back(visible ? "show" : "hide"); };
  hooks.bring_to_front = [&] { calls.push_back("top"); };
  desktop().set_window_hooks(hooks);
  desktop().window_hide(1);
  desktop().window_top(desktop().window_handle());
  desktop().window_hide(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"show", "top", "hide"}));
  EXPECT_FALSE(desktop().window_visible());
}

namespace {
// Keeps the "Type" of every System event it is given.
class TrayWatcher : public rt::Instance {
 public:
  std::vector<rt::Value> types;

 protected:
  void on_async_system(rt::Handle event_map) override {
    types.push_back(runtime().maps().find(event_map, "Type"));
  }
};
}  // namespace

TEST_F(DesktopTest, TrayChoicesArriveAsSystemEvents) {
  runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
  auto& watcher = runtime_.instances().create<TrayWatcher>();
  std::size_t maps_before = runtime_.maps().count();
  desktop().tray_choice(platform::TrayChoice::Toggle);
  desktop().tray_choice(platform::TrayChoice::Quit);
  runtime_.instances().run_frame();
  EXPECT_EQ(watcher.types, (std::vector<rt::Value>{rt::Value(2), rt::Value(7)}));
  EXPECT_EQ(runtime_.maps().count(), maps_before);  // the frame freed them
}

TEST_F(DesktopTest, RunasIsNotSupported) {
  auto outcome = desktop().ExecuteShell("/opt/druvo/DRUVO Core.exe", "/opt/druvo/", "runas", "");
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.message.find("not supported on Linux"), std::string::npos);
  auto verb = desktop().ExecuteShell("/bin/true", "", "print", "");
  EXPECT_FALSE(verb.ok);
  EXPECT_NE(verb.message.find("print"), std::string::npos);
}

TEST_F(DesktopTest, OpenRunsTheProgramWithItsParametersAsWords) {
  TempDir dir;
  std::string script = dir / "args.sh";
  write_script(script, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\necho end >> args.txt\n");
  std::string marker = dir / "marker";
  auto outcome = desktop().ExecuteShell(script, dir.str(), "open", "'a;touch " + marker + "' \"b c\" $HOME");
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(wait_for_text(dir / "args.txt", "end\n"), "a;touch " + marker + "\nb c\n$HOME\nend\n");
  EXPECT_FALSE(fs::exists(marker));

  // A name relative to the working folder, and the verb's letter case.
  fs::remove(dir / "args.txt");
  outcome = desktop().ExecuteShell("args.sh", dir.str(), "OPEN", "");
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(wait_for_text(dir / "args.txt", "end\n"), "end\n");
}

TEST_F(DesktopTest, OpenRefusesWhatCannotStart) {
  TempDir dir;
  EXPECT_FALSE(desktop().ExecuteShell("/bin/true", "", "open", "'unclosed").ok);
  EXPECT_FALSE(desktop().ExecuteShell(dir / "missing", dir.str(), "open", "").ok);
  EXPECT_FALSE(desktop().ExecuteShell("", "", "open", "").ok);
  EXPECT_FALSE(desktop().ExecuteShell("/bin/true", dir / "no-folder", "open", "").ok);
}

TEST_F(DesktopTest, CmdSlashCRunsTheCommandLineThroughTheShellInTheFolder) {
  TempDir dir;
  auto outcome = desktop().ExecuteShell("cmd.exe", dir.str(), "open", "/C echo one | tr a-z A-Z > out.txt");
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(wait_for_text(dir / "out.txt"), "ONE\n");
  EXPECT_FALSE(desktop().ExecuteShell("cmd.exe", dir.str(), "open", "").ok);
}

TEST_F(DesktopTest, CommandLineRunsThroughTheShell) {
  TempDir dir;
  auto outcome = desktop().CommandLine("cd '" + dir.str() + "' && echo ran > out.txt");
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(wait_for_text(dir / "out.txt"), "ran\n");
}

TEST_F(DesktopTest, DocumentsAndAddressesOpenWithTheDefaultHandler) {
  TempDir dir;
  TempDir bin;
  write_script(bin / "xdg-open", "printf '%s\\n' \"$@\" >> '" + (dir / "opened.txt") + "'\n");
  std::string saved_path = platform::env_get("PATH");
  platform::env_set("PATH", bin.str() + ":" + saved_path);
  std::string document = dir / "notes.txt";
  std::ofstream(document) << "text";

  EXPECT_TRUE(desktop().ExecuteShell(document, dir.str(), "open", "ignored").ok);
  EXPECT_EQ(wait_for_text(dir / "opened.txt"), document + "\n");
  EXPECT_TRUE(desktop().ExecuteShell("https://example.org/a?b=c;d", "", "open", "").ok);
  EXPECT_EQ(wait_for_text(dir / "opened.txt", "d\n"), document + "\nhttps://example.org/a?b=c;d\n");

  platform::env_set("PATH", bin.str() + "/none");
  auto outcome = desktop().ExecuteShell(document, dir.str(), "open", "");
  platform::env_set("PATH", saved_path);
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.message.find("xdg-open"), std::string::npos);
}

TEST(XTestSynthesizer, DrivesARealXServerWhenOneCanRun) {
  if (!test_support::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::XvfbServer server;
  std::unique_ptr<platform::InputSynthesizer> synthesizer = server.connect();
  if (!synthesizer) GTEST_SKIP() << "Xvfb did not start";
  EXPECT_TRUE(synthesizer->move_pointer(100, 200));
  EXPECT_TRUE(synthesizer->pointer_button(1, true));
  EXPECT_TRUE(synthesizer->pointer_button(1, false));
  EXPECT_TRUE(synthesizer->key(platform::keysym_for_virtual_key(0x41), true));
  EXPECT_TRUE(synthesizer->key(platform::keysym_for_virtual_key(0x41), false));
  synthesizer.reset();
  server.stop();
  EXPECT_FALSE(platform::open_xtest_synthesizer(":999"));  // no server there
}
