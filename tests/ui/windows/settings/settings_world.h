// The settings window over the window bench: a program folder of its own
// (settings.ini, languages/), the English texts, scripted dialogs, the
// settings in force and a network whose servers open on a recorder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "integrations/settings.h"
#include "net/network.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "ui/widgets/alert.h"
#include "ui/window_world.h"
#include "ui/windows/main_window/menu_world.h"
#include "ui/windows/settings/settings.h"

namespace settings_test {

struct Opened {
  net::LocalServer kind;
  double port;
};

struct SettingsWorld {
  ui_test::WindowWorld world{1000, 700};
  main_window_test::TempFolder folder;
  core::CoreState core;
  ui::AlertState alerts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  integrations::Settings settings;
  net::Network network;
  rt::Value lan_restart;
  int resets = 0;
  int update_checks = 0;
  int client_closes = 0;
  std::vector<Opened> opened;
  bool servers_fail = false;
  ui::settings::ObjSettings* window = nullptr;

  SettingsWorld() {
    world.runtime().files().set_program_directory(folder.path());
    core.real_directory = folder.path();
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = backend.get();
    world.runtime().dialogs().set_backend(std::move(backend));
    ui_test::hand_texts(world.context(), core);
    world.context().set_alerts(alerts);
    network.open_local_server = [this](net::LocalServer kind, double port, int) -> core::Result<double> {
      if (servers_fail) return core::fail("port in use");
      opened.push_back({kind, port});
      return 100.0 + static_cast<double>(opened.size());
    };
    world.opener->on_right_press = [this](ui_test::OpenerDouble& o) {
      if (!o.hears()) return;
      window = ui::settings::open(o.opener(), world.context(),
                                  ui::settings::Services{core, settings, network, [this] { ++resets; },
                                                         [this] { ++update_checks; }, [this] { ++client_closes; },
                                                         lan_restart});
    };
  }

  // Opened and hearing.
  ui::settings::ObjSettings& open() {
    world.press_opener();
    world.step();
    return *window;
  }
  bool open_now() { return world.instances().exists<ui::settings::ObjSettings>(); }
  // A point of the window, from its corner.
  int at_x(double dx) const { return static_cast<int>(window->x + dx); }
  int at_y(double dy) const { return static_cast<int>(window->y + dy); }
  void click_at(double dx, double dy) {
    world.click(at_x(dx), at_y(dy));
    world.step();
  }
  void press_save() { click_at(370, 506); }
  void press_cancel() { click_at(70, 506); }
  void press_reset() { click_at(30, 458); }
  void toggle_app_server() { click_at(30, 42); }
  // Typed as a keyboard types: the text comes with a key held down.
  void type_keys(const std::string& text) {
    world.input().inject_key_down('A');
    world.input().inject_text(text);
    world.step();
    world.input().inject_key_up('A');
    world.step();
  }
  std::string settings_file() const { return folder.read("settings.ini"); }
};

}  // namespace settings_test
