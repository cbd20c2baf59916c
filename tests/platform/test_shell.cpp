/*
 * Runs real programs and shell lines and checks what comes back from them. run_program and
 * run_shell wait and return output, errors and exit code; start_program and start_shell detach, so
 * what those programs did shows in the files they write into a TempDir, which the tests poll for.
 * has_no_children looks at the whole test process, so it holds only while no other child is
 * around. The tests of the descriptor limit, SIGCHLD and the environment change state that the
 * whole process shares and put it back afterwards.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "platform/shell.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A fresh folder for one test, removed with everything in it when the object goes. Pass it by
// reference: a copy would delete the folder at its own end, while the first object still uses it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "druvo-shell-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and returns that same
    // buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A detached program finishes on its own time; wait for its file, bounded.
bool wait_for_file(const std::string& path) {
  // 500 rounds of 10 ms give the program about five seconds.
  for (int i = 0; i < 500; ++i) {
    // The shell creates a redirected file empty before the command writes to it, so existence
    // alone is too early. A nonempty file may still be unfinished; callers that expect several
    // writes go on polling the content.
    if (fs::exists(path) && fs::file_size(path) > 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// An executable file that exec cannot start.
std::string not_a_program(const TempDir& dir) {
  std::string fake = dir / "fake";
  // The temporary stream closes at the end of this statement, so the text is on disk and the file
  // is no longer open for writing when it gets executed.
  std::ofstream(fake) << "not a program\n";
  // With execute permission but neither a binary header nor a #! line, the file gets as far as
  // exec and fails there.
  fs::permissions(fake, fs::perms::owner_all);
  return fake;
}

bool has_no_children() {
  int status;
  // With WNOHANG, waitpid gives 0 for a child still running and a pid for a finished one not yet
  // reaped; only ECHILD means there is none, so both a leftover process and a zombie make this
  // false.
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace

TEST(SplitCommandLine, SplitsWordsAsAShellWouldWithoutExpanding) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // Blanks alone separate words, so "a;b" stays whole. Quoted and bare parts that touch join:
  // 'it''s' gives its. A backslash in double quotes escapes the quote in \"hi\" but stays before
  // the p of C:\path, and '' still counts as a word, so x comes third.
  const Case cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"'a;touch /tmp/x' b", {"a;touch /tmp/x", "b"}},
      {"a;b | c > d", {"a;b", "|", "c", ">", "d"}},
      {"\"two words\" $HOME `id` *", {"two words", "$HOME", "`id`", "*"}},
      {R"("say \"hi\"" 'it''s')", {"say \"hi\"", "its"}},
      {R"(a\ b c\\d)", {"a b", "c\\d"}},
      {R"("C:\path\file")", {"C:\\path\\file"}},
      {"'' \"\" x", {"", "", "x"}},
      {"pre'mid dle'post", {"premid dlepost"}},
  };
  for (const auto& c : cases) {
    auto words = platform::split_command_line(c.text);
    // The words are dereferenced next, so a failed split has to end the test here.
    ASSERT_TRUE(words) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
}

TEST(SplitCommandLine, RejectsAnUnclosedQuote) {
  // The whole line is refused; the complete word "a" before the open quote is not handed out
  // either.
  EXPECT_FALSE(platform::split_command_line("a 'b c"));
  EXPECT_FALSE(platform::split_command_line("a \"b c"));
}

TEST(QuoteWord, RoundTripsThroughTheSplitter) {
  for (std::string word : {"plain", "", "two words", "it's", "a;rm -rf x", "$HOME", "back\\slash", "\"q\""}) {
    auto words = platform::split_command_line(platform::quote_word(word));
    ASSERT_TRUE(words) << word;
    // Comparing whole lists checks the count too: unquoted, "a;rm -rf x" would come back as three
    // words, and the empty word as none.
    EXPECT_EQ(*words, std::vector<std::string>{word});
  }
}

TEST(RunProgram, CapturesOutputAndExitCode) {
  // The two streams have to stay apart, and a nonzero exit code still counts as a started program.
  auto result = platform::run_program({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.output, "out\n");
  EXPECT_EQ(result.errors, "err\n");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(has_no_children());
}

TEST(RunProgram, PassesEachArgumentUntouched) {
  TempDir dir;
  std::string marker = dir / "marker";
  // printf repeats its format for each argument, which gives one line per argument. Had a shell
  // read them, the marker would exist and $(id) and * would be replaced.
  auto result = platform::run_program({"printf", "%s\\n", "a;touch " + marker, "$(id)", "*"});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.output, "a;touch " + marker + "\n$(id)\n*\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(RunProgram, RunsInTheWorkingFolder) {
  TempDir dir;
  platform::RunOptions options;
  options.working_dir = dir.path().string();
  auto result = platform::run_program({"pwd"}, options);
  ASSERT_TRUE(result.started) << result.error;
  // The temporary folder may lie behind a symbolic link, while pwd prints the resolved path, hence
  // canonical.
  EXPECT_EQ(result.output, fs::canonical(dir.path()).string() + "\n");
}

TEST(RunProgram, KillsTheProgramAtItsTimeOut) {
  platform::RunOptions options;
  options.timeout = 100ms;
  // The background sleep inherits the shell's output, so ending the shell alone could leave the
  // run waiting for that output to close.
  auto result = platform::run_shell("sleep 30 & sleep 30", options);
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.timed_out);
  // The shell's convention for death by a signal: 128 + 9 = 137 for SIGKILL.
  EXPECT_EQ(result.exit_code, 128 + SIGKILL);
  EXPECT_TRUE(has_no_children());
}

TEST(RunProgram, KillsTheProgramOnAStopRequest) {
  std::stop_source stop;
  platform::RunOptions options;
  options.stop = stop.get_token();
  // The request comes from a second thread because run_program blocks this one. The outcome is
  // reported through timed_out, just as for a time out.
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  auto result = platform::run_program({"sleep", "30"}, options);
  stopper.join();
  EXPECT_TRUE(result.timed_out);
}

TEST(RunProgram, EndsWhenChildrenAreReapedElsewhere) {
  // With SIGCHLD ignored the kernel reaps children itself and waitpid finds none, so the exit code
  // is lost and not checked here; the run must still end. The old handler is put back before the
  // checks, as the setting holds for the whole process.
  auto previous = ::signal(SIGCHLD, SIG_IGN);
  auto result = platform::run_program({"true"});
  auto started = platform::start_program({"true"});
  ::signal(SIGCHLD, previous);
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(started.started) << started.error;
}

TEST(RunProgram, ReportsWhatKeepsItFromStarting) {
  auto missing = platform::run_program({"no-such-program-druvo"});
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error.find("no-such-program-druvo"), std::string::npos);

  platform::RunOptions options;
  options.working_dir = "/no/such/folder";
  auto bad_folder = platform::run_program({"true"}, options);
  EXPECT_FALSE(bad_folder.started);
  EXPECT_NE(bad_folder.error.find("/no/such/folder"), std::string::npos);

  // An empty argument list names no program and is a failed start like the others.
  EXPECT_FALSE(platform::run_program({}).started);

  // A file that exists but is not a program fails in the child; the error
  // comes back, and the child is gone.
  TempDir dir;
  const std::string fake = not_a_program(dir);
  auto failed = platform::run_program({fake});
  EXPECT_FALSE(failed.started);
  EXPECT_NE(failed.error.find("cannot start " + fake), std::string::npos) << failed.error;
  EXPECT_TRUE(has_no_children());
}

TEST(StartProgram, StartsDetachedWithoutAShellAndLeavesNoZombie) {
  TempDir dir;
  std::string marker = dir / "marker";
  // The program writes to the relative name "out", so finding it at this path also shows that the
  // working folder was applied.
  std::string out = dir / "out";
  // The argument holds shell syntax; it must reach the program as one word.
  auto started = platform::start_program({"/bin/sh", "-c", "printf '%s|' \"$@\" > out", "sh", "a;touch " + marker, "b c"},
                                         dir.path().string());
  ASSERT_TRUE(started.started) << started.error;
  // This holds even if the program is still running, since a detached program is not a child of
  // this process.
  EXPECT_TRUE(has_no_children());
  ASSERT_TRUE(wait_for_file(out));
  // The argument "sh" became $0, so "$@" holds the other two, and printf ends each with a bar.
  EXPECT_EQ(read_file(out), "a;touch " + marker + "|b c|");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(StartProgram, ReportsAFailedStart) {
  EXPECT_FALSE(platform::start_program({"no-such-program-druvo"}).started);
  auto started = platform::start_program({"true"}, "/no/such/folder");
  EXPECT_FALSE(started.started);
  EXPECT_NE(started.error.find("/no/such/folder"), std::string::npos);
  // A file that exists but is not a program fails in the child; the error comes back.
  TempDir dir;
  auto failed = platform::start_program({not_a_program(dir)});
  EXPECT_FALSE(failed.started);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_TRUE(has_no_children());
}

TEST(StartShell, RunsACommandLineThroughTheShell) {
  TempDir dir;
  auto started = platform::start_shell("echo one > a.txt; echo two | tr a-z A-Z >> a.txt", dir.path().string());
  ASSERT_TRUE(started.started) << started.error;
  ASSERT_TRUE(wait_for_file(dir / "a.txt"));
  // wait_for_file returns as soon as "one" is there, while the pipe through tr may not have
  // appended TWO yet, so the whole text is polled for up to about five seconds.
  for (int i = 0; i < 500 && read_file(dir / "a.txt") != "one\nTWO\n"; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read_file(dir / "a.txt"), "one\nTWO\n");
}

// The program raises its soft descriptor limit for itself; what it starts,
// whichever way, gets the one the program was given.
TEST(StartedPrograms, GetTheDescriptorLimitTheProgramWasGiven) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // The soft limit cannot rise above the hard one, so with a hard limit of 512 or less there is
  // nothing to raise.
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max <= 512) GTEST_SKIP() << "a hard limit of " << before.rlim_max;
  rlimit given = before;
  // A known soft limit is set before the raise, so 512 is what started programs must see, whatever
  // the test itself was started with.
  given.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
  const std::uint64_t raised = platform::raise_descriptor_limit();
  EXPECT_GT(raised, 512u);

  const auto waited = platform::run_program({"/bin/sh", "-c", "ulimit -Sn; ulimit -Hn"});
  TempDir dir;
  const auto detached = platform::start_shell("ulimit -Sn > limit.txt", dir.path().string());
  ASSERT_TRUE(detached.started) << detached.error;
  // Kept in a variable and checked later, so that a missing file does not end the test before the
  // limit is put back.
  const bool written = wait_for_file(dir / "limit.txt");
  // Read while the raised limit is still in force, to show that starting programs did not lower it
  // for this process.
  rlimit now{};
  ::getrlimit(RLIMIT_NOFILE, &now);
  ::setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(now.rlim_cur, raised);
  ASSERT_TRUE(waited.started) << waited.error;
  // ulimit prints the word "unlimited" for an infinite limit and the plain number otherwise.
  const std::string hard = before.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(before.rlim_max);
  EXPECT_EQ(waited.output, "512\n" + hard + "\n");
  ASSERT_TRUE(written);
  EXPECT_EQ(read_file(dir / "limit.txt"), "512\n");
}

// Values put into a user's command line stay one word each, whatever quotes
// of the user's they stand in, and are never run.
TEST(ShellScript, ValuesReachTheCommandAsDataWhereverTheyStand) {
  using Pieces = std::vector<platform::ShellPiece>;
  // The flag marks a piece as data; a piece made by written is command text that the shell does
  // interpret.
  const auto value = [](std::string text) { return platform::ShellPiece{std::move(text), true}; };
  const auto written = [](std::string text) { return platform::ShellPiece{std::move(text), false}; };
  struct Case {
    Pieces pieces;
    std::string output;
  };
  // Builds one printf with eleven separate values, whose output has to be 1|2| and so on up to
  // 11|.
  Pieces many = {written("printf '%s|'")};
  std::string many_output;
  for (int i = 1; i <= 11; ++i) {
    many.push_back(written(" "));
    many.push_back(value(std::to_string(i)));
    many_output += std::to_string(i) + "|";
  }
  // The user's text may leave a quote open around the value, as in \"< before and >\" after it.
  // The value then has to arrive inside that word with its own quotes intact, and a bare * or ~
  // must not expand.
  const Case cases[] = {
      {{written("printf '%s|' "), value("a  b; touch pwned"), written(" > out.txt")}, "a  b; touch pwned|"},
      {{written("printf '%s|' \"<"), value("$(touch pwned) `touch pwned` \" \\"), written(">\" > out.txt")},
       "<$(touch pwned) `touch pwned` \" \\>|"},
      {{written("printf '%s|' '<"), value("'; touch pwned; '"), written(">' > out.txt")}, "<'; touch pwned; '>|"},
      {{written("printf '%s|' x_"), value("*"), written(" "), value("~"), written(" > out.txt")}, "x_*|~|"},
      {{written("printf '%s|' \\"), value("a"), written(" > out.txt")}, "\\a|"},
      {{written("printf '%s|' 'it'\\''s' "), value("$HOME"), written(" > out.txt")}, "it's|$HOME|"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const platform::ShellScript script = platform::shell_script(c.pieces);
    SCOPED_TRACE(script.script);
    ASSERT_TRUE(platform::start_shell(script, dir.path().string()).started);
    ASSERT_TRUE(wait_for_file(dir / "out.txt"));
    std::this_thread::sleep_for(20ms);  // the rest of the line, and anything an injection would start
    EXPECT_EQ(read_file(dir / "out.txt"), c.output);
    // The injected touch would make its file in the working folder, which is new for each case, so
    // a hit belongs to this row.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
  }
  many.push_back(written(" > out.txt"));
  TempDir dir;
  ASSERT_TRUE(platform::start_shell(platform::shell_script(many), dir.path().string()).started);
  ASSERT_TRUE(wait_for_file(dir / "out.txt"));
  for (int i = 0; i < 500 && read_file(dir / "out.txt") != many_output; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read_file(dir / "out.txt"), many_output);
}

TEST(FindProgram, LooksOnPathAndTakesPathsAsTheyAre) {
  auto sh = platform::find_program("sh");
  ASSERT_TRUE(sh);
  // Where sh lies depends on PATH, so only the end of the result is checked; a name with a slash
  // comes back unchanged.
  EXPECT_EQ(sh->back(), 'h');
  EXPECT_EQ(platform::find_program("/bin/sh"), "/bin/sh");
  EXPECT_FALSE(platform::find_program("/etc/passwd"));  // not executable
  EXPECT_FALSE(platform::find_program(""));
}

TEST(Environment, SetsAndGetsVariables) {
  EXPECT_TRUE(platform::env_set("DRUVO_TEST_VARIABLE", "a value"));
  EXPECT_EQ(platform::env_get("DRUVO_TEST_VARIABLE"), "a value");
  // Started programs see it.
  EXPECT_EQ(platform::run_shell("printf %s \"$DRUVO_TEST_VARIABLE\"").output, "a value");
  ::unsetenv("DRUVO_TEST_VARIABLE");
  // An unset variable reads as an empty string, the same as one set to nothing.
  EXPECT_EQ(platform::env_get("DRUVO_TEST_VARIABLE"), "");
  // A name that is empty or holds an equals sign cannot stand in an environment, and setting it
  // reports false.
  EXPECT_FALSE(platform::env_set("", "x"));
  EXPECT_FALSE(platform::env_set("A=B", "x"));
}

TEST(Environment, KnowsTheExecutableAndItsFolder) {
  std::string path = platform::executable_path();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::exists(path));
  std::string dir = platform::executable_dir();
  EXPECT_EQ(dir.back(), '/');
  // rfind from position 0 can only match at the start, so 0 means that the path begins with the
  // folder, slash included.
  EXPECT_EQ(path.rfind(dir, 0), 0u);
}

TEST(ProgramArguments, CountsParametersAfterTheProgram) {
  const char* argv[] = {"./druvo", "--home", "/tmp/my folder", nullptr};
  platform::ProgramArguments arguments;
  // The count of 3 includes the program, so two parameters remain. Parameter 0 is the real path of
  // the executable and not the "./druvo" given here, and an index past the end gives an empty
  // string.
  arguments.capture(3, argv);
  EXPECT_EQ(arguments.parameter_count(), 2u);
  EXPECT_EQ(arguments.parameter(0), platform::executable_path());
  EXPECT_EQ(arguments.parameter(1), "--home");
  EXPECT_EQ(arguments.parameter(2), "/tmp/my folder");
  EXPECT_EQ(arguments.parameter(3), "");
  // Splitting the line again must give three words, which works only if the folder with a space
  // was quoted.
  auto words = platform::split_command_line(arguments.command_line());
  ASSERT_TRUE(words);
  EXPECT_EQ(*words, (std::vector<std::string>{platform::executable_path(), "--home", "/tmp/my folder"}));

  platform::ProgramArguments none;
  EXPECT_EQ(none.parameter_count(), 0u);
  EXPECT_EQ(none.parameter(0), platform::executable_path());
}
