// The program as `make install` puts it: installed into a DESTDIR staging
// folder by `cmake --install`, started from there, it reads its sprites and
// Bridge page from the installed share/druvo/ (the build's own copies out of
// its sight); its desktop entry is valid; with its sprites gone it says
// in a message box what is missing and where it looked; and `make
// uninstall` takes it all away again, whatever its prefix, with the folders
// the install made, and loses nothing when its DESTDIR is forgotten.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"
#include "support/spawned_program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string installed_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string shell_word(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    build_ = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    if (!fs::exists(build_ / "cmake_install.cmake")) GTEST_SKIP() << "no install rules in " << build_;
    std::string pattern = (fs::temp_directory_path() / "druvo-install-XXXXXX").string();
    top_ = ::mkdtemp(pattern.data());
    stage_ = top_ / "stage";
    const std::string command = one_install_at_a_time("DESTDIR=" + shell_word(stage_.string()) + " cmake --install " +
                                                      shell_word(build_.string()) + " --prefix /usr/local") +
                                " > " + shell_word((top_ / "install.txt").string()) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << installed_text(top_ / "install.txt");
    prefix_ = stage_ / "usr/local";
  }
  void TearDown() override {
    if (program_ > 0) {
      ::kill(program_, SIGKILL);
      ::waitpid(program_, nullptr, 0);
    }
    std::error_code ignored;
    if (!top_.empty()) fs::remove_all(top_, ignored);
  }

  // Starts the installed program on a fresh program folder, without a
  // display, its output going to a file.
  void start(const std::string& name) {
    home_ = top_ / name;
    fs::create_directories(home_);
    start_program({(prefix_ / "bin/druvo").string(), "--home", home_.string()}, name);
  }
  // Starts it as the words say, in the environment changed by `changes`.
  void start_program(std::vector<std::string> words, const std::string& name, std::vector<std::string> changes = {}) {
    output_ = top_ / (name + ".txt");
    program_ = test_support::spawn_without_display(std::move(words), output_.string(), std::move(changes));
    ASSERT_NE(program_, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (installed_text(output_).find("is running in") == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_THAT(installed_text(output_), HasSubstr("is running in")) << installed_text(output_);
  }
  // Runs it as the words say until it ends, at most a minute; its exit code,
  // -1 when it did not end.
  int run_to_end(std::vector<std::string> words, const std::string& name, std::vector<std::string> changes) {
    output_ = top_ / (name + ".txt");
    const pid_t pid = test_support::spawn_without_display(std::move(words), output_.string(), std::move(changes));
    if (pid == 0) return -1;
    const std::optional<int> status = test_support::wait_or_kill(pid, std::chrono::seconds(60));
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }
  // Ends it as the user would; its exit code.
  int stop() {
    ::kill(program_, SIGTERM);
    int status = 0;
    ::waitpid(program_, &status, 0);
    program_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Every install of this build writes its manifest in the build folder:
  // the tests of other processes install meanwhile, one at a time.
  std::string one_install_at_a_time(const std::string& command) const {
    return "flock " + shell_word((build_ / "install.lock").string()) + " -c " + shell_word(command);
  }
  // Installs the build as `make install` does (scripts/install.sh) to
  // `prefix`, staged in `stage`, and moves what it left for the uninstall
  // (manifest and record) to `record`, where `make uninstall
  // INSTALL_BUILD=record` finds it. What it said is in record/install.txt.
  bool install(const fs::path& stage, const std::string& prefix, const fs::path& record) const {
    fs::create_directories(record);
    // A second install finds the first one's files in the build folder, as
    // it would in build-release.
    const std::string left = shell_word((build_ / "install_manifest.txt").string()) + " " +
                             shell_word((build_ / "install_record.txt").string());
    const std::string kept = shell_word((record / "install_manifest.txt").string()) + " " +
                             shell_word((record / "install_record.txt").string());
    const std::string command =
        one_install_at_a_time("rm -f " + left + " && { [ ! -e " + shell_word((record / "install_record.txt").string()) +
                              " ] || mv " + kept + " " + shell_word(build_.string()) + "; } && " +
                              shell_word((source() / "scripts/install.sh").string()) + " " + shell_word(build_.string()) + " " +
                              shell_word(prefix) + " " + shell_word(stage.string()) + " && mv " + left + " " +
                              shell_word(record.string())) +
        " > " + shell_word((record / "install.txt").string()) + " 2>&1";
    return std::system(command.c_str()) == 0;
  }
  // `make uninstall` of what `record` lists, with `destdir` unless it is
  // "none"; its exit code, what it said in record/uninstall.txt.
  static int uninstall(const fs::path& record, const std::string& destdir) {
    const std::string command = "make -s -C " + shell_word(source().string()) + " uninstall INSTALL_BUILD=" +
                                shell_word(record.string()) + (destdir == "none" ? "" : " DESTDIR=" + shell_word(destdir)) +
                                " > " + shell_word((record / "uninstall.txt").string()) + " 2>&1";
    return std::system(command.c_str());
  }
  static fs::path source() { return test_support::source_dir(); }

  fs::path build_, top_, stage_, prefix_, home_, output_;
  pid_t program_ = 0;
};

TEST_F(InstalledProgram, RunsOnItsInstalledFilesWithAValidDesktopEntryAndIcon) {
  const fs::path entry = prefix_ / "share/applications/druvo.desktop";
  ASSERT_TRUE(fs::exists(entry));
  EXPECT_THAT(installed_text(entry), HasSubstr("\nExec=/usr/local/bin/druvo\n"));
  EXPECT_TRUE(fs::exists(prefix_ / "share/icons/hicolor/128x128/apps/druvo.png"));
  if (std::system("command -v desktop-file-validate > /dev/null") == 0) {
    const std::string validate = "desktop-file-validate " + shell_word(entry.string()) + " > " +
                                 shell_word((top_ / "validate.txt").string()) + " 2>&1";
    EXPECT_EQ(std::system(validate.c_str()), 0) << installed_text(top_ / "validate.txt");
  } else {
    ADD_FAILURE() << "desktop-file-validate is not installed (scripts/debian-packages.txt lists it)";
  }

  // The Bridge page a new program folder gets is the installed one.
  std::ofstream(prefix_ / "share/druvo/bridge/bridge.html", std::ios::app) << "<!-- the installed page -->\n";
  start("home");
  EXPECT_THAT(installed_text(output_), Not(HasSubstr("could not be read"))) << installed_text(output_);
  EXPECT_THAT(installed_text(home_ / "bridge/bridge.html"), HasSubstr("<!-- the installed page -->"));
  EXPECT_EQ(stop(), 0) << installed_text(output_);
}

TEST_F(InstalledProgram, WithoutItsSpritesItSaysWhatIsMissingAndWhereItLooked) {
  fs::remove_all(prefix_ / "share/druvo/assets");
  start("home");
  const std::string output = installed_text(output_);
  // Without a display the message box is told on stderr, as every dialog is.
  EXPECT_THAT(output, HasSubstr("a message dialog cannot be shown"));
  EXPECT_THAT(output, HasSubstr("DRUVO Core cannot draw its windows: sprite"));
  EXPECT_THAT(output, HasSubstr("  " + (prefix_ / "share/druvo/").string() + "\n"));
  EXPECT_THAT(output, HasSubstr("The decks keep running."));
  EXPECT_EQ(stop(), 0) << output;
}

// `druvo` typed after `make install`, or started by its desktop entry: the
// program folder is the user's data folder, as `make run` has it, made on
// the first start; nothing lands beside the installed executable.
TEST_F(InstalledProgram, WithoutHomeItKeepsItsFilesInTheUsersDataFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;  // below top_, where a value starts with '@'
    const char* folder;                    // the program folder, below top_
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", {"XDG_DATA_HOME=@data", "HOME=@user"}, "data/druvo"},
      {"XDG_DATA_HOME not set", {"XDG_DATA_HOME", "HOME=@user"}, "user/.local/share/druvo"},
      // The XDG rules ignore a relative path.
      {"XDG_DATA_HOME relative", {"XDG_DATA_HOME=data", "HOME=@user"}, "user/.local/share/druvo"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove_all(top_ / "data", ignored);
    fs::remove_all(top_ / "user", ignored);
    fs::create_directories(top_ / "user");
    std::vector<std::string> environment;
    for (std::string change : c.environment) {
      const std::size_t equals = change.find("=@");
      if (equals != std::string::npos) change = change.substr(0, equals + 1) + (top_ / change.substr(equals + 2)).string();
      environment.push_back(change);
    }
    start_program({(prefix_ / "bin/druvo").string()}, "xdg-" + std::to_string(++run), environment);
    const fs::path folder = top_ / c.folder;
    EXPECT_THAT(installed_text(output_), HasSubstr("is running in " + folder.string() + "/")) << installed_text(output_);
    EXPECT_TRUE(fs::exists(folder / "bridge/bridge.html")) << installed_text(output_);
    EXPECT_EQ(stop(), 0) << installed_text(output_);
    EXPECT_TRUE(fs::exists(folder / "settings.ini")) << installed_text(output_);
    std::vector<std::string> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix_ / "bin"))
      beside.push_back(entry.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"druvo"});
  }
}

