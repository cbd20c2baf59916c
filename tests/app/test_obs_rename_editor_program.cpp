// An OBS rename while the command editor is open, in the whole program with
// a fake OBS of each protocol on loopback: the editor's list and its undo
// history take the new name, so its Save Button stores the new name and
// an undo does not bring the old one back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/command_editor_steps.h"
#include "peers/obs_v4_peer.h"
#include "peers/obs_v5_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "ui/windows/command_editor/command_editor.h"

namespace {

using test_support::ProgramHarness;
using test_support::step_until;
using ui::command_editor::ObjEditCommands;

struct RenameCase {
  const char* name;
  const char* protocol;
  const char* row;  // the command the editor holds, addressed to "Main"
  const char* event;
  const char* event_data;
  const char* renamed;  // the key and value the row holds after the rename
  const char* old;      // and before it
};

const RenameCase kRenameCases[] = {
    {"protocol 4, a source", "OBSws4", R"({"cmd": 22, "ms": 0, "obsid": "Main", "b0": "Scene A", "b1": "Cam"})",
     "SourceRenamed", R"("previousName": "Cam", "newName": "Camera")", R"("b1": "Camera")", R"("b1": "Cam")"},
    {"protocol 5, an input", "OBSws5", R"({"cmd": 22, "ms": 0, "obsid": "Main", "b0": "Scene A", "b1": "Cam"})",
     "InputNameChanged", R"({"oldInputName": "Cam", "inputName": "Camera"})", R"("b1": "Camera")", R"("b1": "Cam")"},
    {"protocol 5, a filter", "OBSws5", R"({"cmd": 29, "ms": 0, "obsid": "Main", "b0": "Cam", "b1": "Blur"})",
     "SourceFilterNameChanged", R"({"sourceName": "Cam", "oldFilterName": "Blur", "filterName": "Soft"})",
     R"("b1": "Soft")", R"("b1": "Blur")"},
};

void PrintTo(const RenameCase& c, std::ostream* out) { *out << c.name; }

class ObsRenameEditorProgram : public ::testing::TestWithParam<RenameCase> {
 protected:
  // A fake OBS of the case's protocol holding the scene "Scene A" with the
  // source "Cam", whose filter is "Blur"; `push` sends it an event.
  void start_obs(const RenameCase& c) {
    if (std::string(c.protocol) == "OBSws4") {
      test_peers::ObsV4World world;
      world.scenes = {{"Scene A", {{.id = 1, .name = "Cam"}}}};
      world.current_scene = "Scene A";
      world.filters["Cam"] = {{.name = "Blur"}};
      v4 = std::make_unique<test_peers::ObsV4Peer>(world);
      port = v4->port();
      push = [this](const RenameCase& e) { v4->push_event(e.event, e.event_data); };
    } else {
      test_peers::ObsV5World world;
      world.scenes = {{"Scene A", {{.id = 1, .source = "Cam"}}}};
      world.current_scene = "Scene A";
      world.filters = {"Blur"};
      v5 = std::make_unique<test_peers::ObsV5Peer>(world);
      port = v5->port();
      push = [this](const RenameCase& e) { v5->push_event(e.event, e.event_data); };
    }
  }
  // The source cache of "Main" knows "Cam": a rename event is its to follow.
  bool cam_known() {
    const rt::Value socket =
        harness.runtime().maps().find(harness.subsystems().integrations.obs_connection_list, "Main");
    if (!socket.is_number()) return false;
    const rt::Value cache = harness.subsystems().network.connections->field(socket.real(), net::slot::kSourceCache);
    return cache.is_number() && harness.runtime().maps().exists(cache.handle()) &&
           harness.runtime().maps().is_map(cache.handle(), "Cam");
  }
  void open_editor() {
    window = app_test::open_command_editor(harness, "20240101120000100000001", 1);  // ID2, no commands yet
    ASSERT_NE(window, nullptr);
  }
  // A row added as one undo step.
  void add_row(const std::string& json) {
    window->snapshot();
    rt::ListStore& lists = harness.runtime().lists();
    lists.add(window->commands(), static_cast<double>(rt::json::decode(harness.runtime(), json)));
    lists.mark_map(window->commands(), static_cast<std::ptrdiff_t>(lists.size(window->commands())) - 1);
  }
  std::string rows() { return rt::json::encode_list(harness.runtime(), window->commands()); }
  std::unique_ptr<test_peers::ObsV4Peer> v4;
  std::unique_ptr<test_peers::ObsV5Peer> v5;
  std::function<void(const RenameCase&)> push;
  int port = 0;
  ProgramHarness harness{"app/main_window_decks"};
  ObjEditCommands* window = nullptr;
};

TEST_P(ObsRenameEditorProgram, TheOpenEditorsListAndHistoryTakeTheNewNameAndSaveButtonStoresIt) {
  const RenameCase& c = GetParam();
  start_obs(c);
  ASSERT_TRUE(harness.start());
  test_support::connect_obs(harness, port, "", c.protocol);
  ASSERT_TRUE(step_until(harness, [&] { return cam_known(); })) << ::testing::PrintToString(harness.alerts());
  open_editor();
  add_row(c.row);
  add_row(R"({"cmd": 15, "ms": 0, "b0": "after"})");  // the first row now lives in the undo history too

  push(c);
  ASSERT_TRUE(step_until(harness, [&] { return rows().find(c.renamed) != std::string::npos; })) << rows();
  app_test::press_save_button(harness, *window);
  const std::string stored = app_test::stored_button(harness, "ID2", "ID3");
  EXPECT_NE(stored.find(c.renamed), std::string::npos) << stored;
  EXPECT_EQ(stored.find(c.old), std::string::npos) << stored;

  window->undo();
  EXPECT_NE(rows().find(c.renamed), std::string::npos) << "the version undone to: " << rows();
}

INSTANTIATE_TEST_SUITE_P(Renames, ObsRenameEditorProgram, ::testing::ValuesIn(kRenameCases),
                         [](const ::testing::TestParamInfo<RenameCase>& info) {
                           std::string name = info.param.name;
                           std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

}  // namespace
