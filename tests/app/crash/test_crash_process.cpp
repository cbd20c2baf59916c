// The crash handler as the user meets it: the program (a test build with a
// deliberate fault, druvo_crashing) crashes as a process, logs the crash,
// marks settings.ini, runs its crash button, and starts itself again from
// its own executable, until the third quick crash.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// How long a wait for a copy to start, crash or end lasts before the test
// fails: each takes well under a second, many times that on a loaded
// machine, and a fault that keeps a copy from it fails the test in seconds.
constexpr auto kPatience = std::chrono::seconds(10);

std::string crashing_executable() {
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path() / "druvo_crashing";
  return fs::exists(path) ? path.string() : std::string();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
  return n;
}

// A program folder with the crash button's deck, removed afterwards.
class CrashHome {
 public:
  explicit CrashHome(const std::string& fault) {
    std::string pattern = (fs::temp_directory_path() / "druvo-crash-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::copy(fs::path(test_support::fixture_dir()) / "app/crash", path_, fs::copy_options::recursive);
    std::ofstream(path_ / "fault.txt") << fault << "\n";
  }
  ~CrashHome() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string text(const std::string& name) const { return read_text(path_ / name); }
  std::vector<pid_t> starts() const {
    std::vector<pid_t> pids;
    std::istringstream lines(text("starts.txt"));
    for (long pid; lines >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// Copies restarted by a crashed copy become children of this process, so
// that the test can wait for them and end them.
class AdoptRestarts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (crashing_executable().empty()) GTEST_SKIP() << "druvo_crashing is not built";
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  // Pass or fail, every copy the test started ends with it.
  void TearDown() override {
    for (pid_t pid : started_) ::kill(pid, SIGKILL);
    // Reaped, each has ended, and a copy it had started just before is ours.
    for (pid_t pid : started_) ::waitpid(pid, nullptr, 0);
    // Copies started by copies (the one that finishes a signal's crash
    // among them) were adopted: whatever is left of them ends here too,
    // down to the copies they started in turn.
    for (int round = 0; round < 20; ++round) {
      const std::vector<pid_t> left = children();
      if (left.empty()) break;
      for (pid_t pid : left) ::kill(pid, SIGKILL);
      for (pid_t pid : left) ::waitpid(pid, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  static std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = read_text(entry.path() / "stat");
      // "pid (name) state ppid ...": the name may hold spaces, not ')'.
      const std::size_t after_name = stat.rfind(')');
      if (after_name == std::string::npos) continue;
      std::istringstream rest(stat.substr(after_name + 1));
      std::string state;
      long parent = 0;
      rest >> state >> parent;
      if (parent == ::getpid()) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
  }

  // Starts the program in the folder without a display, so that nothing
  // waits for a person.
  // `launcher`: words that start it in its own process, as `prlimit ... --`.
  pid_t start(const CrashHome& home, std::vector<std::string> launcher = {}) {
    launcher.insert(launcher.end(), {crashing_executable(), "--home", home.path()});
    const pid_t pid = test_support::spawn_without_display(std::move(launcher), (home / "output.txt").string());
    if (pid == 0) return 0;
    started_.push_back(pid);
    return pid;
  }

  // Waits up to kPatience for the process (a child, or a copy adopted) to
  // end; its exit code, -1 when it did not end by itself.
  int wait_for(pid_t pid) {
    const int status = wait_status(pid);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The same, the status as waitpid gives it; -1 when it did not end.
  int wait_status(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
  }
  // Waits until the program's output holds `count` lines "running".
  bool wait_for_running(const CrashHome& home, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (count_of(home.text("output.txt"), "running\n") < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return count_of(home.text("output.txt"), "running\n") >= count;
  }

  // Waits until the folder has seen `count` starts; their process ids.
  std::vector<pid_t> wait_for_starts(const CrashHome& home, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (home.starts().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<pid_t> pids = home.starts();
    for (pid_t pid : pids) started_.push_back(pid);
    return pids;
  }

  std::vector<pid_t> started_;
};

TEST_F(AdoptRestarts, ACrashIsLoggedRunsItsCrashButtonAndStartsTheProgramAgain) {
  CrashHome home("1 chat");
  const pid_t first = start(home);
  ASSERT_NE(first, 0);
  ASSERT_EQ(wait_for(first), 1) << home.text("output.txt");

  // The log entry: what the program was doing, with the chat password hidden.
  const std::string log = home.text("error_log.txt");
  EXPECT_THAT(log, HasSubstr("-------------------------------------------\rSince 2020: "));
  EXPECT_THAT(log, HasSubstr("FATAL ERROR\r"));
  EXPECT_THAT(log, HasSubstr("Twitch Chat Error\rMessage: PASS oauth:***\nPRIVMSG #channel :hello there\r"));
  EXPECT_THAT(log, HasSubstr("deliberate fault"));
  EXPECT_THAT(log, Not(HasSubstr("chatpassword123")));
  // The question showed the summary, hidden too; nothing else asked.
  const std::string dialogs = home.text("dialogs.txt");
  EXPECT_THAT(dialogs, HasSubstr("Twitch Chat Error\rMessage: PASS oauth:***PRIVMSG #channel :hello there...\r"));
  EXPECT_THAT(dialogs, HasSubstr("Do you wish to copy the full error to your clipboard?"));
  EXPECT_THAT(dialogs, Not(HasSubstr("chatpassword123")));
  EXPECT_THAT(home.text("output.txt"), Not(HasSubstr("chatpassword123")));
  // The crash button ran its due command, and only that one.
  const std::string button = home.text("crash_button.ini");
  EXPECT_THAT(button, HasSubstr("ran=\"yes\""));
  EXPECT_THAT(button, Not(HasSubstr("too late")));

  // The program started again, from its own executable and folder.
  const std::vector<pid_t> starts = wait_for_starts(home, 2);
  ASSERT_EQ(starts.size(), 2u) << home.text("output.txt");
  EXPECT_EQ(starts[0], first);
  const std::string settings_after_crash = home.text("settings.ini");
  EXPECT_THAT(settings_after_crash, HasSubstr("[last_crash_data]"));
  EXPECT_THAT(settings_after_crash, HasSubstr("crash_number=\"1.000000\""));
  // Let it get going, then end it as the user would: a clean end.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (count_of(home.text("output.txt"), "running\n") < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(starts[1], SIGTERM);
  EXPECT_EQ(wait_for(starts[1]), 0) << home.text("output.txt");
  EXPECT_THAT(home.text("settings.ini"), HasSubstr("crash_number=\"0.000000\""));
  EXPECT_EQ(count_of(home.text("error_log.txt"), "FATAL ERROR"), 1u);
}

TEST_F(AdoptRestarts, AQuestionThatCannotBeShownCountsAsNoAndTheProgramStillStartsAgain) {
  CrashHome home("1 nodialog");
  const pid_t first = start(home);
  ASSERT_NE(first, 0);
  ASSERT_EQ(wait_for(first), 1) << home.text("output.txt");
  EXPECT_THAT(home.text("output.txt"), HasSubstr("the crash question failed"));
  EXPECT_THAT(home.text("dialogs.txt"), HasSubstr("Twitch Chat Error"));
  EXPECT_THAT(home.text("crash_button.ini"), HasSubstr("ran=\"yes\""));
  const std::vector<pid_t> starts = wait_for_starts(home, 2);
  ASSERT_EQ(starts.size(), 2u) << home.text("output.txt");
  EXPECT_THAT(home.text("settings.ini"), HasSubstr("crash_number=\"1.000000\""));
}

TEST_F(AdoptRestarts, AFatalSignalIsLoggedMarkedAndRestartedAndTheNextStartOffersTheReport) {
  CrashHome home("1 segv");
  const pid_t first = start(home);
  ASSERT_NE(first, 0);
  const int status = wait_status(first);
  ASSERT_TRUE(WIFSIGNALED(status)) << home.text("output.txt");
  EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the signal's own end follows the handing over";

  const std::vector<pid_t> starts = wait_for_starts(home, 2);
  ASSERT_EQ(starts.size(), 2u) << home.text("output.txt");
  const std::string log = home.text("error_log.txt");
  EXPECT_EQ(count_of(log, "FATAL ERROR"), 1u);
  EXPECT_THAT(log, HasSubstr("-------------------------------------------\rSince 2020: "));
  EXPECT_THAT(log, HasSubstr("Unknown Error\r"));
  EXPECT_THAT(log, HasSubstr("signal 11, SIGSEGV: Segmentation fault"));
  ASSERT_TRUE(wait_for_running(home, 2)) << home.text("output.txt");
  const std::string settings = home.text("settings.ini");
  EXPECT_THAT(settings, HasSubstr("already_running=\"3.000000\""));
  EXPECT_THAT(settings, HasSubstr("crash_number=\"1.000000\""));
  // The new copy asked what the crash handler asks, once.
  const std::string dialogs = home.text("dialogs.txt");
  EXPECT_EQ(count_of(dialogs, "Do you wish to copy the full error to your clipboard?"), 1u);
  EXPECT_THAT(dialogs, HasSubstr("SIGSEGV"));
  EXPECT_THAT(settings, HasSubstr("crash_signal=\"0.000000\""));
  ::kill(starts[1], SIGTERM);
  EXPECT_EQ(wait_for(starts[1]), 0) << home.text("output.txt");
}

// The program raises its soft descriptor limit for itself; the copy that
// finishes a fatal signal's crash, and so the program it starts again, get
// the one the crashed copy was given.
TEST_F(AdoptRestarts, TheCopyStartedAgainAfterAFatalSignalGetsTheLimitTheCrashedOneWasGiven) {
  CrashHome home("1 segv");
  const pid_t first = start(home, {"/usr/bin/prlimit", "--nofile=1024:4096", "--"});
  ASSERT_NE(first, 0);
  ASSERT_TRUE(WIFSIGNALED(wait_status(first))) << home.text("output.txt");
  const std::vector<pid_t> starts = wait_for_starts(home, 2);
  ASSERT_EQ(starts.size(), 2u) << home.text("output.txt");
  // Written just after its line in starts.txt.
  ASSERT_TRUE(wait_for_running(home, 2)) << home.text("output.txt");
  EXPECT_EQ(home.text("limits.txt"), "1024\n1024\n");
  ::kill(starts[1], SIGTERM);
  EXPECT_EQ(wait_for(starts[1]), 0) << home.text("output.txt");
}

TEST_F(AdoptRestarts, AFatalSignalWithTheRestartOffLeavesTheQuestionForTheNextStart) {
  CrashHome home("1 segv");
  std::ofstream(home / "settings.ini") << "[settings]\r\nautoRestart=\"0.000000\"\r\n";
  const pid_t first = start(home);
  ASSERT_NE(first, 0);
  ASSERT_TRUE(WIFSIGNALED(wait_status(first))) << home.text("output.txt");
  // The copy that finishes the crash ends by itself, starting none.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!children().empty() && std::chrono::steady_clock::now() < deadline) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(home.starts().size(), 1u);
  const std::string settings = home.text("settings.ini");
  EXPECT_THAT(settings, HasSubstr("already_running=\"3.000000\""));
  EXPECT_THAT(settings, HasSubstr("crash_signal=\"11.000000\""));
  EXPECT_THAT(settings, Not(HasSubstr("crash_number")));
  EXPECT_THAT(home.text("error_log.txt"), HasSubstr("SIGSEGV"));
  EXPECT_FALSE(fs::exists(home / "dialogs.txt"));

  // The user starts it again: a cautious start that asks.
  const pid_t second = start(home);
  ASSERT_TRUE(wait_for_running(home, 2)) << home.text("output.txt");
  EXPECT_THAT(home.text("dialogs.txt"), HasSubstr("SIGSEGV"));
  ::kill(second, SIGTERM);
  EXPECT_EQ(wait_for(second), 0) << home.text("output.txt");
}

TEST_F(AdoptRestarts, TheThirdQuickCrashLeavesTheProgramClosedAndMarked) {
  CrashHome home("3 chat");
  const pid_t first = start(home);
  ASSERT_NE(first, 0);
  const std::vector<pid_t> starts = wait_for_starts(home, 3);
  ASSERT_EQ(starts.size(), 3u) << home.text("output.txt");
  for (pid_t pid : starts) EXPECT_EQ(wait_for(pid), 1) << home.text("output.txt");
  // No fourth start comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(home.starts().size(), 3u);

  EXPECT_EQ(count_of(home.text("error_log.txt"), "FATAL ERROR"), 3u);
  const std::string settings = home.text("settings.ini");
  EXPECT_THAT(settings, HasSubstr("already_running=\"3.000000\""));
  EXPECT_THAT(settings, HasSubstr("crash_number=\"0.000000\""));
  EXPECT_EQ(count_of(home.text("dialogs.txt"), "DRUVO has crashed 3 times in quick succession."), 1u);
}

TEST_F(AdoptRestarts, AnErrorInsideTheCrashHandlerEndsTheProgramWithTheLogWritten) {
  CrashHome home("1 nested");
  const pid_t first = start(home);
  ASSERT_NE(first, 0);
  EXPECT_EQ(wait_for(first), 70) << home.text("output.txt");

  const std::string log = home.text("error_log.txt");
  EXPECT_EQ(count_of(log, "FATAL ERROR"), 2u);
  EXPECT_THAT(log, HasSubstr("Twitch Chat Error"));
  EXPECT_THAT(log, HasSubstr("Error while handling the crash\r"));
  EXPECT_THAT(log, HasSubstr("fault in the network work of a crash dialog"));
  EXPECT_THAT(home.text("settings.ini"), HasSubstr("already_running=\"3.000000\""));
  // Ended at once: no crash button, no restart.
  EXPECT_FALSE(fs::exists(home / "crash_button.ini"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(home.starts().size(), 1u);
}

}  // namespace
