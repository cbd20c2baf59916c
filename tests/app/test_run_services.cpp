// What the program hands to runs: the protection setting as it stands at
// each use, read from settings.ini at start-up.
#include <gtest/gtest.h>

#include "app/run_services.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

TEST(ProgramRunServices, RunsReadTheProtectionSettingAsItStands) {
  ProgramHarness harness;
  harness.write_file("settings.ini", "[settings]\r\nenhancedProtection=\"0.000000\"\r\n");
  ASSERT_TRUE(harness.start());
  const engine::RunServices services = app::run_services(harness.runtime(), harness.core(), harness.subsystems());
  ASSERT_NE(services.enhanced_protection, nullptr);
  EXPECT_EQ(*services.enhanced_protection, 0);
  harness.subsystems().settings.enhancedProtection = 1;  // the settings window switched it on
  EXPECT_EQ(*services.enhanced_protection, 1);
}

}  // namespace
