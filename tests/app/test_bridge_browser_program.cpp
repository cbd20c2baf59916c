// The Bridge page in a real browser against the running program: an
// extension installed into it shows its tab, the page connects as
// "DRUVO Bridge", a button's Send to Extension runs the extension's command
// block (which writes a marker back through the app server) and the page's
// extension trigger starts a button. Opened from disk, and as OBS Studio's
// browser source opens a local file (an http://absolute/ page).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/extension_actions.h"
#include "app/headless_chromium.h"
#include "app/obj_main.h"
#include "app/subsystems.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "support/held_port.h"
#include "support/paths.h"
#include "support/program_harness.h"
#include "runtime/dialogs/dialogs.h"
#include "support/recording_services.h"
#include "ui/windows/main_window/menu_actions.h"

namespace {

// Writes the text of the Send to Extension command into a global variable
// of the program, then fires an extension trigger.
constexpr const char* kMarkerExtension =
    "[extension_name]\r\nMarker\r\n[extension_info]\r\nWrites a marker for the tests.\r\n"
    "[insert_external]\r\n<p id=\"marker-pane\">Marker extension</p>\r\n"
    "[insert_command]\r\n"
    "Bridge.command({name: \"Write Marker\", ud0: 0, ud_t0: \"b0\"}, function (data) {\r\n"
    "  Bridge.request(\"SetVariable\", {ButtonId: \"global\", Variable: \"bridge_marker\", Value: data.b0});\r\n"
    "  Bridge.trigger(\"marker written\", {marker: data.b0});\r\n"
    "});\r\n"
    "[insert_hook]\r\n"
    "Bridge.hook(function (message) { if (message.upd) document.body.dataset.lastNotice = message.upd; });\r\n"
    "[insert_script]\r\n"
    "document.body.dataset.markerLoaded = \"yes\";\r\n"
    "[insert_over]{}";

std::string read_source_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class BridgeBrowserProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (app_test::HeadlessChromium::binary().empty())
      GTEST_SKIP() << "Chromium is not installed (apt-get install chromium chromium-driver)";
    test_support::HeldPort free;
    port = free.port();
    free.release();
    const std::string page = read_source_file(std::string(test_support::fixture_dir()) + "/../../bridge/bridge.html");
    ASSERT_NE(page.find("<!--Bridge V7"), std::string::npos);
    harness.write_file("bridge/bridge.html", page);
    harness.write_file("incoming/marker.dvx", kMarkerExtension);
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n");
    ASSERT_TRUE(harness.start());
    harness.first_deck_on();

    extensions::ExtensionServices services =
        app::extension_services(harness.runtime(), harness.core(), harness.subsystems());
    harness.dialogs().push_answer({true, "1"});  // install it
    const auto installed = extensions::scr_install_extension(services, harness.path("incoming/marker.dvx"));
    ASSERT_TRUE(installed) << installed.reason();

    add_button("send", R"([{"cmd": 0, "ms": 0, "pos": 0, "extcmd": "Write Marker", "b0": "/$global.text$/"}])");
    add_button("started", "[]");
    test_support::index_trigger(harness.runtime(), harness.subsystems().decks, model::TriggerType::Extension,
                                "started", {{"message", "marker written"}});
  }
  void add_button(const std::string& id, const std::string& commands) {
    rt::Runtime& runtime = harness.runtime();
    const rt::Handle button = rt::json::decode(
        runtime, R"({"button_id": ")" + id + R"(", "persistent": false, "overlappable": true, "queueable": false,
                    "group_id": "", "button_duration": 0, "release_duration": 0, "deck": 0, "release_list": [],
                    "command_list": )" + commands + "}");
    runtime.maps().set_map(harness.subsystems().decks.button_id_list, id, button);
  }
  rt::Value global(const std::string& key) {
    return harness.runtime().maps().find(harness.subsystems().runs.global_variable, key);
  }
  // The Bridge registered with the program and sent its extension's command.
  bool bridge_ready() {
    const rt::MapStore& maps = harness.runtime().maps();
    const rt::Handle clients = harness.subsystems().network.app_server->clients();
    if (!maps.is_map(clients, "DRUVO Bridge")) return false;
    const rt::Handle entry = maps.find(clients, "DRUVO Bridge").handle();
    return maps.is_map(maps.find(entry, "commands").handle(), "Write Marker");
  }
  bool button_started(const std::string& id) {
    for (const auto& run : harness.triggers().started())
      if (run.run != 0 && run.button_id.to_text() == id) return true;
    return false;
  }
  // What the page shows and the program said, for a failure's message.
  std::string state(app_test::HeadlessChromium& browser) {
    const auto shown = browser.evaluate("location.href + ' | ' + document.getElementById('status-text').textContent");
    std::string text = shown ? shown->to_text() : std::string("(no page)");
    for (const std::string& alert : harness.alerts()) text += " | " + alert;
    return text;
  }
  // The page in the browser, connected: its tabs, the command block run by
  // a button, the trigger it fires back.
  void exercise(app_test::HeadlessChromium& browser, const std::string& marker) {
    ASSERT_TRUE(browser.wait_until([&] { return bridge_ready(); })) << "the page never connected: " << state(browser);
    EXPECT_EQ(global("bridge_connected"), rt::Value(true));
    // The client map the command editor is handed offers the page's command.
    {
      rt::ListStore& lists = harness.runtime().lists();
      const rt::Handle offered = lists.create();
      model::number_extension_commands(harness.runtime(), harness.subsystems().network.app_clients(), offered,
                                       rt::kNoHandle);
      EXPECT_EQ(rt::json::encode_list(harness.runtime(), offered), R"([ "DRUVO Bridge", "Write Marker" ])");
      lists.destroy(offered);
    }
    const auto tabs = browser.evaluate("Array.from(document.querySelectorAll('#tabs button'))"
                                       ".map(b => b.textContent).join('|')");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->string(), "Bridge|Marker");
    const auto pane = browser.evaluate("document.getElementById('marker-pane').textContent");
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->string(), "Marker extension");

    harness.runtime().maps().set(harness.subsystems().runs.global_variable, "text", marker);
    harness.triggers().clear_logs();
    ASSERT_NE(harness.triggers().scr_trigger_button("send", rt::kNoHandle, -1, false, rt::Side::Streamer), 0);
    ASSERT_TRUE(browser.wait_until([&] { return global("bridge_marker") == rt::Value(marker) && button_started("started"); }))
        << "marker: " << global("bridge_marker").to_text() << " | " << state(browser) << " | last notice "
        << browser.evaluate("String(document.body.dataset.lastNotice)").value_or(rt::Value()).to_text();
    const auto notice = browser.evaluate("document.body.dataset.lastNotice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->string(), "ExecuteCommand");
  }

  test_support::ProgramHarness harness;
  int port = 0;
};

