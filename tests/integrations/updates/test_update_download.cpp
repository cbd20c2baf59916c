// Whole updates against the fake release host in a temporary program
// folder: what is fetched, checked and put in place, and what every kind of
// failure leaves behind.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "integrations/updates/running_programs.h"
#include "integrations/updates/update_install.h"
#include "integrations/updates/update_manifest.h"
#include "integrations/updates/update_world.h"
#include "runtime/containers/lists.h"
#include "runtime/files/ini.h"

namespace update_tests {
namespace {

using integrations::updates::kProductBridge;
using integrations::updates::kProductCore;
using integrations::updates::kProductDeck;

// Two releases stand behind each test: what lies in the program folder and what the host offers as
// "latest"; the host also serves the installed one as "previous". A test that edits a release must
// publish it again before open_window(), because the window judges files by the manifests it
// fetched then.
class UpdateDownload : public UpdateWorld {
 protected:
  UpdateDownload() {
    installed.files = {{"druvo deck/data.win", "Version 1.20 old"}, {"druvo deck/lib/a.dll", "old a"},
                       {"bridge/bridge.html", "<!--Zentrovaxil V2.10"}, {"bridge/extensions/x.js", "old x"},
                       {"*/DRUVO Core.exe", "#!/bin/sh\nexit 0\n"}, {"*/DLLExtension.dll", "old dll"},
                       {"*/data/core.dat", "old core data"}};
    latest = installed;
    latest.druvodeck = "1.30";
    latest.bridge = "2.20";
    latest.core = "2030.1.0";
    latest.files["druvo deck/data.win"] = "Version 1.30 new";
    latest.files["druvo deck/lib/a.dll"] = "new a";
    // The one deck file that is new. The failure tests mostly break this file, since a stopped
    // install must leave no trace of it while the other two must still hold their old bytes.
    latest.files["druvo deck/lib/b.dll"] = "new b, a file the old version did not have";
    latest.files["bridge/bridge.html"] = "<!--Zentrovaxil V2.20";
    latest.files["bridge/extensions/x.js"] = "new x";
    latest.files["*/DLLExtension.dll"] = "new dll";
    latest.files["*/data/core.dat"] = "new core data";
    install_locally(installed);
    // The page's location is a setting of its own, separate from the program folder, so it is
    // given as a full path.
    bridge_path = (folder / "bridge/bridge.html").string();
    publish("latest", latest);
    publish("previous", installed);
  }
  // Everything that must be in the manifests has to be published before this call, and everything
  // that should contradict them has to be changed after it.
  CheckVersion& open_window() {
    CheckVersion* window = check_for_updates();
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // The downloads that stay in "update/", by name; empty when none.
  std::string downloads_left() {
    std::string names;
    std::error_code error;
    // With the error code given, a missing "update" folder yields no entries instead of an
    // exception, so "no folder" and "no downloads" both read as an empty string.
    for (const auto& entry : fs::directory_iterator(folder / "update", error))
      if (entry.path().extension() == ".dat") names += entry.path().filename().string() + " ";
    return names;
  }
  // Looks only at files the release lists. A file left over from another release goes unnoticed
  // here, so tests that expect b.dll to be absent check that separately.
  void expect_deck(const Release& release) {
    for (const auto& [path, bytes] : release.files)
      if (path.starts_with("druvo deck/")) {
        EXPECT_EQ(file_text(path), bytes) << path;
      }
  }

  Release installed;
  Release latest;
};

TEST_F(UpdateDownload, AProductIsFetchedFileByFileCheckedAndPutInPlace) {
  CheckVersion& window = open_window();
  EXPECT_EQ(window.druvodeck, 0);
  // data.win and a.dll differ from the installed bytes and b.dll is not there yet: three files to
  // fetch.
  EXPECT_EQ(window.druvodeck_update_list.size(), 3u);
  // The slow answer spreads the download over several frames; a file that came within one frame
  // could go from 0 to 1 with no value between to observe.
  host.set_fault("latest/druvo deck/lib/a.dll", test_peers::UpdateFault::Slow);
  integrations::updates::start_update(window, updater->services(), kProductDeck);
  EXPECT_FALSE(window.can_close());
  // While the slow file comes, the bar stands between empty and full.
  bool partway = false;
  // The condition also serves as a probe: it samples the file's progress each time it is
  // evaluated, and ends the wait when update_on returns to -1, which means no update is under way.
  ASSERT_TRUE(frames_until([&] {
    // A lookup with find leaves the window's list as it is, even before the file has an entry.
    const auto entry = window.updating_list.find("druvo deck/lib/a.dll");
    if (entry != window.updating_list.end() && entry->second > 0 && entry->second < 1) partway = true;
    return window.update_on == -1;
  }));
  EXPECT_TRUE(partway);
  EXPECT_EQ(window.failure, "");
  EXPECT_TRUE(window.can_close());
  expect_deck(latest);
  EXPECT_EQ(file_text("DLLExtension.dll"), "old dll");  // another product stays
  // The journal and the kept copies exist only to undo an install. If they outlived a finished
  // one, the next start could take it for an interrupted one.
  EXPECT_FALSE(fs::exists(folder / "update/install.journal"));
  EXPECT_FALSE(fs::exists(folder / "update/kept"));
  // The evaluation after it sees the new version.
  EXPECT_EQ(window.druvodeck, 1);
  EXPECT_EQ(window.druvodeck_version, "1.30");
  // One request per file, in the list's order, after the two manifests.
  const std::vector<std::string> asked = host.asked();
  // Two manifests and three files make five requests, so index 2 is the first file.
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[2], "latest/druvo deck/data.win");
}

TEST_F(UpdateDownload, AnAnswerWithoutALengthStillArrives) {
  CheckVersion& window = open_window();
  // Only b.dll lacks a length; the other files arrive normally, so a failure here points at the
  // handling of that one answer.
  host.set_fault("latest/druvo deck/lib/b.dll", test_peers::UpdateFault::NoLength);
  integrations::updates::start_update(window, updater->services(), kProductDeck);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  expect_deck(latest);
}

TEST_F(UpdateDownload, AnyBadFileStopsTheWholeInstallWithTheOldFilesInPlace) {
  struct Case {
    const char* name;
    // Called after the window has its manifests, so a change of the served bytes contradicts the
    // digests the window already holds.
    std::function<void(UpdateDownload&)> break_host;
    std::string failure;  // a part of what the user is told
  };
  // The expected text tells which check refused the file. A 404 page arrives as a complete body
  // and fails the digest, while a cut-off body fails as a download.
  const Case cases[] = {
      {"not found", [](UpdateDownload& w) { w.host.set_fault("latest/druvo deck/lib/b.dll", test_peers::UpdateFault::NotFound); },
       "is not the one the update lists"},
      {"cut off", [](UpdateDownload& w) { w.host.set_fault("latest/druvo deck/lib/b.dll", test_peers::UpdateFault::CutOff); },
       "could not be downloaded"},
      {"other bytes than listed",
       [](UpdateDownload& w) { w.host.set_file("latest", "druvo deck/lib/b.dll", "tampered"); }, "is not the one the update lists"},
      {"redirected to plain http",
       [](UpdateDownload& w) {
         // The target exists and would be served. Had the redirect been followed, a.dll's bytes
         // would have failed b.dll's digest and given the other message, so the expected text
         // shows that it was not followed.
         w.host.set_fault("latest/druvo deck/lib/b.dll", test_peers::UpdateFault::Redirect,
                          w.host.url() + "latest/druvo deck/lib/a.dll");
       },
       "could not be downloaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case rebuilds the host and the folder, because the case before it may have changed
    // both.
    host.clear_faults();
    publish("latest", latest);
    install_locally(installed);
    // Installing the old release writes the files it lists and b.dll is not among them, so a copy
    // from an earlier case has to be removed by hand.
    fs::remove(folder / "druvo deck/lib/b.dll");
    CheckVersion& window = open_window();
    c.break_host(*this);
    // Drops whatever the check itself may have reported, so that the alert found below belongs to
    // the update.
    alerts.texts.clear();
    integrations::updates::start_update(window, updater->services(), kProductDeck);
    ASSERT_TRUE(until_idle(window));
    EXPECT_NE(window.failure.find(c.failure), std::string::npos) << window.failure;
    EXPECT_FALSE(alerts.texts.empty());
    EXPECT_TRUE(window.can_close());
    // Files that arrived intact before or after the bad one must not have been put in place
    // either: the install is all or nothing.
    expect_deck(installed);
    EXPECT_FALSE(fs::exists(folder / "druvo deck/lib/b.dll"));
    EXPECT_EQ(downloads_left(), "");
    // The window is closed so that the next case's check opens a fresh one with freshly fetched
    // manifests.
    updater->close(window);
  }
}

TEST_F(UpdateDownload, AFileThatIsNotTheListedOneIsNamedWithBothDigests) {
  struct Case {
    const char* name;
    std::function<void(UpdateDownload&)> break_host;
    // Hashed below to give the first digest of the alert, so it must match the served body byte
    // for byte, including the host's error page.
    std::string served;  // what b.dll's download holds
  };
  const Case cases[] = {
      {"an error page is a bad file",
       [](UpdateDownload& w) { w.host.set_fault("latest/druvo deck/lib/b.dll", test_peers::UpdateFault::NotFound); },
       "<html>404 Not Found</html>"},
      {"other bytes than listed", [](UpdateDownload& w) { w.host.set_file("latest", "druvo deck/lib/b.dll", "tampered"); },
       "tampered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clear_faults();
    publish("latest", latest);
    CheckVersion& window = open_window();
    c.break_host(*this);
    alerts.texts.clear();
    integrations::updates::start_update(window, updater->services(), kProductDeck);
    ASSERT_TRUE(until_idle(window));
    // Comparing the whole list also rules out further alerts. The second text holds the received
    // digest, two spaces, then the listed one; in the second case that is the SHA-1 of "tampered"
    // followed by that of b.dll in the latest release.
    EXPECT_EQ(alerts.texts, (std::vector<std::string>{"Hash provided for file [druvo deck/lib/b.dll] is wrong.",
                                                      sha1_of(c.served) + "  " +
                                                          sha1_of(latest.files.at("druvo deck/lib/b.dll"))}));
    expect_deck(installed);
    EXPECT_EQ(downloads_left(), "");
    updater->close(window);
  }
}

TEST_F(UpdateDownload, AHostThatSendsMoreThanTheLimitFillsNoDisk) {
  // The same limit as file_limit_mb = 1, in bytes: 1 << 20 is 1,048,576.
  constexpr double kLimitBytes = 1 << 20;
  file_limit_mb = 1;
  struct Case {
    const char* name;
    std::string bytes;  // b.dll as the release lists it
    std::optional<test_peers::UpdateFault> fault;
    // The gzipped answer stays below the limit as it comes over the wire, so nothing trips the
    // limit and the digest of those bytes refuses it. The other two carry 3 MB against a limit of
    // 1 MB.
    bool told_of_the_limit;  // else refused by its digest
  };
  const Case cases[] = {
      // A few kilobytes on the wire that would decode to 16 MB.
      {"gzipped", std::string(16 << 20, '\0'), test_peers::UpdateFault::Gzipped, false},
      {"past the limit with its length", std::string(3 << 20, 'x'), std::nullopt, true},
      {"past the limit without a length", std::string(3 << 20, 'y'), test_peers::UpdateFault::NoLength, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clear_faults();
    // The oversized bytes are published as the genuine file, so their digest is right and only the
    // limit can stop the last two cases.
    latest.files["druvo deck/lib/b.dll"] = c.bytes;
    publish("latest", latest);
    if (c.fault) host.set_fault("latest/druvo deck/lib/b.dll", *c.fault);
    CheckVersion& window = open_window();
    alerts.texts.clear();
    // A high-water mark over all downloads; without the reset a case would be judged by the one
    // before it.
    reply_event->most_downloaded = 0;
    integrations::updates::start_update(window, updater->services(), kProductDeck);
    ASSERT_TRUE(until_idle(window, 30));
    EXPECT_LE(reply_event->most_downloaded, kLimitBytes);
    EXPECT_FALSE(fs::exists(folder / "druvo deck/lib/b.dll"));
    expect_deck(installed);
    EXPECT_EQ(downloads_left(), "");
    // Checked in both directions: the limit must be named when it was the cause, and must not be
    // named when the digest was.
    EXPECT_EQ(window.failure.find("update_file_limit_mb") != std::string::npos, c.told_of_the_limit) << window.failure;
    EXPECT_TRUE(alerted(c.told_of_the_limit ? "update_file_limit_mb"
                                            : "Hash provided for file [druvo deck/lib/b.dll] is wrong."));
    updater->close(window);
  }
}

TEST_F(UpdateDownload, AReplacedFileKeepsItsModeAndANewOneIsReadableByAll) {
  struct Case {
    const char* path;
    // Zero also makes the loop below skip its chmod, as there is no file to change yet.
    mode_t before;  // 0: no such file before the update
    mode_t after;
  };
  const Case cases[] = {
      {"druvo deck/data.win", 0600, 0600},
      {"druvo deck/lib/a.dll", 0750, 0750},
      {"druvo deck/lib/b.dll", 0, 0644},
  };
  // Done after the fixture has installed the files and before the update, so these are the modes
  // the update finds. 0600 and 0750 both differ from the 0644 of a new file, which shows that a
  // replaced file does not simply get the default.
  for (const Case& c : cases)
    if (c.before != 0) ::chmod((folder / c.path).c_str(), c.before);
  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductDeck);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  expect_deck(latest);
  for (const Case& c : cases) {
    struct stat mode {};
    ASSERT_EQ(::stat((folder / c.path).c_str(), &mode), 0) << c.path;
    // The mask drops the file type bits, leaving the permissions together with the set-id and
    // sticky bits.
    EXPECT_EQ(mode.st_mode & 07777, c.after) << c.path;
  }
}

// A stand-in for DRUVO Deck: a copy of sleep(1), so that its process runs
// that very file.
class RunningProgram {
 public:
  // stubborn: it ignores being asked to close.
  explicit RunningProgram(const fs::path& file, bool stubborn = false) {
    // The constructor returns only once the child runs the given file or ten seconds have passed,
    // so a test can look for the process straight away.
    pid_ = ::fork();
    if (pid_ == 0) {
      // Must come before the exec: an ignored signal stays ignored in the new program, whereas a
      // handler would be reset.
      if (stubborn) ::signal(SIGTERM, SIG_IGN);
      ::execl(file.c_str(), "DRUVO Deck", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Between fork and exec the child still shows the test's own executable, and a search by file
    // would miss it. The path is made canonical because the link under /proc holds the resolved
    // path.
    while (executable() != fs::canonical(file).string() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~RunningProgram() {
    // Once the process has been reaped its number may belong to another one, so it must not be
    // signalled again. SIGKILL also ends the stubborn kind, and the wait leaves no zombie.
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would kill and reap the same process a second time.
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  std::string executable() const {
    std::error_code error;
    // The error code turns a process that is already gone into an empty path instead of an
    // exception.
    return fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error).string();
  }
  // The signal that ended it, once it has ended within the given time; 0
  // while it runs.
  int ended_by(std::chrono::seconds within = std::chrono::seconds(0)) {
    // With the default of zero seconds the process is polled once, and 0 is returned at once if it
    // still runs.
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The result is kept after the first reaping, since the system reports the end of a child only
    // once; later calls return the stored value.
    while (!reaped_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        // A normal exit becomes -1 so that it cannot be mistaken for 0, "still running". A process
        // ended by SIGTERM gives 15, and a failed exec, which exits with 127, gives -1.
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      } else if (std::chrono::steady_clock::now() >= deadline) {
        return 0;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return signal_;
  }

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int signal_ = 0;
};

TEST_F(UpdateDownload, ARunningDruvoDeckIsAskedToCloseBeforeItsProgramIsReplaced) {
  // The real binary behind any link is copied, so that the process's executable is the copy in the
  // program folder and not the system's file.
  const std::string program = read_bytes(fs::canonical("/bin/sleep"));
  installed.files["druvo deck/DRUVO Deck"] = program;
  // Text that is no program at all, so the replaced file can be told from the old one by its
  // content.
  latest.files["druvo deck/DRUVO Deck"] = "the new DRUVO Deck";
  install_locally(installed);
  publish("latest", latest);
  publish("previous", installed);
  // The same program under the same name, outside the program folder.
  const fs::path elsewhere = folder.string() + "-elsewhere/DRUVO Deck";
  write_bytes(elsewhere, program);
  // Both copies need the execute bit before they can be started below.
  for (const fs::path& file : {folder / "druvo deck/DRUVO Deck", elsewhere}) ::chmod(file.c_str(), 0755);

  RunningProgram deck(folder / "druvo deck/DRUVO Deck");
  RunningProgram other(elsewhere);

  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductDeck);
  ASSERT_TRUE(until_idle(window, 30));
  EXPECT_EQ(window.failure, "");
  EXPECT_EQ(file_text("druvo deck/DRUVO Deck"), "the new DRUVO Deck");
  // SIGTERM and not SIGKILL: the program was asked to close and could have tidied up first.
  EXPECT_EQ(deck.ended_by(std::chrono::seconds(10)), SIGTERM);
  // The same name and the same bytes at another path are left running, so a process is matched by
  // the file it runs and not by its name.
  EXPECT_EQ(other.ended_by(), 0);
  // This folder lies beside the program folder, not in it, so it is removed here.
  fs::remove_all(elsewhere.parent_path());
}

using RunningPrograms = UpdateWorld;

TEST_F(RunningPrograms, OnlyProcessesOfTheFilesAreAskedAndTheWaitForThemEnds) {
  const std::string program = read_bytes(fs::canonical("/bin/sleep"));
  for (const char* file : {"replaced/DRUVO Deck", "kept/DRUVO Deck", "replaced/stubborn"}) {
    write_bytes(folder / file, program);
    ::chmod((folder / file).c_str(), 0755);
  }
  RunningProgram replaced(folder / "replaced/DRUVO Deck");
  RunningProgram same_name(folder / "kept/DRUVO Deck");
  RunningProgram stubborn(folder / "replaced/stubborn", true);
  // Three paths are given and two have a process: the third file does not exist and adds nothing
  // to the count. The stubborn process counts as asked although it never closes, and the 300 ms
  // bound the wait for it.
  const int asked = integrations::updates::close_programs_running(
      {(folder / "replaced/DRUVO Deck").string(), (folder / "replaced/stubborn").string(),
       (folder / "replaced/not there").string()},
      std::chrono::milliseconds(300));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(replaced.ended_by(std::chrono::seconds(10)), SIGTERM);
  EXPECT_EQ(same_name.ended_by(), 0);
  EXPECT_EQ(stubborn.ended_by(), 0);  // the wait ended without it
}

TEST_F(UpdateDownload, AStepThatFailsHalfWayPutsEveryOldFileBack) {
  CheckVersion& window = open_window();
  // The last file's place is taken by a folder with something in it.
  write_bytes(folder / "druvo deck/lib/b.dll/inside", "in the way");
  // A file cannot be moved over a folder that is not empty, so this placement fails when the
  // install reaches it, after the downloads have passed their checks.
  integrations::updates::start_update(window, updater->services(), kProductDeck);
  ASSERT_TRUE(until_idle(window));
  EXPECT_NE(window.failure.find("old files"), std::string::npos) << window.failure;
  EXPECT_EQ(file_text("druvo deck/data.win"), "Version 1.20 old");
  EXPECT_EQ(file_text("druvo deck/lib/a.dll"), "old a");
  // The files were put back within the same run, so no journal may remain for the next start to
  // act on.
  EXPECT_FALSE(fs::exists(folder / "update/install.journal"));
}

TEST_F(UpdateDownload, AManifestFileBehindALinkOutsideTheFolderIsNotWritten) {
  const fs::path outside = folder.string() + "-outside";
  fs::create_directories(outside);
  fs::remove_all(folder / "druvo deck/lib");
  // The path still reads as inside the program folder, but a.dll and b.dll would both land in the
  // outside folder. Only resolving the link reveals that.
  fs::create_directory_symlink(outside, folder / "druvo deck/lib");
  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductDeck);
  ASSERT_TRUE(until_idle(window));
  EXPECT_NE(window.failure.find("outside the program folder"), std::string::npos) << window.failure;
  EXPECT_TRUE(fs::is_empty(outside));
  // data.win's own target is inside the folder and harmless, yet it stays old: one bad target
  // refuses the whole install.
  EXPECT_EQ(file_text("druvo deck/data.win"), "Version 1.20 old");
  fs::remove_all(outside);
}

TEST_F(UpdateDownload, TheBridgePageGoesWhereTheUserKeepsIt) {
  CheckVersion& window = open_window();
  // The page is found through bridge_path, which the fixture points at the installed page; the
  // extension goes to its place in the program folder.
  integrations::updates::start_update(window, updater->services(), kProductBridge);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  EXPECT_EQ(file_text("bridge/bridge.html"), "<!--Zentrovaxil V2.20");
  EXPECT_EQ(file_text("bridge/extensions/x.js"), "new x");
  EXPECT_EQ(window.bridge, 1);
}

// Reads the page's extensions before the update and reinstalls them after.
class RecordingBridgeExtensions : public integrations::updates::BridgeExtensions {
 public:
  // The page is given as a function so that it is read at the moment of each call; a stored string
  // could not show whether the file had been replaced in between.
  RecordingBridgeExtensions(rt::ListStore& lists, std::function<std::string()> page)
      : lists_(lists), page_(std::move(page)) {}
  rt::Handle installed_extensions() override {
    page_when_read = page_();
    // The list passes to the caller, which is expected to hand the same handle to
    // reinstall_extensions(); that call destroys it, so the handle must not be used afterwards.
    const rt::Handle names = lists_.create();
    lists_.add(names, "Clock");
    return names;
  }
  void reinstall_extensions(rt::Handle names) override {
    page_when_reinstalled = page_();
    reinstalled = lists_.get(names, 0).to_text();
    lists_.destroy(names);
  }
  std::string page_when_read, page_when_reinstalled, reinstalled;

 private:
  rt::ListStore& lists_;
  std::function<std::string()> page_;
};

TEST_F(UpdateDownload, ABridgeUpdateGivesTheNewPageTheExtensionsOfTheOld) {
  RecordingBridgeExtensions extensions(runtime.lists(), [this] { return file_text("bridge/bridge.html"); });
  // Set before the update starts, because the old page's extensions have to be read while that
  // page is still in place.
  updater->services().bridge_extensions = &extensions;
  const std::string old_page = file_text("bridge/bridge.html");
  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductBridge);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  // The two recorded pages prove the order: extensions are read from the old page and reinstalled
  // only once the new one is in place.
  EXPECT_EQ(extensions.page_when_read, old_page);
  EXPECT_EQ(extensions.page_when_reinstalled, "<!--Zentrovaxil V2.20");
  EXPECT_EQ(extensions.reinstalled, "Clock");
}

TEST_F(UpdateDownload, VerifyRepairsAChangedFileAndSaysAllGoodOtherwise) {
  CheckVersion& window = open_window();
  // Selects the "previous" release, whose digests match the installed files. Against the latest
  // release the same folder would show three differing files.
  integrations::updates::set_release(window, updater->services(), false);  // the installed release
  integrations::updates::start_verify(window, updater->services(), kProductDeck);
  // With nothing to repair, no update is started and the window is idle as soon as the call
  // returns.
  EXPECT_EQ(window.update_on, -1);
  EXPECT_EQ(dialogs->asked().back().text, "All Good");
  write_bytes(folder / "druvo deck/lib/a.dll", "damaged");
  integrations::updates::start_verify(window, updater->services(), kProductDeck);
  EXPECT_EQ(window.update_on, kProductDeck);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(file_text("druvo deck/lib/a.dll"), "old a");
  // The damaged file comes from the chosen release, so verifying repairs the installed version and
  // does not upgrade it.
  EXPECT_EQ(host.asked().back(), "previous/druvo deck/lib/a.dll");
}

TEST_F(UpdateDownload, ADruvoCoreUpdateStartsTheSameProgramAgainUnelevatedAndEnds) {
  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductCore);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  EXPECT_EQ(file_text("DLLExtension.dll"), "new dll");
  EXPECT_EQ(file_text("data/core.dat"), "new core data");
  ASSERT_EQ(launcher.started.size(), 1u);
  EXPECT_EQ(launcher.started[0], restart_argv);  // the same path and arguments; no "runas", no shell
  // The function that ends the program ran exactly once; here it only counts, so the test goes on.
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(window.restart_started);
  const rt::Handle ini = runtime.ini().open("settings.ini");
  // The default of 0 makes the check fail if the key was never written.
  EXPECT_EQ(runtime.ini().read_real(ini, "settings", "already_running", 0), 2);
  runtime.ini().close(ini);
}

// A release that names one local file twice, in two letter cases: it
// installs, the file fetched once and with the new bytes.
TEST_F(UpdateDownload, OneFileNamedInTwoLetterCasesIsFetchedAndInstalledOnce) {
  // The same bytes under both names give the same digest, so the two entries do not contradict
  // each other.
  latest.files["*/Data/Core.dat"] = "new core data";
  publish("latest", latest);
  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductCore);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  std::vector<std::string> fetched;
  // Compared in lower case because either spelling may be the one that was requested.
  for (const std::string& path : host.asked())
    if (integrations::updates::lower_ascii(path).ends_with("/data/core.dat")) fetched.push_back(path);
  ASSERT_EQ(fetched.size(), 1u) << ::testing::PrintToString(host.asked());
  // Installed where the name that was fetched puts it.
  EXPECT_EQ(file_text(fetched[0].ends_with("/Data/Core.dat") ? "Data/Core.dat" : "data/core.dat"), "new core data")
      << fetched[0];
  EXPECT_EQ(file_text("DLLExtension.dll"), "new dll");
}

TEST_F(UpdateDownload, TheNewExecutableStartsAsAProcess) {
  // A stand-in program: the new one writes where it was started from.
  latest.files["*/DRUVO Core.exe"] = "#!/bin/sh\necho \"new $1\" > \"$(dirname \"$0\")/started.txt\"\n";
  publish("latest", latest);
  platform::Launcher real;
  // The first element is the program and the rest are its arguments: the script sees "argument" as
  // $1 and writes "new argument".
  restart_argv = {(folder / "DRUVO Core.exe").string(), "argument"};
  // The updater is built anew with the real launcher in place of the recording one, while ending
  // the program still only counts.
  integrations::updates::UpdateServices services{runtime, core, alerts, network.http_demands, update_address,
                                                 file_limit_mb, global_variable, bridge_path, checkVersionStartup,
                                                 real, restart_argv, nullptr, [this] { ++ended; }};
  updater = std::make_unique<integrations::updates::Updater>(std::move(services), &windows);
  // The routes must lead to the new updater, so the router is rebuilt after it, and the reply
  // event is then pointed at the new router because the old one is gone.
  router = std::make_unique<net::HttpReplyRouter>(
      net::HttpRouterServices{runtime, alerts, core, network.http_demands, record_http, global_variable, error_type});
  integrations::updates::route_update_replies(*router, *updater);
  reply_event->router = router.get();
  ::chmod((folder / "DRUVO Core.exe").c_str(), 0755);

  CheckVersion& window = open_window();
  integrations::updates::start_update(window, updater->services(), kProductCore);
  ASSERT_TRUE(until_idle(window));
  EXPECT_EQ(window.failure, "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The new program runs as a separate process, so its file appears some time after the window is
  // idle.
  while (!fs::exists(folder / "started.txt") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The shell creates the file before echo writes to it, so the file may exist while still empty;
  // the short pause lets the text arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(file_text("started.txt"), "new argument\n");
  struct stat mode {};
  ASSERT_EQ(::stat((folder / "DRUVO Core.exe").c_str(), &mode), 0);
  // Without the execute bit on the replaced file the restart could not have worked; the bit comes
  // from the mode of the file it replaced.
  EXPECT_TRUE(mode.st_mode & S_IXUSR);
}

TEST_F(UpdateDownload, AnInstallationKilledHalfWayIsPutBackAtTheNextStart) {
  // What a kill after the second of three files leaves: the journal, one
  // file kept aside and replaced, one new file, one untouched.
  write_bytes(folder / "a", "old a");
  write_bytes(folder / "b", "new b");
  write_bytes(folder / "update/kept/0.old", "old b");
  write_bytes(folder / "c", "new c");
  write_bytes(folder / "d", "old d");
  const std::string f = folder.string() + "/";
  // After the header and the state, each line holds a target, a tab and its kept copy, numbered by
  // the line's position from 0. The line for c has no copy, so c was new and is deleted. The copy
  // 2.old for d does not exist, so d had not been reached and stays. b gets 0.old back, and a is
  // not listed.
  write_bytes(folder / "update/install.journal", "druvo update journal 1\npending\n" + f + "b\t" + f +
                                                     "update/kept/0.old\n" + f + "c\t\n" + f + "d\t" + f +
                                                     "update/kept/2.old\n");
  EXPECT_NE(integrations::updates::recover_interrupted_install(runtime), "");
  EXPECT_EQ(file_text("a"), "old a");
  EXPECT_EQ(file_text("b"), "old b");
  EXPECT_FALSE(fs::exists(folder / "c"));
  EXPECT_EQ(file_text("d"), "old d");
  EXPECT_FALSE(fs::exists(folder / "update/install.journal"));
  EXPECT_FALSE(fs::exists(folder / "update/kept"));
  // An empty text means there was nothing to recover, which shows that the first call finished the
  // job.
  EXPECT_EQ(integrations::updates::recover_interrupted_install(runtime), "");
}

TEST_F(UpdateDownload, AJournalThatCannotBeReadWholePutsNothingBackAndKeepsTheOldCopies) {
  const fs::path outside = folder.string() + "-outside";
  fs::remove_all(outside);
  const std::string f = folder.string() + "/";
  const std::string o = outside.string() + "/";
  const std::string head = "druvo update journal 1\npending\n";
  // Several journals begin with a valid entry for b and go wrong only later. Even then b must stay
  // new, since the whole journal is judged before a file is touched. In "a keep out of its place"
  // the first entry names 1.old where position 0 calls for 0.old.
  const struct {
    const char* name;
    std::string journal;
  } cases[] = {
      {"a target outside the folder", head + f + "b\t" + f + "update/kept/0.old\n" + o + "victim\t\n"},
      {"a target that climbs out", head + f + "b\t" + f + "update/kept/0.old\n" + f + "../" +
                                       outside.filename().string() + "/victim\t\n"},
      {"a keep outside the kept folder", head + f + "b\t" + o + "victim\n"},
      {"a keep out of its place", head + f + "b\t" + f + "update/kept/1.old\n"},
      {"the first entry line cut", head + f + "b"},
      {"the last line unended", head + f + "b\t" + f + "update/kept/0.old"},
      {"an unknown state", "druvo update journal 1\npendin\n" + f + "b\t" + f + "update/kept/0.old\n"},
      {"the header cut", "druvo update jour"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears the kept-1 folder of the case before, so that each case sets its copies aside
    // under the same number.
    fs::remove_all(folder / "update");
    write_bytes(outside / "victim", "theirs");
    write_bytes(folder / "b", "new b");
    write_bytes(folder / "update/kept/0.old", "old b");
    write_bytes(folder / "update/install.journal", c.journal);
    const std::string told = integrations::updates::recover_interrupted_install(runtime);
    EXPECT_NE(told.find("cannot be read whole"), std::string::npos) << told;
    // The message has to name the folder, as that is where the old files can now be found by hand.
    EXPECT_NE(told.find("update/kept-1"), std::string::npos) << told;
    EXPECT_EQ(read_bytes(outside / "victim"), "theirs");
    EXPECT_EQ(file_text("b"), "new b");
    EXPECT_EQ(read_bytes(folder / "update/kept-1/0.old"), "old b");
    // The journal is moved along unchanged, so it still records which copy belongs to which file,
    // and it no longer lies where the next start looks for it.
    EXPECT_EQ(read_bytes(folder / "update/kept-1/install.journal"), c.journal);
    // The next start finds nothing to do and leaves them there.
    EXPECT_EQ(integrations::updates::recover_interrupted_install(runtime), "");
    EXPECT_TRUE(fs::exists(folder / "update/kept-1/0.old"));
  }
  fs::remove_all(outside);
}

TEST_F(UpdateDownload, TheBridgePageTheUserChoseOutsideTheFolderIsPutBack) {
  const fs::path outside = folder.string() + "-page";
  fs::remove_all(outside);
  write_bytes(outside / "bridge.html", "new page");
  write_bytes(folder / "update/kept/0.old", "old page");
  // This setting is what allows a target outside the program folder: the path in the journal
  // equals the user's own bridge_path. Without it the target would be refused like the outside
  // ones in the test above.
  write_bytes(folder / "settings.ini", "[settings]\nbridge_path=\"" + (outside / "bridge.html").string() + "\"\n");
  const std::string f = folder.string() + "/";
  write_bytes(folder / "update/install.journal", "druvo update journal 1\npending\n" + (outside / "bridge.html").string() +
                                                     "\t" + f + "update/kept/0.old\n");
  const std::string told = integrations::updates::recover_interrupted_install(runtime);
  EXPECT_NE(told.find("previous version was kept"), std::string::npos) << told;
  EXPECT_EQ(read_bytes(outside / "bridge.html"), "old page");
  EXPECT_FALSE(fs::exists(folder / "update/kept"));
  fs::remove_all(outside);
}

TEST_F(UpdateDownload, NoFolderIsMadeThroughALinkBeforeTheTargetIsChecked) {
  const fs::path outside = folder.string() + "-linked";
  fs::remove_all(outside);
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, folder / "linked");
  write_bytes(folder / "update/x.dat", "new x");
  // Calls the install step directly with one placement, source first and target second. Creating
  // the missing folders "deep/er" before resolving the link would already have written to the
  // outside folder, even if the file itself were then refused.
  const core::Result<> installed = integrations::updates::install_placements(
      runtime, core, {{(folder / "update/x.dat").string(), (folder / "linked/deep/er/x").string()}});
  EXPECT_FALSE(installed);
  EXPECT_FALSE(fs::exists(outside / "deep"));
  // The refused download stays where it was, with its bytes unchanged.
  EXPECT_EQ(read_bytes(folder / "update/x.dat"), "new x");
  fs::remove_all(outside);
}

}  // namespace
}  // namespace update_tests
