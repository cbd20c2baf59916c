// An install killed at any step leaves a Bridge page whose every listed
// extension has its kept copy, so "Reinstall all" and a Bridge update put
// every listed extension back. The install runs in a forked child that this
// process traces; one child per step is killed just before its n-th system
// call, for every n until an install runs to its end: each state the files
// pass through is seen.
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "extensions/bridge_page.h"
#include "extensions/extension_operations.h"
#include "extensions/extension_texts.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/runtime.h"
#include "support/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUntraceable = 77;

class QuietAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_whole(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The child's part: the main menu's install of the file, answered yes, in
// the program folder. SIGUSR1 tells the tracer that the install begins.
[[noreturn]] void install_in_child(const std::string& folder, const std::string& file) {
  rt::Runtime runtime;
  auto dialogs = std::make_unique<rt::ScriptedDialogBackend>();
  dialogs->push_answer({true, file});
  dialogs->push_answer({true, "1"});
  runtime.dialogs().set_backend(std::move(dialogs));
  runtime.files().set_program_directory(folder + "/");
  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  QuietAlerts alerts;
  extensions::ExtensionServices services(runtime, core, alerts);
  services.bridge_path = folder + "/bridge/bridge.html";
  ::raise(SIGUSR1);
  extensions::menu_install_extension(services);
  ::_exit(0);
}

class ExtensionInstallKill : public ::testing::Test {
 protected:
  ExtensionInstallKill() {
    folder = fs::temp_directory_path() / ("druvo-extkill-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    extension = std::string(test_support::fixture_dir()) + "/extensions/helpers.dvx";
    // A page with one extension installed already, and its copy.
    extensions::ExtensionFile old;
    old.name = "Old";
    old.command = "Bridge.command({name: 'old'}, go);";
    const auto points = extensions::insertion_points(extension_test::kPage);
    initial_page =
        extensions::insert_blocks(extension_test::kPage, std::get<std::array<std::size_t, 4>>(points), old);
  }
  ~ExtensionInstallKill() override { fs::remove_all(folder); }

  void reset() {
    fs::remove_all(folder / "bridge");
    write_whole(folder / "bridge/bridge.html", initial_page);
    write_whole(folder / "bridge/extensions/installed/Old.dvx", "the copy of Old");
  }

  enum class Stop { Killed, Finished, Untraceable };

  // Runs the install in a traced child and kills it just before the n-th
  // system call (from 0) that the install makes.
  Stop install_killed_before(int n) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kUntraceable);
      ::raise(SIGSTOP);
      install_in_child(folder.string(), extension);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSTOPPED(status)) return Stop::Untraceable;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    bool installing = false, inside_call = false;
    int calls = 0, deliver = 0;
    for (;;) {
      ::ptrace(PTRACE_SYSCALL, child, nullptr, deliver);
      deliver = 0;
      ::waitpid(child, &status, 0);
      if (WIFEXITED(status) || WIFSIGNALED(status)) return Stop::Finished;
      const int signal = WSTOPSIG(status);
      if (signal == (SIGTRAP | 0x80)) {
        // Entry and exit stops alternate for the one traced thread.
        inside_call = !inside_call;
        if (installing && inside_call && calls++ == n) {
          ::kill(child, SIGKILL);
          ::waitpid(child, &status, 0);
          return Stop::Killed;
        }
      } else if (signal == SIGUSR1 && !installing) {
        installing = true;  // the marker, not delivered
      } else {
        deliver = signal;
      }
    }
  }

  // What is wrong with the folder as the kill left it; empty when nothing.
  std::string left_wrong() {
    const std::string page = read_whole(folder / "bridge/bridge.html");
    const extensions::InstalledNames listed = extensions::read_installed_names(page);
    if (listed.outcome != extensions::InstalledNames::Outcome::Listed) return "the page lists nothing";
    for (const std::string& name : listed.names)
      if (!fs::exists(folder / "bridge/extensions/installed" / (name + ".dvx")))
        return "the page lists " + name + " without its kept copy";
    return {};
  }

  fs::path folder;
  std::string extension;
  std::string initial_page;
};

TEST_F(ExtensionInstallKill, EveryListedExtensionHasItsCopyWhereverTheInstallIsKilled) {
  std::string installed_page;
  int steps = 0;
  for (;; ++steps) {
    ASSERT_LT(steps, 100000) << "the install never ran to its end";
    reset();
    const Stop stop = install_killed_before(steps);
    if (stop == Stop::Untraceable) GTEST_SKIP() << "this system does not let a test trace its child";
    const std::string wrong = left_wrong();
    ASSERT_EQ(wrong, "") << "killed before system call " << steps;
    const std::string page = read_whole(folder / "bridge/bridge.html");
    if (page != initial_page) {
      if (installed_page.empty()) installed_page = page;
      ASSERT_EQ(page, installed_page) << "a page half written, killed before system call " << steps;
    }
    if (stop == Stop::Finished) break;
  }
  // The whole install ran: the new extension stands in the page.
  EXPECT_THAT(installed_page, ::testing::HasSubstr("\n<!--helpers external-->\n"));
  EXPECT_TRUE(fs::exists(folder / "bridge/extensions/installed/helpers.dvx"));
  EXPECT_GT(steps, 10);
  std::printf("an install of %d system calls, killed before each\n", steps);
}

}  // namespace
