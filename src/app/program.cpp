#include "app/program.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/crash/fatal_signals.h"
#include "app/obj_main.h"
#include "core/texts/texts.h"
#include "core/version.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/dialogs/message_without_window.h"
#include "runtime/files/files.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/assets.h"
#include "ui/text_box/text_box_state.h"
#include "ui/text_box/text_input.h"
#include "ui/widgets/alert.h"

namespace app {

namespace {

// The window's first size; the main window measures the real one later.
constexpr int kWindowWidth = 1166;
constexpr int kWindowHeight = 924;
constexpr const char* kWindowTitle = "DRUVO";

// The one flag a signal handler may touch; the frame loop polls it.
volatile std::sig_atomic_t g_shutdown_signal = 0;

extern "C" void note_shutdown_signal(int) { g_shutdown_signal = 1; }

bool take_shutdown_signal() {
  if (!g_shutdown_signal) return false;
  g_shutdown_signal = 0;
  return true;
}

// The folder as an absolute path ending with '/'.
core::Result<std::string> check_home(const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code code;
  fs::path path = fs::absolute(fs::path(given), code);
  if (code) return core::fail("cannot use the program folder '" + given + "': " + code.message());
  path = path.lexically_normal();
  const fs::file_status status = fs::status(path, code);
  if (!fs::exists(status)) return core::fail("the program folder '" + given + "' does not exist");
  if (!fs::is_directory(status)) return core::fail("the program folder '" + given + "' is not a folder");
  std::string home = path.string();
  if (home.empty() || home.back() != '/') home += '/';
  return home;
}

// PREFIX/bin/druvo beside PREFIX/share/druvo/, as `make install` lays it
// out: the bin folder is the system's, never a place for the user's files.
bool installed_layout(const std::string& executable_dir) {
  namespace fs = std::filesystem;
  const fs::path here = fs::path(executable_dir).lexically_normal();
  const fs::path bin = here.has_filename() ? here : here.parent_path();
  std::error_code code;
  return bin.filename() == "bin" && fs::is_directory(bin.parent_path() / "share" / "druvo", code);
}

// The folder `make run` and the desktop entry use: $XDG_DATA_HOME/druvo, or
// ~/.local/share/druvo where that is not set (or not absolute, which the
// XDG rules ignore); made on the first run.
core::Result<std::string> user_data_folder() {
  namespace fs = std::filesystem;
  std::string data = platform::env_get("XDG_DATA_HOME");
  if (data.empty() || data.front() != '/') {
    const std::string user_home = platform::env_get("HOME");
    if (user_home.empty() || user_home.front() != '/')
      return core::fail("HOME is not set, so the program folder is not known; name it with --home");
    data = user_home + "/.local/share";
  }
  const std::string folder = (fs::path(data) / "druvo").lexically_normal().string();
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) return core::fail("cannot make the program folder '" + folder + "': " + code.message());
  return folder;
}

// Without --home: the executable's own folder (a build, or a copy of the
// program put anywhere), but the user's data folder once installed.
core::Result<std::string> default_home() {
  const std::string here = platform::executable_dir();
  if (here.empty()) return core::fail("cannot tell the folder of the program; name it with --home");
  if (installed_layout(here)) return user_data_folder();
  return here;
}

// Started from a menu, the program's stderr goes nowhere anyone reads: why
// it could not start comes in a message box too, where a display can show one.
void tell_without_terminal(const std::string& why) {
  if (platform::stderr_is_terminal()) return;
  std::string error;
  if (!rt::show_message_without_window(kWindowTitle, why, &error))
    std::fprintf(stderr, "druvo: this could not be shown in a window either: %s\n", error.c_str());
}

std::string missing_files_message(const std::string& error) {
  std::string text = "DRUVO Core cannot draw its windows: " + error +
                     ".\n\nThe decks keep running. The program looked for its files (assets/ and bridge/) in:\n";
  for (const std::string& dir : ui::program_data_dirs()) text += "  " + dir + "\n";
  return text + "\nInstall it with `make install`, or start it from its build folder.";
}

}  // namespace

std::string usage_text() {
  return "Usage: druvo [--home DIR]\n"
         "\n"
         "Runs DRUVO Core, the button decks for live streaming.\n"
         "\n"
         "Options:\n"
         "  --home DIR   the program folder, which holds settings.ini, json/, image/ ...\n"
         "               (default: the folder of the druvo executable; once installed,\n"
         "               $XDG_DATA_HOME/druvo or ~/.local/share/druvo, made if missing)\n"
         "  -h, --help   show this help and exit\n";
}

