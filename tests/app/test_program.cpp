// The program skeleton: the command line, the program run headless in a
// temporary folder, and the clean exit on SIGINT/SIGTERM (in this process
// and as the built executable).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/obj_main.h"
#include "app/program.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "support/program_harness.h"

// POSIX leaves this declaration to the program; run_druvo copies the child's environment from it.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A temporary folder, removed with the object.
class TempFolder {
 public:
  // mkdtemp writes the final name over the six X's in place, so it needs a writable buffer, and
  // path_ can be taken only after the call. The path has no trailing slash; users append "/"
  // themselves.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "druvo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps a failed removal from throwing out of a destructor, which would
  // end the test process.
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Parses the words as a shell would pass them, with the program's name put in front. The pointers
// lead into words, so they are gathered only after the insert, which may move the strings. For
// {"--home", "."} the parser gets a count of 3.
core::Result<app::CommandLine> parse(std::vector<std::string> words) {
  words.insert(words.begin(), "druvo");
  std::vector<const char*> argv;
  for (const auto& word : words) argv.push_back(word.c_str());
  return app::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Takes a variable out of this process's environment while it lives.
class ScopedUnset {
 public:
  // The value is copied before the variable is unset, because getenv's pointer may not outlive
  // that. Only the name's pointer is kept, so the name must live as long as the object; the
  // callers pass literals.
  explicit ScopedUnset(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
    ::unsetenv(name);
  }
  ~ScopedUnset() {
    // The optional tells a variable that was absent, which stays absent, from one that was set but
    // empty, which is set to empty again.
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
  }
  // A copy would put the variable back a second time, and earlier than the scope's end.
  ScopedUnset(const ScopedUnset&) = delete;
  ScopedUnset& operator=(const ScopedUnset&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Like parse, but for the entry point itself: it takes writable strings and a list closed by a
// null pointer, as main gets them. The count is words.size(), without the null: {"--help"} makes 2
// words and 3 pointers.
int run(std::vector<std::string> words) {
  words.insert(words.begin(), "druvo");
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return app::run_program(static_cast<int>(words.size()), argv.data());
}

// ---- Command line ----

TEST(CommandLineTest, HomeNamesAnExistingFolder) {
  // Two words, one word with "=", and a folder that already ends in a slash all give the same
  // home, ending in exactly one slash. The rest of the program can then append file names
  // directly.
  TempFolder home;
  for (const auto& words : {std::vector<std::string>{"--home", home.path()},
                            std::vector<std::string>{"--home=" + home.path()},
                            std::vector<std::string>{"--home", home.path() + "/"}}) {
    const core::Result<app::CommandLine> line = parse(words);
    ASSERT_TRUE(line) << line.reason();
    EXPECT_EQ(line.value().action, app::CommandLine::Action::Run);
    EXPECT_EQ(line.value().options.home, home.path() + "/");
  }
}

TEST(CommandLineTest, ARelativeHomeBecomesAbsolute) {
  const core::Result<app::CommandLine> line = parse({"--home", "."});
  ASSERT_TRUE(line) << line.reason();
  EXPECT_EQ(line.value().action, app::CommandLine::Action::Run);
  // The dot itself must vanish: "." in /work gives "/work/", not "/work/./".
  EXPECT_EQ(line.value().options.home, fs::current_path().string() + "/");
}

TEST(CommandLineTest, WithoutHomeTheProgramFolderIsTheExecutablesFolder) {
  const core::Result<app::CommandLine> line = parse({});
  ASSERT_TRUE(line) << line.reason();
  EXPECT_EQ(line.value().action, app::CommandLine::Action::Run);
  // parse runs inside the test process, so the executable here is the test's own, and its folder
  // is the one expected.
  EXPECT_EQ(line.value().options.home, fs::read_symlink("/proc/self/exe").parent_path().string() + "/");
}

TEST(CommandLineTest, HelpWinsOverEverythingElse) {
  EXPECT_EQ(parse({"--help"}).value().action, app::CommandLine::Action::Help);
  EXPECT_EQ(parse({"-h"}).value().action, app::CommandLine::Action::Help);
  // The bad folder comes first, so its error must not end the parse before --help is seen.
  EXPECT_EQ(parse({"--home", "/no/such/folder", "--help"}).value().action, app::CommandLine::Action::Help);
}

TEST(CommandLineTest, BadCommandLinesSayWhatIsWrong) {
  TempFolder home;
  const std::string file = home.path() + "/settings.ini";
  // The temporary stream closes at the end of this statement, so a regular file stands there when
  // the "is not a folder" case is parsed.
  std::ofstream(file) << "[settings]\n";
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"-x"}, "unknown option '-x'"},
      {{"decks"}, "unexpected argument 'decks'"},
      {{"--home"}, "--home needs a folder"},
      {{"--home="}, "--home needs a folder"},
      {{"--home", home.path() + "/missing"}, "does not exist"},
      {{"--home", file}, "is not a folder"},
      {{"--home", home.path(), "--home", home.path()}, "more than once"},
  };
  for (const auto& c : cases) {
    // The cases are matched by a part of the reason, since some reasons carry a path that changes
    // with each run. The last case names the same folder twice and is refused all the same.
    const core::Result<app::CommandLine> line = parse(c.words);
    EXPECT_FALSE(line) << c.error;
    EXPECT_THAT(line.reason(), HasSubstr(c.error));
  }
}

TEST(RunProgramTest, HelpPrintsUsageAndExitsWithZero) {
  ::testing::internal::CaptureStdout();
  // run works in this process, so the exit code is a plain return value and the output has to be
  // captured around the call.
  EXPECT_EQ(run({"--help"}), app::kExitOk);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, StartsWith("Usage: druvo [--home DIR]"));
  EXPECT_THAT(out, HasSubstr("--home DIR"));
}

