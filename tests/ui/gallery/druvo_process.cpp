/*
 * Runs the built program as a child process on the test's X server and drives it from outside,
 * judging it by its window's pixels, exit status and log. A test calls start_x() first, which
 * makes the X client, then starts a DruvoProcess and hands it to find_window(), which fills
 * window, left, top, width and height. The input and picture methods read those fields, so they
 * need both calls to have succeeded. Waiting for the program to show something goes through
 * wait_until().
 */
#include "druvo_process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "core/texts/english_texts.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "x_session.h"

extern char** environ;

namespace ui_test::x11 {


// A file that can't be opened gives an empty string, so output() is simply empty while there is no
// log.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string druvo_executable() {
  // Two steps up from the running test: /b/tests/gallery gives /b/druvo.
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
  return fs::exists(path) ? path.string() : std::string();
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds even with a zero
  // limit. The wait can overrun the limit by one sleep and one call of done().
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "druvo-xvfb-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
  // buffer.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The overload with an error code doesn't throw for file errors, which would end the process if
  // it escaped a destructor.
  fs::remove_all(path_, ignored);
}

DruvoProcess::DruvoProcess(const std::string& home, const std::string& display, const std::string& scratch,
                           const std::string& own_programs) {
  // Names are appended directly, so scratch must end in '/', as TempFolder::path() does.
  log_ = scratch + "druvo.log";
  // By default an empty PATH folder: no zenity, so the program asks its
  // questions in its own window, where the test can answer them.
  const std::string programs = own_programs.empty() ? scratch + "no-programs" : own_programs;
  fs::create_directories(programs);
  std::vector<std::string> words = {druvo_executable(), "--home", home};
  // These pointers look into the strings of words, which must neither change nor go away before
  // execve.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  // Inherited values of the names set below are dropped, so the program doesn't find two entries
  // for one name. DRUVO_DEV is dropped without a replacement.
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text = *variable;
    if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") && !text.starts_with("PATH=") &&
        !text.starts_with("SDL_") && !text.starts_with("DRUVO_DEV="))
      variables.emplace_back(text);
  }
  for (const std::string& own : {"DISPLAY=" + display, std::string("SDL_VIDEODRIVER=x11"),
                                 std::string("SDL_AUDIODRIVER=dummy"),
                                 // Presses come within milliseconds of the window taking focus.
                                 std::string("SDL_MOUSE_FOCUS_CLICKTHROUGH=1"), "PATH=" + programs})
    variables.push_back(own);
  // Both pointer arrays are finished before the fork, because allocating in the child could block
  // for good on a lock another thread held.
  std::vector<char*> environment;
  for (auto& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  // Forked by hand rather than spawned: the program must die with the test
  // even when the test is killed (a time-out), or it goes on holding its
  // ports and its folder and every later run that needs them fails. The
  // signal follows the thread that forks: the test's main thread.
  const pid_t parent = getpid();
  const pid_t child = fork();
  // The death signal covers only a parent that dies after prctl. If the test died between fork and
  // prctl, getppid() no longer equals parent and the child leaves at once.
  if (child == 0) {
    // Only calls that are safe between fork and exec in a threaded process.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // The log's own descriptor closes at exec, while the copies on 1 and 2 stay open for the
    // program's output.
    const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(127);
    execve(argv[0], argv.data(), environment.data());
    // Reached only when execve failed. _exit skips the exit handlers and buffered output copied
    // from the test, and wait_for_exit() then reports 127.
    _exit(127);
  }
  // A failed fork leaves -1, which the other methods take as no process. It must never reach
  // kill(), where -1 addresses every process the user may signal.
  pid_ = child > 0 ? child : -1;
}

