// What the fuzz targets share: a fresh runtime and core state per input for
// the readers that need them, and a scratch folder for those that read files.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A fresh runtime and core state that a target hands to the reader.
struct Scope {
  rt::Runtime runtime;
  core::CoreState core;
};

// One folder for the whole run, removed at exit. Never freed itself, so the
// removal at exit can still name it.
inline const std::string& scratch_folder() {
  static const std::string* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_folder(), ignored);
    });
    return new std::string(pattern + "/");
  }();
  return *folder;
}

inline std::string write_scratch(const std::string& name, std::string_view bytes) {
  const std::string path = scratch_folder() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Every marked child under the container (a map or a list, as `kind` says)
// still exists: what a reader kept of a message stands on its own once the
// message is gone.
inline bool whole(rt::Runtime& runtime, rt::Handle container, rt::Mark kind) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (kind == rt::Mark::Map) {
    if (!maps.exists(container)) return false;
    for (const rt::MapStore::Item& item : maps.items(container))
      if (item.mark != rt::Mark::None && !whole(runtime, item.value.handle(), item.mark)) return false;
    return true;
  }
  if (!lists.exists(container)) return false;
  for (std::size_t i = 0; i < lists.size(container); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.mark(container, at) != rt::Mark::None &&
        !whole(runtime, lists.get(container, at).handle(), lists.mark(container, at)))
      return false;
  }
  return true;
}

// Stops the run with a report when a property of the reader does not hold,
// naming the line of the check that failed.
inline void check(bool holds, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed at %s:%d\n", file, line);
  std::abort();
}

}  // namespace fuzz
