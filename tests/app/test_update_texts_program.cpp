// The update window's own texts come from the texts table, so a language
// file gives them like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <filesystem>

#include "app/startup.h"
#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "integrations/updates/update_files.h"
#include "integrations/updates/update_state.h"
#include "integrations/updates/updater.h"
#include "runtime/buffers/buffers.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "ui/windows/check_version/check_version.h"
#include "peers/update_host_peer.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// The test never calls send_update_check: starting the program has to bring the check by itself,
// and the wait below only steps frames until the alert appears.
TEST(UpdateTextsProgram, AFailureOfTheUpdateCheckSpeaksTheChosenLanguage) {
  // Lends its buffers to the scrambling callback. The lambda holds it by reference, so it is
  // declared before the host and outlives it.
  rt::Runtime scrambler;
  test_peers::UpdateHostPeer host(
      [&scrambler](const std::string& text) { return core::scr_hide_update(scrambler.buffers(), text, true); });
  // A file table naming a file outside the program folder is refused whole.
  const std::string table = R"({\"../outside.dll\": \"00\"})";
  // The table sits inside a JSON string, which is why its quotes carry backslashes. Both
  // architectures get the same table, so the result is the same whichever one the program reads.
  const std::string manifest = R"({"core": "1.0", "druvodeck": "1.0", "bridge": "1.0", "beta": false, "stable": "s",)"
                               R"( "x64": ")" + table + R"(", "x86": ")" + table + R"("})";
  host.set_manifest("latest", manifest);
  host.set_manifest("previous", manifest);

  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nlanguage=\"de\"\r\nupdate_address=\"" + host.url() + "\"\r\n");
  // The German wording exists only in this file, so finding it in an alert proves where the text
  // came from.
  harness.write_file("languages/de.ini",
                     "[VersionCheck]\r\nfileOutsideFolder=\"Eine Datei liegt ausserhalb des Programmordners: {fileName}\"\r\n");
  ASSERT_TRUE(harness.start());
  // The whole alert is compared, so {fileName} must have been replaced by the table's key,
  // ../outside.dll.
  const std::string said = "Eine Datei liegt ausserhalb des Programmordners: ../outside.dll";
  const auto told = [&] {
    const std::vector<std::string>& alerts = harness.alerts();
    return std::find(alerts.begin(), alerts.end(), said) != alerts.end();
  };
  ASSERT_TRUE(test_support::step_until(harness, told, 4000));
  app::Subsystems& g = harness.subsystems();
  // Asserted rather than expected, because front() on an empty list would be undefined.
  ASSERT_EQ(g.integrations.updater->windows().size(), 1u);
  EXPECT_EQ(g.integrations.updater->windows().front()->failure, said);
}

// Closing the Version Check window stops its update: the transfer under
// way ends at once, and no file it or an earlier one of the update brought
// stays behind, whenever the host answers.
TEST(UpdateTextsProgram, ClosingTheWindowDuringADownloadLeavesNoConnectionAndNoFile) {
  rt::Runtime scrambler;
  test_peers::UpdateHostPeer host(
      [&scrambler](const std::string& text) { return core::scr_hide_update(scrambler.buffers(), text, true); });
  const std::string page = "<html><!--Zentrovaxil V1.06--></html>";
  const std::string script = std::string(200000, 's');
  // The hashes are taken from the same strings the host serves below, so a changed page or script
  // keeps matching its table entry.
  const std::string table = R"({\"bridge/bridge.html\": \")" + rt::BufferStore::sha1_bytes(page) +
                            R"(\", \"bridge/bridge.js\": \")" + rt::BufferStore::sha1_bytes(script) + R"(\"})";
  const std::string manifest = R"({"core": "1.0", "druvodeck": "1.0", "bridge": "1.06", "beta": false, "stable": "s",)"
                               R"( "x64": ")" + table + R"(", "x86": ")" + table + R"("})";
  host.set_manifest("latest", manifest);
  host.set_manifest("previous", manifest);
  host.set_file("previous", "bridge/bridge.html", page);
  host.set_file("previous", "bridge/bridge.js", script);
  // The host holds back the script's answer until let_go, which keeps that transfer open while the
  // window is closed.
  host.set_fault("previous/bridge/bridge.js", test_peers::UpdateFault::Held);

  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nautoCheckUpdates=\"2.000000\"\r\nmost_recent=\"0\"\r\n"
                                     "update_address=\"" + host.url() + "\"\r\n");
  ASSERT_TRUE(harness.start());
  // Read before the update starts, to compare with the page at the end.
  const std::string page_before = harness.read_file("bridge/bridge.html");
  app::Subsystems& g = harness.subsystems();
  app::send_update_check(harness.runtime(), g);
  integrations::updates::Updater& updater = *g.integrations.updater;
  ASSERT_TRUE(test_support::step_until(harness, [&] { return !updater.windows().empty(); }, 4000));
  // This reference points to what the updater's list holds. close_window empties that list, so
  // nothing may use it after that call.
  integrations::updates::CheckVersion& window = *updater.windows().front();
  integrations::updates::start_update(window, updater.services(), integrations::updates::kProductBridge);
  // The page has arrived and the script is on its way.
  ASSERT_TRUE(test_support::step_until(harness, [&] {
    const std::vector<std::string> asked = host.asked();
    return std::find(asked.begin(), asked.end(), "previous/bridge/bridge.js") != asked.end();
  }, 4000));
  // Without a temporary file on disk at this point, the empty folder at the end would prove
  // nothing.
  ASSERT_TRUE(std::filesystem::exists(integrations::updates::temporary_file(harness.runtime(), "bridge/bridge.html")));
  // The page's transfer is over, so the one left is the held script.
  EXPECT_EQ(harness.runtime().http().active(), 1u);

  // As the window's close mark does.
  auto* shown = harness.runtime().instances().first<ui::check_version::ObjCheckVersion>();
  ASSERT_NE(shown, nullptr);
  shown->close_window();
  EXPECT_TRUE(updater.windows().empty());
  // Checked before another frame is stepped: the close itself has to end the transfer.
  EXPECT_EQ(harness.runtime().http().active(), 0u);
  // Released only after the close, so the frames that follow give a late answer the chance to
  // leave a file or reopen a transfer.
  host.let_go();
  harness.step_frames(30);
  EXPECT_EQ(harness.runtime().http().active(), 0u);
  // The iterator throws if the folder is absent, so the folder itself must remain, only empty.
  // Each leftover is reported by its path.
  for (const auto& entry : std::filesystem::directory_iterator(harness.path("update")))
    ADD_FAILURE() << "left behind: " << entry.path();
  // The new page had fully arrived, yet a stopped update must not put it in place of the installed
  // one.
  EXPECT_EQ(harness.read_file("bridge/bridge.html"), page_before);
}

}  // namespace