namespace {

// `druvo --after-signal N FD ARGUMENTS...`, which only the fatal-signal
// handler starts: the signal, the pipe, then the crashed copy's arguments.
core::Result<CommandLine> parse_after_signal(int argc, const char* const* argv) {
  int numbers[2] = {0, -1};
  for (int i = 0; i < 2; ++i) {
    const std::string_view text = i + 2 < argc ? std::string_view(argv[i + 2]) : std::string_view();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), numbers[i]);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
      return core::fail(std::string(crash::kAfterSignalOption) + " needs a signal and a pipe");
  }
  std::vector<const char*> crashed = {argv[0]};
  for (int i = 4; i < argc; ++i) crashed.push_back(argv[i]);
  core::Result<CommandLine> parsed = parse_command_line(static_cast<int>(crashed.size()), crashed.data());
  if (!parsed) return parsed;
  CommandLine line = std::move(parsed).value();
  if (line.action != CommandLine::Action::Run) return core::fail("unexpected arguments after a crash");
  line.action = CommandLine::Action::AfterSignal;
  line.signal_number = numbers[0];
  line.wait_fd = numbers[1];
  return line;
}

}  // namespace

core::Result<CommandLine> parse_command_line(int argc, const char* const* argv) {
  using core::fail;
  if (argc >= 2 && std::string_view(argv[1]) == crash::kAfterSignalOption) return parse_after_signal(argc, argv);
  std::string home;
  bool home_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-h" || argument == "--help") {
      CommandLine line;
      line.action = CommandLine::Action::Help;
      return line;
    }
    std::string value;
    if (argument == "--home") {
      if (i + 1 >= argc) return fail("--home needs a folder");
      value = argv[++i];
    } else if (argument.starts_with("--home=")) {
      value = argument.substr(7);
    } else if (argument.starts_with("-")) {
      return fail("unknown option '" + std::string(argument) + "'");
    } else {
      return fail("unexpected argument '" + std::string(argument) + "'");
    }
    if (home_given) return fail("--home is given more than once");
    if (value.empty()) return fail("--home needs a folder");
    home = std::move(value);
    home_given = true;
  }

  if (!home_given) {
    core::Result<std::string> found = default_home();
    if (!found) return found.failure();
    home = std::move(found).value();
  }
  core::Result<std::string> checked = check_home(home);
  if (!checked) return checked.failure();
  CommandLine line;
  line.options.home = std::move(checked).value();
  line.arguments.assign(argv + 1, argv + argc);
  return line;
}

// ---- Program ----

Program::Program(ProgramOptions options, std::unique_ptr<rt::Clock> clock) : options_(std::move(options)) {
  if (clock) runtime_.instances().set_clock(std::move(clock));
  runtime_.files().set_program_directory(options_.home);
  runtime_.dialogs().set_title(kWindowTitle);
  core_.runtime = &runtime_;
  core_.dev_log.set_runtime(&runtime_);
  // A signal that comes while a question waits ends it as Cancel, so the
  // next frame can take the signal and shut down.
  runtime_.dialogs().set_modal_interrupt([this] { return g_shutdown_signal != 0 || ended_by_signal_; });
}

// The core state outlives the runtime: it must not reach it once it goes.
Program::~Program() {
  core_.runtime = nullptr;
  core_.dev_log.set_runtime(nullptr);
}

bool Program::start() {
  if (main_id_ != 0) throw rt::RuntimeError("the program has already started");
  connect_window();
  ObjMain& made = runtime_.instances().create<ObjMain>(options_.home, core_, *subsystems_);
  main_id_ = made.id();
  // The text boxes' keys and clicks, read after the main object's begin step.
  runtime_.instances().create<ui::text_box::TextInputManager>(subsystems_->context);
  runtime_.instances().create<ui::AlertLayer>(subsystems_->context, subsystems_->interface.alerts);
  ui::text_box::SharedState& text_boxes = ui::text_box::shared_state(subsystems_->context);
  text_boxes.auto_wrap = subsystems_->settings.autoWrap > 0.5;
  text_boxes.warn_insert_not_allowed = [this] {
    runtime_.dialogs().show_message_async(core::src_lan_message(core_, "CommandsAlerts", "insertsNotAllowed"),
                                          rt::Side::Program);
  };
  return running() && !runtime_.instances().end_requested();
}