// Started as its desktop entry says, by another user whose HOME is not set
// or cannot be written, from a menu (no terminal: stderr goes nowhere
// anyone reads): the program itself says why it cannot start, and a window
// (zenity, a stand-in here that records what it was asked) says it too.
TEST_F(InstalledProgram, StartedFromItsEntryWithoutAFolderItCanMakeItSaysWhyInAWindow) {
  const std::string entry = installed_text(prefix_ / "share/applications/druvo.desktop");
  const std::size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos) << entry;
  const std::string line = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
  std::vector<std::string> words;
  std::istringstream split(line);
  for (std::string word; split >> word;) words.push_back(word);
  // A desktop starts the program that the line names, with no shell between.
  ASSERT_EQ(words, std::vector<std::string>{"/usr/local/bin/druvo"}) << line;
  words[0] = (stage_ / words[0].substr(1)).string();

  // Another user must reach the installed program and write the records.
  fs::permissions(top_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  fs::create_directories(top_ / "records");
  fs::permissions(top_ / "records", fs::perms::all);
  fs::create_directories(top_ / "programs");
  std::ofstream(top_ / "programs/zenity") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (top_ / "records").string()
                                          << "/zenity.txt'\n";
  fs::permissions(top_ / "programs/zenity", fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
  fs::create_directories(top_ / "read-only");
  fs::permissions(top_ / "read-only", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> as_user;
  if (::geteuid() == 0) as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};

  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::string why;
  };
  const Case cases[] = {
      {"HOME not set", {"HOME"}, "HOME is not set, so the program folder is not known"},
      {"HOME read-only",
       {"HOME=" + (top_ / "read-only").string()},
       "cannot make the program folder '" + (top_ / "read-only/.local/share/druvo").string() + "': Permission denied"},
  };
  const char* path = std::getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(top_ / "records/zenity.txt");
    std::vector<std::string> started = as_user;
    started.insert(started.end(), words.begin(), words.end());
    std::vector<std::string> environment = c.environment;
    // A display is named; the stand-in never opens it.
    environment.insert(environment.end(), {"XDG_DATA_HOME", "DISPLAY=:2147",
                                           "PATH=" + (top_ / "programs").string() + ":" + (path ? path : "/usr/bin:/bin")});
    EXPECT_EQ(run_to_end(started, "entry", environment), 2) << installed_text(output_);
    EXPECT_THAT(installed_text(output_), HasSubstr("druvo: " + c.why)) << installed_text(output_);
    const std::string asked = installed_text(top_ / "records/zenity.txt");
    EXPECT_THAT(asked, HasSubstr("--error\n")) << installed_text(output_);
    EXPECT_THAT(asked, HasSubstr("--text=DRUVO Core could not start: " + c.why)) << installed_text(output_);
    EXPECT_THAT(asked, HasSubstr("--title=DRUVO\n"));
  }
  EXPECT_TRUE(fs::is_empty(top_ / "read-only"));
}

