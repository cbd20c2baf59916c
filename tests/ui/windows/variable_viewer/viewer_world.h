// A variable viewer over maps of the test's own: the global variables, two
// persistent buttons on decks, the window world's opener standing for the
// main window (or the command editor), scripted dialogs, the clipboard and
// the toasts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/graphics/input.h"
#include "runtime/system/clipboard.h"
#include "ui/frame/window.h"
#include "ui/window_world.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace viewer_test {

using ui::variable_viewer::ObjVariableWindow;

class ToastLog final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  void close_all_alerts() override {}
  std::vector<std::string> texts;
};

// The program's key: Ctrl+Tab toggles the viewer over the opener.
class CtrlTabKey final : public rt::Instance {
 public:
  std::function<void()> on_ctrl_tab;

 protected:
  void on_key_pressed(int code) override {
    if (code == rt::vk::kTab && runtime().input().key_down(rt::vk::kControl) && on_ctrl_tab) on_ctrl_tab();
  }
};

// The body of an 800 x 600 window: 700 x 500 at (50, 50). The first row's
// icons stand at y 96, one row every 25 px.
struct ViewerWorld {
  static constexpr int kRowY = 96 + 11;  // the middle of the first row's icons
  static constexpr int kEnterX = 55 + 11, kCopyPathX = 668 + 11, kCopyValueX = 644 + 11, kDeleteX = 692 + 11;

  ViewerWorld() : world(800, 600), opener(world.opener) {
    folder = std::filesystem::path(::testing::TempDir()) /
             ("druvo_viewer_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    world.runtime().files().set_program_directory(folder.string() + "/");
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = backend.get();
    world.runtime().dialogs().set_backend(std::move(backend));
    world.instances().create<CtrlTabKey>().on_ctrl_tab = [this] { toggle(); };
    world.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
    world.context().set_alerts(toasts);

    rt::MapStore& maps = world.runtime().maps();
    rt::ListStore& lists = world.runtime().lists();
    global_variable = maps.create(rt::Owner::User);
    persistent_local = maps.create();
    button_id_list = maps.create();
    main_json = lists.create();
    for (bool on : {true, false}) {
      const rt::Handle deck = maps.create();
      maps.set(deck, "on", on);
      lists.add(main_json, static_cast<double>(deck));
      lists.mark_map(main_json, static_cast<std::ptrdiff_t>(lists.size(main_json) - 1));
    }
    add_button("btn7", 0);
    add_button("off1", 1);
    world.step();  // the window's size reaches the Context
  }
  ~ViewerWorld() {
    // The viewer writes its sort order as it closes: while the folder is there.
    if (ObjVariableWindow* window = viewer()) window->close();
    world.step();
    std::filesystem::remove_all(folder);
  }

  // A persistent button on deck 0 or 1 with a variable map of its own.
  rt::Handle add_button(const std::string& id, int deck) {
    rt::MapStore& maps = world.runtime().maps();
    const rt::Handle button = maps.create();
    maps.set(button, "deck", deck);
    maps.set_map(button_id_list, id, button);
    const rt::Handle variables = maps.create(rt::Owner::User);
    maps.set(variables, "global", static_cast<double>(global_variable));
    maps.set(variables, "local", static_cast<double>(variables));
    maps.set_map(persistent_local, id, variables);
    return variables;
  }

  ui::variable_viewer::Services services() {
    ui::variable_viewer::Services s;
    s.global_variable = &global_variable;
    s.persistent_local = &persistent_local;
    s.button_id_list = &button_id_list;
    s.main_json = &main_json;
    return s;
  }
  // As the opener's key handler does it, in the opener's frame.
  ObjVariableWindow* toggle(std::optional<rt::Value> from_button = std::nullopt) {
    return ui::variable_viewer::toggle(opener->opener(), world.context(), services(), std::move(from_button));
  }
  // Opened and taking input.
  ObjVariableWindow& open(std::optional<rt::Value> from_button = std::nullopt) {
    ObjVariableWindow* window = toggle(std::move(from_button));
    EXPECT_NE(window, nullptr);
    world.step(3);
    return *window;
  }
  ObjVariableWindow* viewer() { return world.instances().first<ObjVariableWindow>(); }
  // Opens the global map from the top level.
  ObjVariableWindow& open_global() {
    ObjVariableWindow& window = open();
    world.click(kEnterX, kRowY);
    world.step();
    return window;
  }
  void key(int code, bool ctrl = false) {
    if (ctrl) world.input().inject_key_down(rt::vk::kControl);
    world.key(code);
    if (ctrl) world.input().inject_key_up(rt::vk::kControl);
    world.step();
  }
  // The texts drawn in the last frame.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const rt::DrawCall& call : world.draw_log())
      if (call.call == "text") out.push_back(call.text);
    return out;
  }
  bool drew(const std::string& text) const {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  std::string clipboard() { return world.runtime().clipboard().text(); }
  void answer(bool yes) { dialogs->push_answer({yes, ""}); }
  rt::MapStore& maps() { return world.runtime().maps(); }
  rt::ListStore& lists() { return world.runtime().lists(); }
  void write_settings(const std::string& text) { std::ofstream(folder / "settings.ini", std::ios::binary) << text; }
  std::string read_settings() {
    std::ifstream in(folder / "settings.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ui_test::WindowWorld world;
  std::filesystem::path folder;
  core::CoreState core;
  ToastLog toasts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  ui_test::OpenerDouble* opener;
  rt::Handle global_variable = rt::kNoHandle, persistent_local = rt::kNoHandle, button_id_list = rt::kNoHandle,
             main_json = rt::kNoHandle;
};

}  // namespace viewer_test
