// An extension's commands in the whole program: what a Bridge (a real
// WebSocket client of the app server here) announces is what the command
// editor, opened by the program's own opener, offers; the command it adds
// is stored by Save Button and sent to the Bridge when the button runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/command_editor_steps.h"
#include "app/obj_main.h"
#include "app/ws_test_client.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "support/program_harness.h"
#include "ui/menus/menu_world.h"
#include "ui/windows/command_editor/command_editor.h"

namespace {

using ui::command_editor::ObjEditCommands;

// The slot of the entry with this text in a menu list, or -1.
long long slot_of(const ui::menus::MenuList& list, const std::string& text) {
  for (std::size_t i = 0; i < list.entries.size(); ++i)
    if (list.entries[i].text == text) return static_cast<long long>(i);
  return -1;
}

class ExtensionEditorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    port = test_support::app_server_on_a_free_port(harness);
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
  }
  std::unique_ptr<app_test::WsTestClient> bridge(const std::string& definitions) {
    auto client = std::make_unique<app_test::WsTestClient>(port, [this] { harness.step_frames(1); });
    client->send(R"({"rq":"Authentication","Name":"DRUVO Bridge","id":1})");
    const auto established = client->receive();
    EXPECT_TRUE(established && established->find("Connection established!") != std::string::npos);
    client->send(R"({"rq":"SendExtensionCommands","id":2,"Data":)" + definitions + "}");
    EXPECT_TRUE(client->receive());
    return client;
  }
  void open_editor() {
    window = app_test::open_command_editor(harness, "20240101120000100000001", 1);  // ID2, no commands yet
    ASSERT_NE(window, nullptr);
  }
  void click(double x, double y) { harness.click(x, y); }
  ui::menus::ObjShowMenu* menu() { return harness.runtime().instances().first<ui::menus::ObjShowMenu>(); }
  // The add menu's "Extension Commands" layer: its entries' texts.
  std::vector<std::string> offered() {
    window->open_add_menu(model::CommandMenu::AtPosition, 0);
    harness.step_frames(2);
    std::vector<std::string> texts;
    if (!menu()) return texts;
    const ui::menus::MenuList& top = menu()->state().main_list;
    const long long at = slot_of(top, "Extension Commands");
    if (at >= 0 && top.entries[static_cast<std::size_t>(at)].sub)
      for (const auto& entry : top.entries[static_cast<std::size_t>(at)].sub->entries) texts.push_back(entry.text);
    return texts;
  }
  // Walks the open menu by clicks: each text picked in its layer.
  void pick(const std::vector<std::string>& path) {
    for (std::size_t j = 0; j < path.size(); ++j) {
      ASSERT_NE(menu(), nullptr) << path[j];
      // A layer slides in first and takes no press while it moves.
      for (int i = 0; i < 200 && menu()->state().move != 0; ++i) harness.step_frames(1);
      ASSERT_EQ(menu()->state().menu_layer_position, static_cast<int>(j)) << path[j];
      const long long slot = slot_of(ui::menus::layer_list(menu()->state(), static_cast<int>(j)), path[j]);
      ASSERT_GE(slot, 0) << path[j];
      const auto [x, y] = ui_test::menu_row_point(menu()->state(), static_cast<int>(j), slot);
      click(x, y);
    }
  }
  test_support::ProgramHarness harness{"app/main_window_decks"};
  int port = 0;
  ObjEditCommands* window = nullptr;
};

TEST_F(ExtensionEditorProgram, AnnouncedCommandIsOfferedAddedStoredAndSentWhenTheButtonRuns) {
  open_editor();
  EXPECT_EQ(offered(), std::vector<std::string>{"Empty"}) << "no client offers any yet";
  click(2, 2);  // beside the menu, which closes it
  ASSERT_EQ(menu(), nullptr);

  // The editor stays open while the Bridge connects: the next menu reads
  // what the server holds now.
  auto client = bridge(R"([{"name":"Write Marker","ud0":0,"ud_t0":"b0","ud_d0":"from the editor"}])");
  ASSERT_EQ(offered(), std::vector<std::string>{"DRUVO Bridge"});
  pick({"Extension Commands", "DRUVO Bridge", "Write Marker"});
  ASSERT_EQ(menu(), nullptr);
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  ASSERT_EQ(lists.size(window->commands()), 1u);
  const rt::Handle row = lists.get(window->commands(), 0).handle();
  EXPECT_EQ(maps.find(row, "cmd").real(), 0);
  EXPECT_EQ(maps.find(row, "extcmd").to_text(), "Write Marker");
  EXPECT_EQ(maps.find(row, "b0").to_text(), "from the editor");

  app_test::press_save_button(harness, *window);
  const std::string stored = app_test::stored_button(harness, "ID2", "ID3");
  EXPECT_NE(stored.find(R"("extcmd": "Write Marker")"), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("b0": "from the editor")"), std::string::npos) << stored;

  ASSERT_NE(harness.triggers().scr_trigger_button("ID2", rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
  const auto notice = client->receive();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find(R"("upd": "ExecuteCommand", "CommandName": "Write Marker")"), std::string::npos) << *notice;
  EXPECT_NE(notice->find(R"("b0": "from the editor")"), std::string::npos) << *notice;
}

TEST_F(ExtensionEditorProgram, ARefusedDefinitionIsToldOnceAndTheOthersAreStillOffered) {
  auto client = bridge(R"([{"name":"Bad Slot","ud0":0,"ud_t0":"cmd"},{"name":"Good","ud0":0,"ud_t0":"b0"}])");
  ASSERT_FALSE(harness.alerts().empty());
  EXPECT_EQ(std::count_if(harness.alerts().begin(), harness.alerts().end(),
                          [](const std::string& a) { return a.find("\"Bad Slot\"") != std::string::npos; }),
            1);
  open_editor();
  ASSERT_EQ(offered(), std::vector<std::string>{"DRUVO Bridge"});
  const ui::menus::MenuList& top = menu()->state().main_list;
  const auto& client_layer = *top.entries[static_cast<std::size_t>(slot_of(top, "Extension Commands"))].sub;
  ASSERT_TRUE(client_layer.entries[0].sub);
  std::vector<std::string> commands;
  for (const auto& entry : client_layer.entries[0].sub->entries) commands.push_back(entry.text);
  EXPECT_EQ(commands, std::vector<std::string>{"Good"});
}

}  // namespace