// A copy of the executable alone, started without a display: its log says
// the Bridge page is missing, where it looked, and what to do.
TEST_F(InstalledProgram, ACopyWithoutItsFilesSaysInTheLogThatItHasNoBridgePage) {
  fs::create_directories(top_ / "copy");
  fs::copy_file(prefix_ / "bin/druvo", top_ / "copy/druvo");
  home_ = top_ / "home";
  fs::create_directories(home_);
  start_program({(top_ / "copy/druvo").string(), "--home", home_.string()}, "copy");
  EXPECT_EQ(stop(), 0) << installed_text(output_);
  const std::string output = installed_text(output_);
  EXPECT_THAT(output, HasSubstr("The program folder has no Bridge page")) << output;
  EXPECT_THAT(output, HasSubstr((top_ / "copy/share/druvo/bridge/").string())) << output;
  EXPECT_THAT(output, HasSubstr("make install")) << output;
  EXPECT_FALSE(fs::exists(home_ / "bridge/bridge.html"));
}

// `make install DESTDIR=D PREFIX=/usr`, then `make uninstall DESTDIR=D` as
// the README has it, without the prefix: the prefix is the install's own.
// What cannot be removed keeps the list of what was installed, so that the
// next `make uninstall` takes the rest.
TEST_F(InstalledProgram, UninstallTakesAwayWhatTheInstallPutWhateverItsPrefix) {
  struct Case {
    const char* name;
    // Done to the installed files before the uninstall; what it put in the
    // way, to be cleared before a second uninstall.
    std::function<fs::path(const fs::path& druvo)> before;
    bool first_removes_all;
    bool druvo_folder_stays;  // share/druvo holds a file the install did not put there
  };
  const Case cases[] = {
      {"nothing in the way", [](const fs::path&) { return fs::path(); }, true, false},
      {"a folder where an installed file was",
       [](const fs::path& druvo) {
         fs::remove(druvo / "bridge/bridge.html");
         fs::create_directories(druvo / "bridge/bridge.html/held");
         return druvo / "bridge/bridge.html";
       },
       false, false},
      {"a file of the user's among the sprites",
       [](const fs::path& druvo) {
         std::ofstream(druvo / "assets/mine.png") << "mine";
         return fs::path();
       },
       true, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path stage = top_ / ("usr-stage-" + std::to_string(++run));
    const fs::path record = top_ / ("record-" + std::to_string(run));
    ASSERT_TRUE(install(stage, "/usr", record)) << installed_text(record / "install.txt");
    ASSERT_TRUE(fs::exists(stage / "usr/bin/druvo"));
    const fs::path druvo = stage / "usr/share/druvo";
    ASSERT_TRUE(fs::exists(druvo / "assets"));
    const fs::path in_the_way = c.before(druvo);

    const int first = uninstall(record, stage.string());
    const std::string said = installed_text(record / "uninstall.txt");
    EXPECT_EQ(first == 0, c.first_removes_all) << said;
    EXPECT_FALSE(fs::exists(stage / "usr/bin/druvo")) << said;
    EXPECT_FALSE(fs::exists(stage / "usr/share/applications/druvo.desktop")) << said;
    EXPECT_FALSE(fs::exists(stage / "usr/share/icons/hicolor/128x128/apps/druvo.png")) << said;
    EXPECT_FALSE(fs::exists(druvo / "assets/icon_sprite.png")) << said;
    EXPECT_EQ(fs::exists(record / "install_manifest.txt"), !c.first_removes_all) << said;
    if (c.first_removes_all) {
      EXPECT_EQ(fs::exists(druvo), c.druvo_folder_stays) << said;
      EXPECT_EQ(fs::exists(druvo / "bridge"), false) << said;
      if (c.druvo_folder_stays) {
        EXPECT_TRUE(fs::exists(druvo / "assets/mine.png")) << said;
      }
    } else {
      // The next uninstall, once the way is clear, takes the rest.
      EXPECT_TRUE(fs::exists(in_the_way)) << said;
      fs::remove_all(in_the_way);
      const int second = uninstall(record, stage.string());
      const std::string said_again = installed_text(record / "uninstall.txt");
      EXPECT_EQ(second, 0) << said_again;
      EXPECT_FALSE(fs::exists(druvo)) << said_again;
      EXPECT_FALSE(fs::exists(record / "install_manifest.txt")) << said_again;
    }
    // Everything taken: a further uninstall has nothing to do, and says so.
    if (!fs::exists(record / "install_manifest.txt")) {
      EXPECT_NE(uninstall(record, stage.string()), 0);
      EXPECT_THAT(installed_text(record / "uninstall.txt"), HasSubstr("Nothing was installed"));
    }
  }
}

// `make install DESTDIR=D PREFIX=/usr`, then `make uninstall` with the
// DESTDIR forgotten or another one: no file of the install is lost, the list
// is kept, and the uninstall says which DESTDIR to give; that one then takes
// it all away.
TEST_F(InstalledProgram, UninstallUnderAnotherDestdirLosesNothingAndSaysWhichToGive) {
  struct Case {
    const char* name;
    const char* destdir;  // "none": not given at all; "other": a stage of its own
    bool other_holds_the_program;  // a copy of the installed program, there as the install would put it
  };
  const Case cases[] = {
      {"DESTDIR not given", "none", false},
      {"DESTDIR empty", "", false},
      {"another stage", "other", false},
      {"another stage holding a copy of the program", "other", true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path stage = top_ / ("stage-" + std::to_string(++run));
    const fs::path record = top_ / ("record-" + std::to_string(run));
    const fs::path other = top_ / ("other-" + std::to_string(run));
    ASSERT_TRUE(install(stage, "/usr", record)) << installed_text(record / "install.txt");
    std::vector<fs::path> staged;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage))
      if (!entry.is_directory()) staged.push_back(entry.path());
    ASSERT_FALSE(staged.empty());
    if (c.other_holds_the_program) {
      fs::create_directories(other / "usr/bin");
      fs::copy_file(stage / "usr/bin/druvo", other / "usr/bin/druvo");
    }

    const std::string destdir = std::string(c.destdir) == "other" ? other.string() : c.destdir;
    EXPECT_NE(uninstall(record, destdir), 0);
    const std::string said = installed_text(record / "uninstall.txt");
    for (const fs::path& file : staged) EXPECT_TRUE(fs::exists(file)) << file.string() << "\n" << said;
    EXPECT_TRUE(fs::exists(record / "install_manifest.txt")) << said;
    EXPECT_THAT(said, HasSubstr("run 'make uninstall DESTDIR=" + stage.string() + "'"));
    if (c.other_holds_the_program) {
      // What is there is taken; what is not is named.
      EXPECT_FALSE(fs::exists(other / "usr/bin/druvo")) << said;
      EXPECT_THAT(said, HasSubstr("Not removed: " + (other / "usr/share/applications/druvo.desktop").string() + " is not there."));
    } else {
      EXPECT_THAT(said, HasSubstr("nothing was removed"));
    }

    EXPECT_EQ(uninstall(record, stage.string()), 0) << installed_text(record / "uninstall.txt");
    for (const fs::path& file : staged) EXPECT_FALSE(fs::exists(file)) << file.string();
    EXPECT_FALSE(fs::exists(stage / "usr")) << installed_text(record / "uninstall.txt");
    EXPECT_FALSE(fs::exists(record / "install_manifest.txt"));
    EXPECT_FALSE(fs::exists(record / "install_record.txt"));
  }
}