TEST(RunProgramTest, ABadCommandLineIsReportedWithExitCodeTwo) {
  // Its stderr is captured, so no terminal reads it: with a display named
  // the reason would wait in a window for a person.
  const ScopedUnset no_display("DISPLAY"), no_wayland("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--frobnicate"}), app::kExitUsage);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("druvo: unknown option '--frobnicate'\nTry 'druvo --help'"));

  ::testing::internal::CaptureStderr();
  // A well-formed option with an unusable folder counts as a usage error too, with the same exit
  // code as an unknown option.
  EXPECT_EQ(run({"--home", "/no/such/druvo/folder"}), app::kExitUsage);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("the program folder '/no/such/druvo/folder' does not exist"));
}

// ---- The program, headless ----

TEST(ProgramTest, StartsWithObjMainInItsFolderAndRunsFrames) {
  test_support::ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(harness.main().program_folder(), harness.home());
  EXPECT_EQ(harness.main().object_name(), "obj_main");
  EXPECT_EQ(harness.runtime().instances().count<app::ObjMain>(), 1u);
  // The core state must point at the very runtime the harness steps, not at a second one.
  EXPECT_EQ(harness.program().core_state().runtime, &harness.runtime());

  // step_frames returns the frames that really ran, so 10 also says that nothing ended the program
  // on the way.
  EXPECT_EQ(harness.step_frames(10), 10);
  EXPECT_TRUE(harness.running());
  // The figure fits nine intervals between ten frames: 9 * 1000 / 60 = 150.
  EXPECT_EQ(harness.runtime().instances().current_time(), 150);  // 10 frames at 60 per second
}

TEST(ProgramTest, FramesTakeInTheInputAndDrawToTheWindow) {
  test_support::ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::Display& display = harness.runtime().display();
  EXPECT_TRUE(display.window_open());
  rt::Input& input = harness.runtime().input();
  input.inject_key_down(rt::vk::kF1);
  // An injected key waits until a frame begins, so tests must step at least one frame before they
  // look for its effect.
  EXPECT_FALSE(input.key_pressed(rt::vk::kF1));  // taken in by the next frame
  harness.step_frames(1);
  EXPECT_TRUE(input.key_pressed(rt::vk::kF1));
  EXPECT_EQ(display.read_screen().width, display.gui_width());
}

