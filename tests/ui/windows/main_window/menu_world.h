// The main window's menu actions over the ui bench: a program folder of its
// own, the English texts, scripted dialogs, a recording launcher and an
// instance standing for obj_main.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "platform/launcher.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "ui/frame/window.h"
#include "ui/window_world.h"
#include "ui/widgets/alert.h"
#include "ui/windows/about/about.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/menu_actions.h"

namespace main_window_test {

// Remembers what would have been started; starts nothing.
class RecordingLauncher final : public platform::Launcher {
 public:
  std::vector<std::string> opened;
  // Filled together with started_in, so the same index gives a command and the folder it was
  // started in.
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> started_in;
  std::string address;  // what the interfaces give
  // Applies to open alone; start reports success whatever this says.
  bool fail = false;

  platform::StartResult open(const std::string& target) override {
    // Recorded before the result is chosen, so an attempt that fails is listed too.
    opened.push_back(target);
    return fail ? platform::StartResult{false, "xdg-open is not installed"} : platform::StartResult{true, {}};
  }
  platform::StartResult start(const std::vector<std::string>& argv, const std::string& working_dir) override {
    started.push_back(argv);
    started_in.push_back(working_dir);
    return {true, {}};
  }
  std::string lan_address() override { return address; }
};

// A folder of its own for each test, removed with everything in it when the object goes. The path
// ends in a slash, so relative names are simply appended to it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-mw-XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string's own buffer, so the pattern is
    // already the real path when the slash is added. If it fails, the path stays empty and the
    // destructor removes nothing.
    path_ = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder a second time, or while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string write(const std::string& relative, const std::string& content, bool executable = false) const {
    const std::filesystem::path file = path_ + relative;
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the content is on disk before the
    // mode changes and before the path is returned.
    std::ofstream(file, std::ios::binary) << content;
    if (executable) ::chmod(file.c_str(), 0755);
    return file.string();
  }
  std::string read(const std::string& relative) const {
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path_ + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

// Members are built in the order they are declared: the world comes first because the launcher's
// initialiser already uses it. The hooks capture this object's address, so it must stay where it
// was made.
struct MenuWorld {
  ui_test::UiWorld world{1166, 924};
  TempFolder folder;
  core::CoreState core;
  ui::AlertState alerts;
  ui::main_window::MainWindowState state;
  RecordingLauncher& launcher = install_launcher(world);
  rt::ScriptedDialogBackend* dialogs = nullptr;
  // Stands for obj_main: alarm 11 gives the main window its input back.
  ui_test::OpenerDouble* main = nullptr;
  std::string bridge_path;
  double socket = 3;
  std::unique_ptr<ui::main_window::MenuServices> services;
  // The codes the deck, window and extension hooks were handed, in order.
  std::vector<int> hooked;

  MenuWorld() {
    world.runtime().files().set_program_directory(folder.path());
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    // The plain pointer is taken before the backend moves into the runtime, and is good for as
    // long as the runtime keeps that backend.
    dialogs = backend.get();
    world.runtime().dialogs().set_backend(std::move(backend));
    ui_test::hand_texts(world.context(), core);
    world.context().set_alerts(alerts);
    main = &world.instances().create<ui_test::OpenerDouble>(state.allow_click);
    services = std::make_unique<ui::main_window::MenuServices>(core, world.context(), state, folder.path(),
                                                                bridge_path, socket);
    services->deck_action = [this](int code) { hooked.push_back(code); };
    services->extension_action = [this](int code, const std::string&) { hooked.push_back(code); };
    // The program's table of windows: here only About opens a window.
    services->open_window = [this](int code) {
      // Noted before the window opens, so About shows up in the list like the codes that open
      // nothing here.
      hooked.push_back(code);
      if (code == ui::main_window::menu_code::kAbout) ui::about::open(main->opener(), world.context());
    };
  }

  // Static because it runs while the members are still being initialised; it may touch only the
  // world it is given.
  static RecordingLauncher& install_launcher(ui_test::UiWorld& world) {
    auto made = std::make_unique<RecordingLauncher>();
    RecordingLauncher& launcher = *made;
    world.context().set_launcher(std::move(made));
    return launcher;
  }

  bool dispatch(ui::MenuCode code, const std::string& text = {}) {
    return ui::main_window::dispatch_menu_action(*services, code, text);
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    // Other kinds of dialog are passed over, so a test can compare just the messages the user was
    // shown.
    for (const auto& asked : dialogs->asked())
      if (asked.kind == rt::DialogKind::Message) out.push_back(asked.text);
    return out;
  }
  // Looks the text up in the same core state the actions are given, so an expectation need not
  // repeat the wording.
  std::string text(const char* section, const char* key) { return core::src_lan_message(core, section, key); }
};

}  // namespace main_window_test
