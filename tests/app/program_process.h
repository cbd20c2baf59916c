// The built program in a process of its own, at its own pace: a program
// folder of its own holding the given decks, its app server on a free
// loopback port, its output (DRUVO_DEV's log among it) in a file beside the
// folder. Killed, and its files removed, when this ends.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/ws_test_client.h"
#include "support/held_port.h"
#include "support/spawned_program.h"

namespace app_test {

class ProgramProcess {
 public:
  // Beside the test executables' folder, where the build puts it; empty
  // when it is not built.
  static std::string executable() {
    namespace fs = std::filesystem;
    const fs::path path = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "druvo";
    return fs::exists(path) ? path.string() : std::string();
  }

  // `environment`: changes to the program's, as spawn_without_display takes
  // them. `launcher`: a program (its full path first) that starts it in
  // its own process, as `prlimit --nofile=1024 --` does; none when empty.
  explicit ProgramProcess(std::string_view decks, std::vector<std::string> environment = {},
                          std::vector<std::string> launcher = {}) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "druvo-process-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    home_ = pattern;
    fs::create_directories(home_ / "json");
    std::ofstream(home_ / "json/decks_data.json") << decks;
    test_support::HeldPort free;
    port_ = free.port();
    free.release();
    std::ofstream(home_ / "settings.ini") << "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\""
                                          << port_ << ".000000\"\r\n";
    launcher.insert(launcher.end(), {executable(), "--home", home_.string()});
    pid_ = test_support::spawn_without_display(std::move(launcher), output_path(), std::move(environment));
  }
  ~ProgramProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!home_.empty()) {
      std::filesystem::remove(output_path(), ignored);
      std::filesystem::remove_all(home_, ignored);
    }
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  const std::filesystem::path& home() const { return home_; }
  std::string output() const {
    std::ifstream in(output_path());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A client's "frame" while the program runs on its own: a short sleep.
  static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

  // A client whose handshake was answered, once the program listens; null
  // when it did not within 30 s.
  std::unique_ptr<WsTestClient> connect() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      auto client = std::make_unique<WsTestClient>(port_, pause);
      if (client->open()) return client;
      pause();
    }
    return nullptr;
  }

  // The same, logged in as the app `name`: null unless the program said the
  // connection is established.
  std::unique_ptr<WsTestClient> log_in(std::string_view name) const {
    auto client = connect();
    if (!client) return nullptr;
    client->send(R"({"rq":"Authentication","Name":")" + std::string(name) + R"("})");
    const auto established = client->receive(2000);
    if (!established || established->find("Connection established!") == std::string::npos) return nullptr;
    return client;
  }

  // Sends the signal and waits for the program's end, `most` at the most:
  // its wait status, or nothing when it still runs.
  std::optional<int> end_with(int signal, std::chrono::seconds most) {
    if (pid_ <= 0 || ::kill(pid_, signal) != 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + most;
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended != pid_) return std::nullopt;
    pid_ = 0;
    return status;
  }

 private:
  std::string output_path() const { return home_.string() + ".out"; }

  std::filesystem::path home_;
  int port_ = 0;
  pid_t pid_ = 0;
};

}  // namespace app_test
