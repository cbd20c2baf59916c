// `obj_main`: the main controller. The program makes exactly one when it
// starts; it lives for the whole run. Its create handler is start-up; the
// program's state it works on is the Subsystems it is given.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/begin_step_main.h"
#include "runtime/frame/instances.h"

namespace core {
struct CoreState;
}

namespace ui::main_window {
struct DeckOperations;
struct SideMenuActions;
}

namespace app {

struct Subsystems;
class MainWindowHost;

// obj_main's alarms, by number.
struct ObjMainAlarm {
  enum : int {
    WindowSize = 0,       // the main window's logical size, every 2 frames
    UpdateLeftovers = 1,  // the leftovers of a finished self-update
    Shutdown = 3,         // the end of the shutdown countdown
    Probes = 4,           // the administrator and LAN address probes
    DoubleTap = 10,       // the double-click window after a left press
    // 11 is ui::frame::kInputAlarm: clicks are taken again.
  };
};

// obj_main's user events, by number.
struct ObjMainEvent {
  enum : int {
    LoadThumbnails = 0,
    Reset = 2,
    Shutdown = 3,
    MenuAction = 15,  // a menu code of the main window in show_menu_option
  };
};

class ObjMain : public rt::Instance {
 public:
  // The program folder, ending with '/'; the states outlive the instance.
  ObjMain(std::string program_folder, core::CoreState& core, Subsystems& subsystems);
  ~ObjMain() override;

  const std::string& program_folder() const { return program_folder_; }
  Subsystems& subsystems() const { return subsystems_; }
  std::string object_name() const override { return "obj_main"; }

  // Ends the program the way the user's quit does (user event 3).
  void request_shutdown();

 protected:
  void on_create() override;
  void on_begin_step() override;
  void on_alarm(int index) override;
  void on_user_event(int index) override;
  void on_async_http(rt::Handle event_map) override;
  void on_async_dialog(rt::Handle event_map) override;
  void on_async_network(rt::Handle event_map) override;
  void on_async_system(rt::Handle event_map) override;
  void on_key_pressed(int code) override;
  void on_game_end() override;
  void on_draw() override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
 public:
  // Codes 0 to 6 of the menu actions: the deck operations.
  void deck_action(int code);
  // The deck editor on the deck with this unique_id; false when it did not open.
  bool open_deck_editor(const std::string& unique_id);
  bool deck_editor_open() const;
  void with_deck_operations(const std::function<void(ui::main_window::DeckOperations&)>& operation);
  // What the side menu's icons run, for the main window's draw pass.
  ui::main_window::SideMenuActions side_menu_actions();

 private:
  std::string program_folder_;
  core::CoreState& core_;
  Subsystems& subsystems_;
  // Read every frame: beside the object, not in a block of its own.
  BeginStepKeep begin_step_keep_;
  std::unique_ptr<MainWindowHost> main_window_host_;
};

}  // namespace app
