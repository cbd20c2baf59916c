// The program folder under a loose umask: what the program makes there is
// never writable by other users (they could put a deck there that runs as
// the streamer), and a folder the user made open to them is left as it is
// and told about once.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_harness.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramHarness;

// Sets the process's umask for the scope, and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every file and folder under home that group or others may write, but
// those named in `except`.
std::vector<std::string> open_to_others(const std::string& home, const std::vector<std::string>& except = {}) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home)) {
    const std::string relative = fs::relative(entry.path(), home).string();
    if (std::find(except.begin(), except.end(), relative) != except.end()) continue;
    if (!entry.is_symlink() && (mode_of(entry.path()) & 022) != 0) found.push_back(relative);
  }
  return found;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Starts the program under umask 000, lets it save what it saves, and ends it.
std::string start_and_end_under_open_umask(ProgramHarness& harness) {
  const Umask open(0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(harness.start());
  harness.first_deck_on();
  harness.step_frames(5);
  harness.runtime().instances().end_program();
  harness.step_frames(2);
  return ::testing::internal::GetCapturedStderr();
}

TEST(FileModes, UnderAnOpenUmaskNothingTheProgramMakesIsWritableByOthers) {
  ProgramHarness harness;
  start_and_end_under_open_umask(harness);
  // What it made: its folders its owner's alone, its files not writable by others.
  ASSERT_TRUE(fs::is_directory(harness.path("json")));
  EXPECT_EQ(mode_of(harness.path("json")), 0700u);
  ASSERT_TRUE(fs::exists(harness.path("json/global_variable.json")));
  EXPECT_EQ(mode_of(harness.path("json/global_variable.json")) & 022, 0u);
  if (fs::exists(harness.path("bridge/bridge.html"))) {
    EXPECT_EQ(mode_of(harness.path("bridge")), 0700u);
    EXPECT_EQ(mode_of(harness.path("bridge/bridge.html")) & 022, 0u);
  }
  ASSERT_TRUE(fs::exists(harness.path("settings.ini")));
  EXPECT_THAT(open_to_others(harness.home()), ::testing::IsEmpty());
}

TEST(FileModes, AFolderTheUserLeftOpenStaysSoAndIsToldOnce) {
  ProgramHarness harness;
  fs::create_directories(harness.path("json"));
  fs::permissions(harness.path("json"), fs::perms::all);
  const std::string told = start_and_end_under_open_umask(harness);
  EXPECT_EQ(mode_of(harness.path("json")), 0777u);
  const std::string folder = harness.path("json");
  EXPECT_EQ(count_of(told, "other users may write in the folder " + folder), 1u) << told;
  EXPECT_THAT(told, ::testing::HasSubstr("(mode 0777)"));
  // The program's own files in it are still closed to others.
  EXPECT_THAT(open_to_others(harness.home(), {"json"}), ::testing::IsEmpty());
}

}  // namespace