// An install to a prefix of its own: the uninstall takes away the folders it
// made, up to the prefix, once they are empty; never one that was there
// before the install, one above the prefix, or one that holds a file of the
// user's. A file taken away by hand is named, and is no fault.
TEST_F(InstalledProgram, UninstallTakesAwayTheFoldersTheInstallMadeUpToItsPrefix) {
  struct Case {
    const char* name;
    const char* there_before;  // a folder of the stage made before the install
    const char* users_file;    // a file of the user's put in after it
    int installs;
    std::vector<std::string> left;  // the stage's folders after the uninstall
  };
  const Case cases[] = {
      {"a prefix of its own", "", "", 1, {"opt"}},
      {"installed twice", "", "", 2, {"opt"}},
      {"a folder that was there before", "opt/x/share/icons", "", 1, {"opt", "opt/x", "opt/x/share", "opt/x/share/icons"}},
      {"a file of the user's", "", "opt/x/bin/mine", 1, {"opt", "opt/x", "opt/x/bin"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path stage = top_ / ("opt-stage-" + std::to_string(++run));
    const fs::path record = top_ / ("opt-record-" + std::to_string(run));
    fs::create_directories(stage / c.there_before);
    for (int i = 0; i < c.installs; ++i) ASSERT_TRUE(install(stage, "/opt/x", record)) << installed_text(record / "install.txt");
    ASSERT_TRUE(fs::exists(stage / "opt/x/share/icons/hicolor/128x128/apps/druvo.png"));
    if (*c.users_file) std::ofstream(stage / c.users_file) << "mine";
    fs::remove(stage / "opt/x/share/applications/druvo.desktop");

    EXPECT_EQ(uninstall(record, stage.string()), 0) << installed_text(record / "uninstall.txt");
    const std::string said = installed_text(record / "uninstall.txt");
    EXPECT_THAT(said, HasSubstr((stage / "opt/x/share/applications/druvo.desktop").string() + " was gone already."));
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage))
      if (entry.is_directory()) left.push_back(fs::relative(entry.path(), stage).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << said;
    if (*c.users_file) {
      EXPECT_TRUE(fs::exists(stage / c.users_file));
    }
  }
}

}  // namespace