DruvoProcess::~DruvoProcess() {
  // Once the child has been reaped its number may belong to another process, so it must not be
  // signalled again.
  if (pid_ <= 0 || finished_) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool DruvoProcess::running() {
  if (pid_ <= 0 || finished_) return false;
  // waitpid gives 0 while the child runs and its pid once it has ended. That call also reaps it
  // and fills status_, so finished_ prevents a second one.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) finished_ = true;
  return !finished_;
}

int DruvoProcess::wait_for_exit(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  // A time-out and a death by signal both give -1, and a time-out leaves the program running.
  // After exit(3) the result is 3.
  if (!finished_ || !WIFEXITED(status_)) return -1;
  return WEXITSTATUS(status_);
}

std::string english_text(std::string_view section, std::string_view key) {
  for (const core::EnglishText& entry : core::english_texts())
    if (std::string_view(entry.section) == section && std::string_view(entry.key) == key) return entry.text;
  return {};
}

// The runtime and its window last only for this call. After start_x() the offscreen video driver
// keeps that window off the X server.
rt::WindowDialogLayout window_dialog_layout(const rt::DialogRequest& request, int width, int height) {
  rt::Runtime runtime;
  runtime.display().open_window(width, height, "layout");
  return rt::WindowDialogBackend(runtime).layout(request);
}

// GTEST_SKIP returns from this method only and leaves x null, so the caller must check for the
// skip itself. The driver set here doesn't reach the program, whose environment drops inherited
// SDL_ variables.
void ProgramOnX::start_x() {
  if (druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
  // This process lays out what it needs off the screen; only the program
  // draws on the server.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  x = std::make_unique<XClient>(server.display());
}

void ProgramOnX::find_window(DruvoProcess& druvo) {
  ASSERT_GT(druvo.pid(), 0);
  // The wait also ends when the program dies, so a crash at start fails at once instead of after
  // the full patience. The next assertion tells the two endings apart.
  ASSERT_TRUE(wait_until([&] { return (window = x->window_of(druvo.pid())) != 0 || !druvo.running(); }))
      << "no window from the program\n"
      << druvo.output();
  ASSERT_NE(window, 0u) << druvo.output();
  x->focus(window);
  // Position and size are read once. If the window moves or resizes later, the input and picture
  // methods still use these values.
  x->origin(window, left, top);
  x->size(window, width, height);
}

void ProgramOnX::move(double window_x, double window_y) {
  // floor rounds down below zero too: -0.5 becomes -1, where a plain cast gives 0. With left at
  // 100, 12.7 becomes 112.
  x->move_pointer(left + static_cast<int>(std::floor(window_x)), top + static_cast<int>(std::floor(window_y)));
  std::this_thread::sleep_for(kBetweenEvents);
}

void ProgramOnX::press(int button, bool down) {
  x->button(button, down);
  std::this_thread::sleep_for(kBetweenEvents);
}

void ProgramOnX::tap(double window_x, double window_y, int button) {
  move(window_x, window_y);
  x->button(button, true);
  x->button(button, false);
  std::this_thread::sleep_for(kBetweenEvents);
}

void ProgramOnX::type(std::string_view text) {
  for (const char c : text) {
    x->key(x->keycode(c), true);
    x->key(x->keycode(c), false);
    x->sync();
    std::this_thread::sleep_for(100ms);
  }
}

bool ProgramOnX::hover(double window_x, double window_y, int reach) {
  const int cx = static_cast<int>(std::floor(window_x)), cy = static_cast<int>(std::floor(window_y));
  // Collects the square around the point, cut off at the window's edges: with cx 2 and reach 4 the
  // columns are 0 to 6.
  const auto around = [&](const rt::Image& image) {
    std::vector<std::uint32_t> pixels;
    for (int y_at = std::max(0, cy - reach); y_at <= std::min(height - 1, cy + reach); ++y_at)
      for (int x_at = std::max(0, cx - reach); x_at <= std::min(width - 1, cx + reach); ++x_at)
        pixels.push_back(image.pixels[static_cast<std::size_t>(y_at * width + x_at)]);
    return pixels;
  };
  // Taken before the pointer moves. If the pointer already rests there, this picture is lit too
  // and the wait runs out.
  const std::vector<std::uint32_t> unlit = around(x->read_window(window, width, height));
  move(window_x, window_y);
  // Any changed pixel in the square counts as lit, whatever changed it.
  return wait_until([&] { return around(x->read_window(window, width, height)) != unlit; });
}

bool ProgramOnX::tap_lit(double window_x, double window_y, int button, int reach) {
  // Without a lit widget no button event is sent.
  if (!hover(window_x, window_y, reach)) return false;
  x->button(button, true);
  x->button(button, false);
  std::this_thread::sleep_for(kBetweenEvents);
  return true;
}

std::string ProgramOnX::shot(const std::string& name) {
  const fs::path folder = fs::current_path() / "golden-failures";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string path = (folder / (name_ + "_" + name + ".png")).string();
  // A folder that could not be made shows up here as a failed save, which gives an empty string.
  return rt::save_png_file(path, x->read_window(window, width, height), nullptr) ? "the window: " + path : "";
}

bool ProgramOnX::settled(int blank_x, int blank_y, int blank_width, int blank_height) {
  const auto blank = [&](rt::Image& image, int from_x, int from_y, int blank_w, int blank_h) {
    // The rectangle is clipped to the window, and the default zero size blanks nothing.
    for (int y_at = std::max(0, from_y); y_at < std::min(height, from_y + blank_h); ++y_at)
      for (int x_at = std::max(0, from_x); x_at < std::min(width, from_x + blank_w); ++x_at)
        image.pixels[static_cast<std::size_t>(y_at * width + x_at)] = 0;
  };
  const auto picture = [&] {
    rt::Image image = x->read_window(window, width, height);
    blank(image, blank_x, blank_y, blank_width, blank_height);
    // The frame rate, in the top right corner over every window, follows
    // the machine's load: on a busy machine, where reading the two
    // pictures takes about a second in a sanitized build, it seldom holds.
    blank(image, width - 40, 0, 40, 18);
    return image;
  };
  // Each try compares two new pictures taken at least 300 ms apart. A change that comes and goes
  // between them is not noticed.
  return wait_until([&] {
    const rt::Image first = picture();
    std::this_thread::sleep_for(300ms);
    return first.pixels == picture().pixels;
  });
}

}  // namespace ui_test::x11
