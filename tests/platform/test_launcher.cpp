/*
 * Checks how platform::Launcher sorts targets and programs without opening a target: the folder
 * split and the refusals need no files, and the program check works on a temporary folder that its
 * test makes and removes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/launcher.h"

namespace {

TEST(Launcher, FolderOfAPath) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // The root keeps its slash, since cutting "/bridge.html" before its last slash would leave
  // nothing; a bare name has an empty folder.
  for (const Case& c : {Case{"/home/me/bridge.html", "/home/me"}, Case{"/bridge.html", "/"}, Case{"bridge.html", ""},
                        Case{"/a b/c;d/e.html", "/a b/c;d"}})
    EXPECT_EQ(platform::folder_of(c.path), c.folder) << c.path;
}

TEST(Launcher, ATargetThatReadsAsAnOptionIsRefused) {
  platform::Launcher launcher;
  for (const char* target : {"", "-e", "--help"}) {
    const auto result = launcher.open(target);
    EXPECT_FALSE(result.started) << target;
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(Launcher, OnlyAnExecutableFileIsAProgram) {
  std::string pattern = (std::filesystem::temp_directory_path() / "druvo-launch-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const std::string program = folder + "/DRUVO Deck", plain = folder + "/notes.txt";
  std::ofstream(program) << "#!/bin/sh\n";
  std::ofstream(plain) << "text";
  ::chmod(program.c_str(), 0755);
  platform::Launcher launcher;
  EXPECT_TRUE(launcher.is_program(program));
  EXPECT_FALSE(launcher.is_program(plain));
  // A folder carries execute permission too, so that bit alone must not make it a program.
  EXPECT_FALSE(launcher.is_program(folder));
  EXPECT_FALSE(launcher.is_program(folder + "/missing"));
  std::filesystem::remove_all(folder);
}

}  // namespace
