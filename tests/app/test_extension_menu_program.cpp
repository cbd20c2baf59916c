// The main window's Bridge menu in the running program: install a file,
// the installed extensions' menu, uninstall the chosen one, reinstall all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/obj_main.h"
#include "extensions/extension_texts.h"
#include "support/program_harness.h"
#include "ui/windows/main_window/menu_actions.h"

namespace {

using ::testing::Contains;
namespace menu_code = ui::main_window::menu_code;

// Takes one extension through its whole life in a started program: installed, reinstalled, listed,
// uninstalled, then reinstalled with nothing left. Each step builds on the page and files the
// former one left, so their order matters. Results are read from the alerts and from the files on
// disk.
TEST(ExtensionMenuProgram, InstallsListsUninstallsAndReinstalls) {
  test_support::ProgramHarness harness;
  harness.write_file("bridge/bridge.html", extension_test::kPage);
  extension_test::Sections a;
  a.name = "A";
  harness.write_file("incoming/a.dvx", extension_test::extension_text(a));
  ASSERT_TRUE(harness.start());
  // Raises the menu action event directly, with the choice in the shared context. Text is set
  // every time, so an earlier pick's name cannot linger.
  auto pick = [&](int code, const std::string& text = "") {
    harness.subsystems().context.show_menu_option = double(code);
    harness.subsystems().context.show_menu_text = text;
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  };

  // Answers are queued before the pick, in the order the dialogs ask: first the file, then the
  // confirmation.
  harness.dialogs().push_answer({true, harness.path("incoming/a.dvx")});
  harness.dialogs().push_answer({true, "1"});  // install it
  pick(menu_code::kInstallExtension);
  EXPECT_THAT(harness.alerts(), Contains("Extension A Installed successfully."));
  EXPECT_NE(harness.read_file("bridge/bridge.html").find("<!--A external-->"), std::string::npos);

  pick(menu_code::kReinstallExtensions);
  EXPECT_EQ(harness.alerts().back(), "Extension A Installed successfully.");

  // The installed list reads without a toast and opens its menu.
  const std::size_t toasts = harness.alerts().size();
  pick(menu_code::kInstalledExtensions);
  EXPECT_EQ(harness.alerts().size(), toasts);
  pick(menu_code::kUninstallExtension, "A");
  // Uninstalling must restore the page exactly, not merely drop the marker.
  EXPECT_EQ(harness.read_file("bridge/bridge.html"), extension_test::kPage);
  EXPECT_TRUE(harness.file_exists("bridge/extensions/not_installed/A.dvx"));

  pick(menu_code::kReinstallExtensions);
  const auto& alerts = harness.alerts();
  // Guards the unsigned subtraction below, which would wrap around with fewer than two alerts.
  ASSERT_GE(alerts.size(), 2u);
  EXPECT_EQ(alerts[alerts.size() - 2], "No extension is installed in the selected Bridge.");
  EXPECT_EQ(alerts.back(), "No extension was installed in the current Bridge. There is no extension to reinstall.");
}

}  // namespace