TEST(ProgramTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  test_support::ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.step_frames(1);
  harness.runtime().input().inject_close_request();
  // The close is the tray's Close, a System event of the next frame; then
  // the Shutdown buttons get 5 frames.
  EXPECT_EQ(harness.step_frames(10), 6);
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(harness.exit_code(), 0);
}

TEST(ProgramTest, ShutdownEndsTheProgramWithExitCodeZero) {
  test_support::ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.step_frames(2);
  harness.main().request_shutdown();
  EXPECT_TRUE(harness.running());  // the Shutdown buttons get 5 frames
  // One frame fewer than by closing the window, because the request is made directly and needs no
  // frame to be taken in.
  EXPECT_EQ(harness.step_frames(10), 5);
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(harness.exit_code(), 0);
}

TEST(ProgramTest, TheHarnessFillsTheProgramFolderFromAFixture) {
  // The harness isn't started here: its constructor alone copies the fixture, which lets other
  // tests change files before the program reads them.
  test_support::ProgramHarness harness("app/program_folder");
  // The CRLF line ends must come through unchanged, byte for byte.
  EXPECT_EQ(harness.read_file("settings.ini"), "[settings]\r\nfps_speed=\"30.000000\"\r\n");
  EXPECT_EQ(harness.read_file("json/global_variable.json"), "{ }");
  harness.write_file("image/note.txt", "added");
  EXPECT_TRUE(harness.file_exists("image/note.txt"));
  // A missing file reads as an empty string, so a test that must tell missing from empty has to
  // ask file_exists.
  EXPECT_EQ(harness.read_file("missing.txt"), "");
  EXPECT_THROW(test_support::ProgramHarness("no/such/fixture"), std::runtime_error);
}

