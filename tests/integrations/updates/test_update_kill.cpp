// An update killed at any moment, in the download or in the installation,
// leaves a program folder from which the program starts: once start-up has
// put right what the kill left, every file of the product is all old or all
// new, never a mix, and a retry brings the new version.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "integrations/updates/update_kill_child.h"
#include "integrations/updates/update_world.h"

namespace update_tests {
namespace {

class UpdateKill : public UpdateWorld {
 protected:
  UpdateKill() {
    for (int i = 0; i < 5; ++i) {
      const std::string path = "druvo deck/part" + std::to_string(i) + ".bin";
      old_release.files[path] = "old " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 40000, 'o');
      new_release.files[path] = "new " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 40000, 'n');
    }
    old_release.files["druvo deck/data.win"] = "Version 1.20";
    new_release.files["druvo deck/data.win"] = "Version 1.30";
    new_release.files["druvo deck/added.bin"] = "a file only the new version has";
    new_release.druvodeck = "1.30";
    publish("latest", new_release);
    publish("previous", old_release);
    install_locally(old_release);
    write_bytes(folder / "DRUVO Core.exe", "the program itself");
  }

  // A child that runs the update and ends without the test's own exit.
  pid_t spawn() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, 2);
      ::_exit(run_update_child(folder.string(), update_address));
    }
    return pid;
  }
  int run_to_end() {
    int status = 0;
    ::waitpid(spawn(), &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // What start-up finds: after it put right what was left, which version
  // the product's files are ("old", "new"), or what is wrong.
  std::string started_version() {
    integrations::updates::recover_interrupted_install(runtime);
    if (fs::exists(folder / "update/install.journal")) return "journal left";
    if (read_bytes(folder / "DRUVO Core.exe") != "the program itself") return "program changed";
    bool all_old = !fs::exists(folder / "druvo deck/added.bin");
    bool all_new = !all_old;
    for (const auto& [path, bytes] : new_release.files) {
      if (path == "druvo deck/added.bin") continue;
      const std::string installed = read_bytes(folder / path);
      all_old = all_old && installed == old_release.files.at(path);
      all_new = all_new && installed == bytes;
    }
    return all_old ? "old" : all_new ? "new" : "mixed";
  }

  Release old_release;
  Release new_release;
};

TEST_F(UpdateKill, KillsAtRandomMomentsLeaveAProgramThatStartsAndARetryUpdatesIt) {
  // How long a whole update takes: kills are spread over it.
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(run_to_end(), 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
  ASSERT_EQ(started_version(), "new");

  std::mt19937 random(20261218);
  std::uniform_int_distribution<std::int64_t> moment(0, whole.count() * 12 / 10);
  std::map<std::string, int> outcomes;
  int kills = 0;
  // About a quarter of a minute on an idle machine; the bound is for a
  // loaded one, well inside the suite's time-out.
  const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(100);
  while (kills < 120 && std::chrono::steady_clock::now() < budget) {
    if (started_version() != "old") {
      fs::remove(folder / "druvo deck/added.bin");
      install_locally(old_release);
    }
    const pid_t child = spawn();
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ++kills;
    const std::string version = started_version();
    ++outcomes[version];
    ASSERT_TRUE(version == "old" || version == "new") << version << " after kill " << kills;
  }
  // A slow machine (the sanitizer build on busy cores) gets through fewer
  // kills in the budget; fewer still land at many moments of an update.
  EXPECT_GE(kills, 40);
  std::printf("%d kills over updates of %lld ms: %d old, %d new\n", kills, static_cast<long long>(whole.count() / 1000),
              outcomes["old"], outcomes["new"]);
  // Both ends were seen: kills fell before and after the new version stood.
  EXPECT_GT(outcomes["old"], 0);
  EXPECT_GT(outcomes["new"], 0);

  if (started_version() != "old") {
    fs::remove(folder / "druvo deck/added.bin");
    install_locally(old_release);
  }
  ASSERT_EQ(run_to_end(), 0);
  EXPECT_EQ(started_version(), "new");
}

}  // namespace
}  // namespace update_tests
