// A program folder as a new user makes it (--home on an empty folder): the
// Bridge page the program ships with is put there at start-up, and what
// cannot be found is told with the folder and file it was looked for in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/obj_main.h"
#include "extensions/bridge_page.h"
#include "runtime/dialogs/dialogs.h"
#include "support/program_harness.h"
#include "ui/assets.h"
#include "ui/windows/main_window/menu_actions.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;
namespace menu_code = ui::main_window::menu_code;

std::string shipped_page() {
  std::ifstream in(ui::program_bridge_page(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void dispatch(ProgramHarness& harness, int code) {
  harness.subsystems().context.show_menu_option = static_cast<double>(code);
  harness.main().user_event(app::ObjMainEvent::MenuAction);
  harness.step_frames(1);
}

std::vector<std::string> messages(ProgramHarness& harness) {
  std::vector<std::string> texts;
  for (const rt::DialogRequest& asked : harness.dialogs().asked())
    if (asked.kind == rt::DialogKind::Message) texts.push_back(asked.text);
  return texts;
}

TEST(NewProgramFolder, AFolderWithoutABridgePageGetsTheShippedOne) {
  const std::string shipped = shipped_page();
  ASSERT_THAT(shipped, HasSubstr(std::string(extensions::kPageHeader)));
  ProgramHarness harness;
  ASSERT_FALSE(harness.file_exists("bridge/bridge.html"));
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.read_file("bridge/bridge.html"), shipped);
  EXPECT_EQ(harness.subsystems().settings.bridge_path, harness.path("bridge/bridge.html"));
  EXPECT_TRUE(harness.alerts().empty());
  // The page opens at once: no "No Bridge found." for a new user.
  dispatch(harness, menu_code::kCopyBridgePath);
  EXPECT_TRUE(messages(harness).empty());
}

TEST(NewProgramFolder, APageTheFolderHasOrTheUserChoseIsKept) {
  const struct {
    const char* name;
    const char* file;  // the page, relative to the program folder
    bool chosen;       // named by bridge_path in settings.ini
  } cases[] = {
      {"the folder's own page", "bridge/bridge.html", false},
      {"a page chosen elsewhere", "pages/mine.html", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness harness;
    const std::string page = "<!--Bridge V7.0-->\n<!-- installed: Timer Pack -->\n";
    harness.write_file(c.file, page);
    if (c.chosen) harness.write_file("settings.ini", "[settings]\r\nbridge_path=\"" + harness.path(c.file) + "\"\r\n");
    ASSERT_TRUE(harness.start());
    EXPECT_EQ(harness.read_file(c.file), page);
    EXPECT_EQ(harness.subsystems().settings.bridge_path, harness.path(c.file));
    EXPECT_EQ(harness.file_exists("bridge/bridge.html"), !c.chosen);
  }
}

TEST(NewProgramFolder, WhatIsMissingIsToldWithTheFolderAndFileLookedFor) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // DRUVO Deck is not installed in a new folder.
  dispatch(harness, menu_code::kOpenDruvoDeck);
  // The page is gone after start-up.
  std::filesystem::remove(harness.path("bridge/bridge.html"));
  dispatch(harness, menu_code::kOpenBridge);
  EXPECT_EQ(messages(harness),
            (std::vector<std::string>{"\"DRUVO Deck\" is missing from the DRUVO Deck Folder.\n\nThe program looked for "
                                      "the file \"DRUVO Deck\" in the folder \"" + harness.path("DRUVO Deck/") + "\".",
                                      "No Bridge found.\n\nThe program looked for the file \"bridge.html\" in the "
                                      "folder \"" + harness.path("bridge/") + "\"."}));
}

}  // namespace
