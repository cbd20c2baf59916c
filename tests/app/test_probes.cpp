// What the program asks the operating system about the machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/subsystems.h"
#include "app/obj_main.h"
#include "app/probes.h"
#include "platform/probes.h"
#include "runtime/containers/maps.h"
#include "runtime/system/clipboard.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// The match is exact and sensitive to case: "x86_64" alone gives "x64", while "X86_64" and the
// empty string fall to "x86" like the rest.
TEST(ProbesTest, ArchitectureNamesFollowTheKernelsMachineName) {
  const struct {
    const char* machine;
    const char* name;
  } cases[] = {{"x86_64", "x64"}, {"aarch64", "x86"}, {"i686", "x86"}, {"X86_64", "x86"}, {"", "x86"}};
  for (const auto& c : cases) EXPECT_EQ(app::architecture_name(c.machine), c.name) << c.machine;
  // The name of the host running the test can't be foreseen, so it need only be non-empty.
  EXPECT_FALSE(platform::machine_architecture().empty());
}

TEST(ProbesTest, AdministratorModeIsKnownTenFramesAfterStartUpWithoutTheClipboard) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // Text planted before the probe's tick, so that the last check on the clipboard can tell whether
  // the probe wrote over it.
  harness.runtime().clipboard().set_text("hello");
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle map = harness.subsystems().runs.global_variable;
  EXPECT_EQ(maps.find(map, "Architecture").string(), app::architecture_name(platform::machine_architecture()));
  // Until its tick the answer stands at false, and check_admin at 1 marks it as still awaited; the
  // tick sets both.
  EXPECT_EQ(maps.find(map, "administrator_mode"), rt::Value(false));
  EXPECT_EQ(harness.subsystems().obj_main.check_admin, 1);
  harness.step_frames(10);
  // Expected from the test's own effective user, so it holds for root and for an ordinary user
  // alike.
  EXPECT_EQ(maps.find(map, "administrator_mode"), rt::Value(::geteuid() == 0));
  EXPECT_EQ(harness.subsystems().obj_main.check_admin, 0);
  EXPECT_EQ(harness.runtime().clipboard().text(), "hello");
  EXPECT_TRUE(harness.alerts().empty());
}

TEST(ProbesTest, TheLanAddressGoesToTheClipboardWithAToast) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // Asked while the start-up probe still waits: both are answered.
  app::request_lan_ip(harness.subsystems(), harness.main());
  harness.step_frames(4);
  // Asked of the same platform function the test can call itself. A machine without a LAN address
  // gives an empty string, which is the failure toast's branch.
  const std::string address = platform::lan_ipv4_address();
  ASSERT_EQ(harness.alerts().size(), 1u);
  if (address.empty()) {
    EXPECT_EQ(harness.alerts()[0], "Failed to get LAN IP.");
  } else {
    EXPECT_EQ(harness.alerts()[0], "LAN IP was copied to clipboard.");
    EXPECT_EQ(harness.runtime().clipboard().text(), address);
  }
  harness.step_frames(10);  // the start-up probe's own tick answers nothing more
  EXPECT_EQ(harness.alerts().size(), 1u);
}

TEST(ProbesTest, TheInstanceLockIsExclusiveAndGoesWithItsHolder) {
  ProgramHarness harness;  // only for its temporary folder
  const std::string path = harness.path("lock");
  std::unique_ptr<platform::InstanceLock> first, second;
  EXPECT_EQ(platform::InstanceLock::acquire(path, first), platform::InstanceLock::Result::Acquired);
  EXPECT_EQ(platform::InstanceLock::acquire(path, second), platform::InstanceLock::Result::HeldElsewhere);
  // A refused attempt leaves the caller's pointer null; the lock belongs to the object in first,
  // and destroying that object is what lets the third attempt through.
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(platform::InstanceLock::acquire(path, second), platform::InstanceLock::Result::Acquired);
  std::string error;
  // first is empty again by now, and the path differs from the one second holds, so this failure
  // comes from the absent folder and not from the lock.
  EXPECT_EQ(platform::InstanceLock::acquire(harness.path("no/such/folder/lock"), first, &error),
            platform::InstanceLock::Result::Failed);
  EXPECT_THAT(error, ::testing::HasSubstr("no/such/folder/lock"));
}

// A link planted in the lock's place makes no file where it points, and a
// FIFO there is refused at once: the start goes by settings.ini alone.
TEST(ProbesTest, TheInstanceLockFollowsNoLinkAndTakesOnlyARegularFile) {
  ProgramHarness harness;  // only for its temporary folder
  std::unique_ptr<platform::InstanceLock> lock;
  const std::string named = harness.path("named");
  // The link dangles, since "named" is never made here. An open that followed it with a create
  // flag would leave that file behind, which the check below would see.
  ASSERT_EQ(::symlink(named.c_str(), harness.path("linked").c_str()), 0);
  std::string error;
  EXPECT_EQ(platform::InstanceLock::acquire(harness.path("linked"), lock, &error), platform::InstanceLock::Result::Failed);
  EXPECT_FALSE(harness.file_exists("named"));
  // By POSIX an ordinary open of a FIFO waits for the other end, so a blocking open would hang
  // here.
  ASSERT_EQ(::mkfifo(harness.path("fifo").c_str(), 0600), 0);
  // Emptied so that the text checked next can only come from the second attempt.
  error.clear();
  EXPECT_EQ(platform::InstanceLock::acquire(harness.path("fifo"), lock, &error), platform::InstanceLock::Result::Failed);
  EXPECT_THAT(error, ::testing::HasSubstr("not a regular file"));
  EXPECT_EQ(lock, nullptr);
}

}  // namespace