// The parameter is the signal's number; each test of this suite runs once for SIGTERM and once for
// SIGINT.
class SignalTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalTest, ASignalEndsTheProgramThroughTheShutdownPath) {
  struct sigaction before = {};
  // With a null new action sigaction only reports the present one, so looking changes nothing.
  sigaction(GetParam(), nullptr, &before);
  {
    // Must stand before the signal is raised, since the default action of either signal would kill
    // the whole test process. Declared before the harness, it is also destroyed after it, so the
    // handlers outlast the program they serve.
    app::ShutdownSignals signals;
    test_support::ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    // raise returns only after the handler has run, so the next line sees the state the handler
    // left.
    std::raise(GetParam());
    EXPECT_TRUE(harness.running());  // the handler only takes note
    // The same five frames as after request_shutdown, with none added for the signal.
    EXPECT_EQ(harness.step_frames(10), 5);
    EXPECT_FALSE(harness.running());
    EXPECT_EQ(harness.exit_code(), 0);
  }
  // Looked at only after the block has closed, because the destructor of ShutdownSignals is what
  // puts the old handler back.
  struct sigaction after = {};
  sigaction(GetParam(), nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // the previous handler is back
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::Values(SIGTERM, SIGINT));

// ---- The built executable ----

// Beside the test executables' folder, where the build puts it.
std::string druvo_executable() {
  // Two steps up from the test executable: for build/tests/some_test this gives build/druvo. An
  // empty result means that it isn't built, and the callers then skip their test.
  const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
  return fs::exists(path) ? path.string() : std::string();
}

// How a child process ended and what it printed. The defaults stand for a child that could not be
// started; code is also -1 when a signal killed it, so exited must be read along with it.
struct Finished {
  bool exited = false;
  int code = -1;
  std::string stdout_text;
  std::string stderr_text;
};

// A file that can't be opened gives an empty string instead of an error.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts druvo with SIGTERM pending (blocked until its handlers stand) when
// asked, and waits up to 60 s for it to end.
Finished run_druvo(const std::vector<std::string>& arguments, bool send_sigterm) {
  // Holds the two output files until the function returns; both are read into the result before
  // that.
  TempFolder output;
  const std::string stdout_path = output.path() + "/stdout.txt";
  const std::string stderr_path = output.path() + "/stderr.txt";
  std::vector<std::string> words = {druvo_executable()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change from here on.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The output goes to files and not to pipes: this process only waits and doesn't read, so a
  // child that filled a pipe would block until the deadline.
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // No display: a dialog the program shows must not wait for a person.
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view text = *variable;
    // The "=" belongs to the comparison, so a variable whose name merely begins with DISPLAY is
    // passed on. Only pointers are copied; the strings stay where environ keeps them.
    if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=")) environment.push_back(*variable);
  }
  environment.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  // A signal sent to a child that has no handler yet would kill it by the default action. Blocked
  // from its first instruction, the signal stays pending until the program unblocks it. The mask
  // takes effect only with the flag set on the next line.
  posix_spawnattr_setsigmask(&attributes, &blocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  Finished finished;
  // Must come before any kill: pid may still be 0 after a failed spawn, and kill with 0 signals
  // the whole process group, this test included.
  if (spawned != 0) return finished;
  if (send_sigterm) kill(pid, SIGTERM);

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With WNOHANG waitpid gives 0 while the child still runs, so the loop goes on polling every 10
  // ms until the child is reaped or the time is up.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // SIGKILL can't be held off, so this wait may block; it reaps the child and fills status.
      // The result then reads exited = false and code = -1.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  finished.exited = WIFEXITED(status);
  finished.code = finished.exited ? WEXITSTATUS(status) : -1;
  finished.stdout_text = file_text(stdout_path);
  finished.stderr_text = file_text(stderr_path);
  return finished;
}

TEST(ExecutableTest, RunsHeadlessAndExitsWithZeroOnSigterm) {
  if (druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  TempFolder home;
  // The signal goes out straight after the spawn, so this covers a stop request that arrives while
  // the program is still starting.
  const Finished finished = run_druvo({"--home", home.path()}, true);
  EXPECT_TRUE(finished.exited) << finished.stderr_text;
  EXPECT_EQ(finished.code, 0) << finished.stderr_text;
  // One line says that it runs and how to stop it, one that it ended.
  const std::string folder = fs::path(home.path()).lexically_normal().string() + "/";
  // Compared whole, so an extra line on stdout fails the test as much as a missing one.
  EXPECT_EQ(finished.stdout_text, "DRUVO Core 2022.4.0.alpha is running in " + folder +
                                      " (press Ctrl+C to stop it)\nDRUVO Core has ended\n");
  // It started up in the folder and ended cleanly.
  std::ifstream settings(home.path() + "/settings.ini");
  std::ostringstream text;
  text << settings.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("already_running=\"0.000000\""));
  EXPECT_TRUE(fs::exists(home.path() + "/json/global_variable.json"));
}

TEST(ExecutableTest, AStartWithoutAUsableDeckFileEndsWithExitCodeOne) {
  if (druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  TempFolder home;
  // Puts a folder where the deck file belongs, which can't be read as a file whatever rights the
  // test runs with.
  fs::create_directories(home.path() + "/json/decks_data.json");
  const Finished finished = run_druvo({"--home", home.path()}, false);
  EXPECT_TRUE(finished.exited) << finished.stderr_text;
  EXPECT_EQ(finished.code, 1) << finished.stderr_text;
  EXPECT_THAT(finished.stderr_text, HasSubstr("json/decks_data.json is a folder, not a file"));
  // The line that says it is running must be absent: the start failed before that point.
  EXPECT_EQ(finished.stdout_text, "DRUVO Core has ended with exit status 1\n");
}

TEST(ExecutableTest, ABadHomeIsAClearErrorWithExitCodeTwo) {
  if (druvo_executable().empty()) GTEST_SKIP() << "the druvo executable is not built";
  TempFolder home;
  const Finished finished = run_druvo({"--home", home.path() + "/nothing-here"}, false);
  EXPECT_TRUE(finished.exited);
  EXPECT_EQ(finished.code, 2);
  EXPECT_THAT(finished.stderr_text, HasSubstr("/nothing-here' does not exist"));
}

}  // namespace
