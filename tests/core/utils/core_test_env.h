// A runtime and a core state with a fresh program folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/core_state.h"
#include "runtime/files/files.h"
#include "runtime/files/temp_folder.h"
#include "runtime/runtime.h"

namespace core_test {

class CoreTestEnv {
 public:
  CoreTestEnv() {
    runtime.files().set_program_directory(folder.path());
    core.runtime = &runtime;
  }

  // The path of a file in the program folder.
  std::string path(std::string_view name) const { return folder / name; }
  void write(std::string_view name, std::string_view bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    files_test::write_bytes(path(name), bytes);
  }
  std::string read(std::string_view name) const { return files_test::read_bytes(path(name)); }
  bool exists(std::string_view name) const { return std::filesystem::exists(path(name)); }

  files_test::TempFolder folder;
  rt::Runtime runtime;
  core::CoreState core;
};

}  // namespace core_test
