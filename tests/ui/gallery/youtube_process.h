// The built program as a child process on a test's X server, with the bits
// every such test needs: a scratch folder that goes with the test, the
// program's log, and a wait on a condition up to a generous time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ui_test::x11 {

// However busy the machine, what a test waits for comes within this.
inline constexpr std::chrono::seconds kProgramPatience{30};

std::string file_text(const std::string& path);

// The program beside the test executables' folder, where the build puts
// it; empty when it is not built.
std::string druvo_executable();

// Polls until `done` holds, false when `limit` passed first.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kProgramPatience);

// A fresh folder under the temporary folder, its path ending in '/';
// removed with everything in it when this goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The program with `home` as its folder, its windows on `display`, its
// output in scratch's druvo.log; killed if the test ends before it does.
class DruvoProcess {
 public:
  DruvoProcess(const std::string& home, const std::string& display, const std::string& scratch);
  ~DruvoProcess();
  DruvoProcess(const DruvoProcess&) = delete;
  DruvoProcess& operator=(const DruvoProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit code once it ended by itself within the time, else -1.
  int wait_for_exit(std::chrono::seconds limit);
  std::string output() const { return file_text(log_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool finished_ = false;
  std::string log_;
};

class XClient;

// The program's window on the screen.
struct ProgramWindow {
  std::uint64_t id = 0;  // 0: none came, or the program ended first
  int left = 0, top = 0, width = 0, height = 0;
};
// Waits for the program's window and gives it the focus.
ProgramWindow focused_window_of(XClient& x, DruvoProcess& druvo);

// What the window shows now, saved as golden-failures/<name>.png under the
// current folder; says where, or nothing when it could not be saved.
std::string save_window_shot(const XClient& x, const ProgramWindow& window, const std::string& name);

}  // namespace ui_test::x11
