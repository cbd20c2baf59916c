#include "platform/desktop.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace platform {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The last path component, whichever separator the caller wrote.
std::string base_name(const std::string& path) {
  auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool looks_like_address(const std::string& file) {
  return file.find("://") != std::string::npos || lower(file).rfind("mailto:", 0) == 0;
}

// A file that execve can start: executable, and a binary or a script with
// "#!" (an executable bit alone, as on shared drives, makes no program).
bool is_program_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & 0111)) return false;
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, sizeof head);
  auto got = in.gcount();
  return (got >= 2 && head[0] == '#' && head[1] == '!') ||
         (got == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

ShellOutcome outcome(const StartResult& started) { return {started.started, started.error}; }

ShellOutcome failure(std::string message) {
  std::fprintf(stderr, "druvo: %s\n", message.c_str());
  return {false, std::move(message)};
}

// A number the program passed, as a whole number; false for NaN and the like.
bool whole(double value, int& out) {
  if (!std::isfinite(value)) return false;
  double rounded = std::round(value);
  if (rounded < INT_MIN || rounded > INT_MAX) return false;
  out = static_cast<int>(rounded);
  return true;
}

// Keeps `held` to what is down: a press adds once, a release takes it out.
template <typename T>
void remember(std::vector<T>& held, T what, bool down) {
  auto at = std::find(held.begin(), held.end(), what);
  if (down && at == held.end()) held.push_back(what);
  if (!down && at != held.end()) held.erase(at);
}

}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() { release_held(); }

void Desktop::set_HWND(std::int64_t window_handle) { window_handle_ = window_handle; }

void Desktop::ShowIcon() {
  icon_shown_ = true;
  if (!tray_icon_) {
    tray_icon_ = make_status_notifier_icon([this](TrayChoice choice) { tray_choice(choice); }, tray_picture_);
    tray_icon_->set_labels(tray_labels_);
  }
  tray_icon_->show();
  tell_tray_polls();
}

void Desktop::DeleteIcon() {
  icon_shown_ = false;
  if (tray_icon_) tray_icon_->remove();
  tell_tray_polls();
}

void Desktop::set_tray_icon(std::unique_ptr<TrayIcon> icon) {
  if (tray_icon_) tray_icon_->remove();
  tray_icon_ = std::move(icon);
  if (tray_icon_) tray_icon_->set_labels(tray_labels_);
  if (tray_icon_ && icon_shown_) tray_icon_->show();
  tell_tray_polls();
}

void Desktop::set_tray_labels(TrayLabels labels) {
  tray_labels_ = std::move(labels);
  if (tray_icon_) tray_icon_->set_labels(tray_labels_);
}

void Desktop::poll_tray() {
  if (tray_icon_) tray_icon_->poll();
  // The bus may have gone away.
  tell_tray_polls();
}

void Desktop::set_tray_poll_listener(std::function<void(bool polls)> listener) {
  tray_poll_listener_ = std::move(listener);
  tray_polls_ = tray_icon_ && tray_icon_->connected();
  if (tray_poll_listener_) tray_poll_listener_(tray_polls_);
}

void Desktop::tell_tray_polls() {
  const bool polls = tray_icon_ && tray_icon_->connected();
  if (polls == tray_polls_) return;
  tray_polls_ = polls;
  if (tray_poll_listener_) tray_poll_listener_(polls);
}

void Desktop::ShowBubbleInfo(const std::string& title, const std::string& text) {
  balloons_.push_back({title, text});
  while (balloons_.size() > kBalloonsKept) balloons_.pop_front();
  if (hooks_.show_balloon) hooks_.show_balloon(balloons_.back());
  if (tray_icon_ && icon_shown_) tray_icon_->notify(title, text);
}

void Desktop::tray_choice(TrayChoice choice) {
  if (tray_listener_) tray_listener_(choice);
}

void Desktop::set_window_hooks(WindowHooks hooks) { hooks_ = std::move(hooks); }

void Desktop::set_tray_listener(std::function<void(TrayChoice)> listener) { tray_listener_ = std::move(listener); }

void Desktop::window_hide(double visible) {
  window_visible_ = visible > 0.5;
  if (hooks_.set_visible) hooks_.set_visible(window_visible_);
}

void Desktop::window_top(std::int64_t) {
  // One window per program: whichever handle is passed, it is ours.
  if (hooks_.bring_to_front) hooks_.bring_to_front();
}

