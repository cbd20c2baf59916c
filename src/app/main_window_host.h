// The main window's services over the program's subsystems: obj_main hands
// one to every pass and input event of the main window.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/windows/main_window/main_window.h"

namespace core {
struct CoreState;
}
namespace app {

class ObjMain;
struct Subsystems;

class MainWindowHost final : public ui::main_window::MainWindowServices {
 public:
  // The opener of the window's menus and the target of its menu codes.
  MainWindowHost(ObjMain& obj_main, core::CoreState& core, Subsystems& subsystems)
      : obj_main_(obj_main), core_(core), subsystems_(subsystems) {}

  rt::Runtime& runtime() override;
  rt::Handle main_json() override;
  rt::Handle disabled_deck_list() override;
  void keep_commands_of_runs() override;
  void save_project() override;
  void reinit_decks() override;
  void deck_disable_status(const std::string& unique_id, bool disabled) override;
  void dispatch(double code) override;
  void show_menu(ui::menus::MenuList list) override;
  void open_deck_editor(const std::string& unique_id) override;
  void unlock_deck(const std::string& unique_id) override;
  void open_page(ui::main_window::LinkPage page) override;
  void draw_side_menu() override;
  Status status() override;

 private:
  // Position of the deck in main_json, or -1.
  std::ptrdiff_t deck_index(const std::string& unique_id);

  ObjMain& obj_main_;
  core::CoreState& core_;
  Subsystems& subsystems_;
  // The last status and what it was read from: the window asks every frame,
  // and the maps it reads seldom change.
  struct StatusRead {
    std::uint64_t map_changes = 0;
    rt::Handle globals = rt::kNoHandle, demands = rt::kNoHandle;
  };
  std::optional<StatusRead> status_read_;
  Status status_;
};

}  // namespace app
