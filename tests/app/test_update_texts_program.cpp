// The update window's own texts come from the texts table, so a language
// file gives them like any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "peers/update_host_peer.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

TEST(UpdateTextsProgram, AFailureOfTheUpdateCheckSpeaksTheChosenLanguage) {
  rt::Runtime scrambler;
  test_peers::UpdateHostPeer host(
      [&scrambler](const std::string& text) { return core::scr_hide_update(scrambler.buffers(), text, true); });
  // A file table naming a file outside the program folder is refused whole.
  const std::string table = R"({\"../outside.dll\": \"00\"})";
  const std::string manifest = R"({"core": "1.0", "druvodeck": "1.0", "bridge": "1.0", "beta": false, "stable": "s",)"
                               R"( "x64": ")" + table + R"(", "x86": ")" + table + R"("})";
  host.set_manifest("latest", manifest);
  host.set_manifest("previous", manifest);

  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nlanguage=\"de\"\r\nupdate_address=\"" + host.url() + "\"\r\n");
  harness.write_file("languages/de.ini",
                     "[VersionCheck]\r\nfileOutsideFolder=\"Eine Datei liegt ausserhalb des Programmordners: {fileName}\"\r\n");
  ASSERT_TRUE(harness.start());
  const std::string said = "Eine Datei liegt ausserhalb des Programmordners: ../outside.dll";
  const auto told = [&] {
    const std::vector<std::string>& alerts = harness.alerts();
    return std::find(alerts.begin(), alerts.end(), said) != alerts.end();
  };
  ASSERT_TRUE(test_support::step_until(harness, told, 4000));
  app::Subsystems& g = harness.subsystems();
  ASSERT_EQ(g.integrations.updater->windows().size(), 1u);
  EXPECT_EQ(g.integrations.updater->windows().front()->failure, said);
}

}  // namespace
