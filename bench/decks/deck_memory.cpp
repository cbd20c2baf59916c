// The program's resident memory with the large generated store: after the
// first load and after a reload, as a streamer's machine sees it beside OBS
// and a game. The store is generated in a child process, so its making
// leaves nothing in this one's heap.
#include <cstdio>
#include <fstream>
#include <string>

#include "deck_world.h"
#include "model/decks/button_index.h"

using bench_decks::resident_mb;

int main() {
  std::string path = (std::filesystem::temp_directory_path() / "druvo-deck-memory-XXXXXX").string();
  const std::string store_file = std::string(::mkdtemp(path.data())) + "/store.json";
  bench_decks::write_generated_store(store_file);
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