ShellOutcome Desktop::ExecuteShell(const std::string& file, const std::string& working_dir, const std::string& verb,
                                   const std::string& parameters) {
  std::string how = lower(verb);
  if (how == "runas")
    return failure("Running a program as administrator (\"runas\") is not supported on Linux: " + file);
  if (!how.empty() && how != "open") return failure("The shell verb \"" + verb + "\" is not supported on Linux.");
  if (file.empty()) return failure("No program or file was given to start.");

  std::string shell_name = lower(base_name(file));
  if (shell_name == "cmd.exe" || shell_name == "cmd") {
    // "/C command": the command runs and the shell ends; "/K" keeps a
    // console open on Windows, which has no meaning without one.
    std::string_view rest = parameters;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::string flag = lower(rest.substr(0, 2));
    if ((flag != "/c" && flag != "/k") || (rest.size() > 2 && rest[2] != ' ' && rest[2] != '\t'))
      return failure("A command shell needs \"/C\" and a command; none was given.");
    rest.remove_prefix(2);
    return outcome(start_shell(std::string(rest), working_dir));
  }

  auto open_with_default = [&](const std::string& target) -> ShellOutcome {
    if (!find_program("xdg-open")) return failure("xdg-open is not installed, so this cannot be opened: " + target);
    return outcome(start_program({"xdg-open", target}, working_dir));
  };
  if (looks_like_address(file)) return open_with_default(file);

  std::string path = file;
  if (file.front() != '/' && !working_dir.empty() && exists(working_dir + "/" + file)) path = working_dir + "/" + file;

  auto words = split_command_line(parameters);
  if (!words) return failure("The parameters have a quote that is not closed: " + parameters);
  auto run = [&](const std::string& program) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), words->begin(), words->end());
    auto started = start_program(argv, working_dir);
    if (!started.started) return failure(started.error);
    return outcome(started);
  };

  if (is_program_file(path)) return run(path);
  if (exists(path)) return open_with_default(path);
  if (path.find('/') == std::string::npos && find_program(path)) return run(path);
  return failure("Not found: " + file);
}

ShellOutcome Desktop::CommandLine(const std::string& command_line) {
  auto started = start_shell(command_line);
  if (!started.started) return failure(started.error);
  return outcome(started);
}

ShellOutcome Desktop::CommandLine(const ShellScript& script, const std::string& working_dir) {
  auto started = start_shell(script, working_dir);
  if (!started.started) return failure(started.error);
  return outcome(started);
}

void Desktop::Mouse_Moveto(double x, double y) {
  int px, py;
  if (whole(x, px) && whole(y, py)) synthesizer().move_pointer(px, py);
}

void Desktop::Mouse_Press(double button) { send_button(button, true); }

void Desktop::Mouse_Release(double button) { send_button(button, false); }

void Desktop::key_press(double virtual_key) { send_key(virtual_key, true); }

void Desktop::key_release(double virtual_key) { send_key(virtual_key, false); }

void Desktop::send_button(double button, bool down) {
  int number;
  if (!whole(button, number)) return;
  int x_button = x_button_for_mouse_button(number);
  if (x_button == 0) return;
  synthesizer().pointer_button(x_button, down);
  remember(held_buttons_, x_button, down);
}

void Desktop::send_key(double virtual_key, bool down) {
  int code;
  if (!whole(virtual_key, code)) return;
  unsigned long keysym = keysym_for_virtual_key(code);
  if (keysym == 0) return;
  synthesizer().key(keysym, down);
  remember(held_keys_, keysym, down);
}

void Desktop::release_held() {
  if (!synthesizer_) return;
  // Last pressed first, as a hand would let go of Ctrl+Shift+A.
  while (!held_keys_.empty()) {
    synthesizer_->key(held_keys_.back(), false);
    held_keys_.pop_back();
  }
  while (!held_buttons_.empty()) {
    synthesizer_->pointer_button(held_buttons_.back(), false);
    held_buttons_.pop_back();
  }
}

void Desktop::set_synthesizer(std::unique_ptr<InputSynthesizer> synthesizer) {
  // What the old backend holds down is let go there.
  release_held();
  synthesizer_ = std::move(synthesizer);
}

InputSynthesizer& Desktop::synthesizer() {
  if (!synthesizer_) {
    synthesizer_ = open_xtest_synthesizer();
    if (!synthesizer_) {
      std::fprintf(stderr, "druvo: no X display with the XTEST extension; simulated mouse and keys are not sent\n");
      synthesizer_ = std::make_unique<RecordingSynthesizer>();
    }
  }
  return *synthesizer_;
}

}  // namespace platform
