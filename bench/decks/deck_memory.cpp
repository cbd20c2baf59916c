// The program's resident memory with the large generated store: after the
// first load and after a reload, as a streamer's machine sees it beside OBS
// and a game. The store is generated in a child process, so its making
// leaves nothing in this one's heap.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "deck_world.h"
#include "model/decks/button_index.h"

namespace {

// VmRSS of this process in MB, from /proc.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

}  // namespace

int main() {
  std::string path = (std::filesystem::temp_directory_path() / "druvo-deck-memory-XXXXXX").string();
  const std::string store_file = std::string(::mkdtemp(path.data())) + "/store.json";
  const pid_t child = ::fork();
  if (child == 0) {
    std::ofstream(store_file, std::ios::binary) << bench_decks::generated_store();
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string store;
  {
    std::ifstream in(store_file, std::ios::binary);
    store.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove_all(std::filesystem::path(store_file).parent_path());
  if (store.empty()) {
    std::fprintf(stderr, "deck_memory: the store was not generated\n");
    return 1;
  }

  bench_decks::LoadWorld load(store);
  store = std::string();
  std::printf("deck_memory: before loading   VmRSS %7.1f MB\n", resident_mb());
  if (!load.load()) return 1;
  load.world.rebuild_index();
  std::printf("deck_memory: after the load   VmRSS %7.1f MB\n", resident_mb());
  load.drop_decks();
  std::printf("deck_memory: decks dropped    VmRSS %7.1f MB\n", resident_mb());
  if (!load.load()) return 1;
  load.world.rebuild_index();
  std::printf("deck_memory: after a reload   VmRSS %7.1f MB\n", resident_mb());
  if (!load.world.save()) return 1;
  std::printf("deck_memory: after a save     VmRSS %7.1f MB\n", resident_mb());
  return 0;
}