// OBS Studio serves a local file to its browser source from
// http://absolute/ followed by the file's path; the program lets such a page
// connect without a password.
TEST_F(BridgeBrowserProgram, RunsTheExtensionAsAnObsBrowserSource) {
  app_test::HeadlessChromium browser([this] { harness.step_frames(1); });
  ASSERT_TRUE(browser.open());
  ASSERT_TRUE(browser.serve("http://absolute/", harness.read_file("bridge/bridge.html")));
  ASSERT_TRUE(browser.navigate("http://absolute" + harness.path("bridge/bridge.html") + "?port=" + std::to_string(port)));
  exercise(browser, "from the browser source");
}

// A browser gives a page opened from disk no origin the program could tell
// from any web site's, so there the page answers the password challenge.
TEST_F(BridgeBrowserProgram, RunsTheExtensionFromDiskWithThePassword) {
  harness.subsystems().network.app_settings.password = "hunter2";
  harness.subsystems().network.app_settings.salt = "pepper";
  app_test::HeadlessChromium browser([this] { harness.step_frames(1); });
  ASSERT_TRUE(browser.open());
  ASSERT_TRUE(browser.navigate("file://" + harness.path("bridge/bridge.html") + "?password=hunter2&port=" +
                               std::to_string(port)));
  exercise(browser, "from the page on disk");
}

// Extensions whose sections would close the element they stand in (the
// script, the pane), leave a text element open in the pane or hide the end
// of a script are refused as the user installs them, so the page
// still connects, shows the installed extension's pane and runs its command.
TEST_F(BridgeBrowserProgram, AnExtensionThatWouldCloseItsElementLeavesThePageWorking) {
  // This test's answers alone, in the order it gives them.
  auto answers = std::make_unique<rt::ScriptedDialogBackend>();
  rt::ScriptedDialogBackend& dialogs = *answers;
  harness.runtime().dialogs().set_backend(std::move(answers));
  for (const char* file : {"closer.dvx", "pane_closer.dvx", "raw_text.dvx", "comment_script.dvx"}) {
    dialogs.push_answer({true, std::string(test_support::fixture_dir()) + "/extensions/" + file});
    dialogs.push_answer({true, "1"});  // install it, when asked
    harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kInstallExtension);
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  }
  app_test::HeadlessChromium browser([this] { harness.step_frames(1); });
  ASSERT_TRUE(browser.open());
  ASSERT_TRUE(browser.serve("http://absolute/", harness.read_file("bridge/bridge.html")));
  ASSERT_TRUE(browser.navigate("http://absolute" + harness.path("bridge/bridge.html") + "?port=" + std::to_string(port)));
  exercise(browser, "after four page breakers");
  const auto shown = browser.evaluate(
      "(() => { document.querySelector('#tabs button[data-pane=\"content-Marker\"]').click();"
      " return document.getElementById('marker-pane').getClientRects().length > 0; })()");
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, rt::Value(true)) << "the Marker pane is hidden";
}

}  // namespace