void Program::connect_window() {
  rt::Display& display = runtime_.display();
  rt::Input& input = runtime_.input();
  std::string error;
  // Without a window the program still runs; drawing goes nowhere.
  if (!display.open_window(kWindowWidth, kWindowHeight, kWindowTitle, &error)) {
    std::fprintf(stderr, "druvo: %s; going on without a window\n", error.c_str());
  } else {
    try {
      subsystems_->assets.load(display, ui::program_asset_dir());
      subsystems_->context.set_assets(&subsystems_->assets);
      // Between drawing steps the normal font is current; the toasts rely on it.
      display.set_font(subsystems_->assets.font(ui::FontId::normal));
    } catch (const rt::RuntimeError& e) {
      // The decks still run; the windows, which cannot draw without their
      // pictures, are not drawn. Someone who started it from a menu sees no
      // terminal: the reason comes in a message box too.
      std::fprintf(stderr, "druvo: %s; going on without drawing the windows\n", e.what());
      runtime_.dialogs().show_message_async(missing_files_message(e.what()), rt::Side::Program);
    }
  }
  // The tray hides the window and brings it back.
  runtime_.desktop().set_window_hooks(
      {[&display](bool visible) { visible ? display.show_window() : display.hide_window(); },
       [&display] { display.raise_window(); }, {}});
  rt::InstanceSystem& instances = runtime_.instances();
  instances.add_hook(rt::FramePoint::Input, [&input, &context = subsystems_->context] {
    input.pump_sdl_events();
    input.begin_frame();
    context.read_pointer();
  });
  instances.add_hook(rt::FramePoint::DrawStart, [&display] { display.begin_frame(); });
  instances.add_hook(rt::FramePoint::DrawShow, [&display] { display.present(); });
}

bool Program::step() {
  rt::InstanceSystem& instances = runtime_.instances();
  const bool close_requested = runtime_.input().close_requested();
  if (close_requested) runtime_.input().clear_close_request();
  if (take_shutdown_signal() && instances.running()) {
    ended_by_signal_ = true;
    if (ObjMain* controller = main())
      controller->request_shutdown();
    else
      instances.end_program();
  } else if (close_requested && instances.running()) {
    // The window's close button is the tray's Close: it asks while a deck
    // is being edited, and hides to the tray with minimize_totray.
    if (main())
      runtime_.desktop().tray_choice(platform::TrayChoice::Close);
    else
      instances.end_program();
  }
  instances.run_frame();
  return instances.running();
}

int Program::run() {
  while (step()) {
  }
  return exit_code();
}

ObjMain* Program::main() { return runtime_.instances().find<ObjMain>(main_id_); }

// ---- Signals ----

struct ShutdownSignals::Saved {
  struct sigaction interrupt;
  struct sigaction terminate;
  sigset_t mask;
};

ShutdownSignals::ShutdownSignals() : saved_(std::make_unique<Saved>()) {
  g_shutdown_signal = 0;
  struct sigaction action = {};
  action.sa_handler = note_shutdown_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &saved_->interrupt);
  sigaction(SIGTERM, &action, &saved_->terminate);
  // Inherited masks may block them (a parent that wants none lost before
  // the handlers stand); from here on they are welcome.
  sigset_t ours;
  sigemptyset(&ours);
  sigaddset(&ours, SIGINT);
  sigaddset(&ours, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &ours, &saved_->mask);
}

ShutdownSignals::~ShutdownSignals() {
  pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  sigaction(SIGTERM, &saved_->terminate, nullptr);
}

// ---- Entry ----

int run_program(int argc, char** argv) {
  const core::Result<CommandLine> parsed = parse_command_line(argc, argv);
  if (!parsed) {
    std::fprintf(stderr, "druvo: %s\nTry 'druvo --help' for more information.\n", parsed.reason().c_str());
    tell_without_terminal("DRUVO Core could not start: " + parsed.reason() + ".");
    return kExitUsage;
  }
  const CommandLine& line = parsed.value();
  if (line.action == CommandLine::Action::Help) {
    std::fputs(usage_text().c_str(), stdout);
    return kExitOk;
  }
  if (line.action == CommandLine::Action::AfterSignal)
    return crash::finish_after_signal(line.signal_number, line.wait_fd, line.options.home, line.arguments);
  // Before anything opens a descriptor of its own.
  platform::raise_descriptor_limit();
  try {
    ShutdownSignals signals;
    crash::FatalSignals fatal_signals(line.arguments);
    Program program(line.options);
    program.runtime().desktop().arguments().capture(argc, argv);
    // A newcomer at a terminal sees that it runs, where, and how to stop it.
    if (program.start())
      std::printf("DRUVO Core %.*s is running in %s (press Ctrl+C to stop it)\n",
                  static_cast<int>(core::kProgramVersion.size()), core::kProgramVersion.data(), line.options.home.c_str());
    std::fflush(stdout);
    const int code = program.run();
    if (code == kExitOk)
      std::printf("DRUVO Core has ended\n");
    else
      std::printf("DRUVO Core has ended with exit status %d\n", code);
    std::fflush(stdout);
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "druvo: %s\n", e.what());
    tell_without_terminal(std::string("DRUVO Core has stopped: ") + e.what());
    return kExitError;
  }
}

}  // namespace app
