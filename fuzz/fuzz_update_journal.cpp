// The update journal, read at start-up from the program folder: whatever it
// holds ("$HOME/" in the input stands for the program folder, "$OUT/" for
// the folder around it), start-up touches no file outside the program
// folder, and a journal it cannot read whole leaves every kept copy.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "integrations/updates/update_install.h"
#include "integrations/updates/update_state.h"
#include "runtime/files/files.h"

namespace {

std::string with_folders(std::string_view input, const std::string& home, const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < input.size();) {
    if (input.substr(i, 6) == "$HOME/") {
      text += home;
      i += 6;
    } else if (input.substr(i, 5) == "$OUT/") {
      text += out;
      i += 5;
    } else {
      text += input[i++];
    }
  }
  return text;
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  fuzz::Scope scope;
  const std::string out = fuzz::scratch_folder();
  const std::string home = out + "home/";
  fs::remove_all(home);
  fs::create_directories(home + "update/kept");
  const auto put = [](const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  put(out + "beside", "outside");
  put(home + "a", "new a");
  put(home + "update/kept/0.old", "old a");
  const std::string text = with_folders(fuzz::text_of(data, size), home, out);
  put(home + "update/install.journal", text);
  scope.runtime.files().set_program_directory(home);

  const auto journal = integrations::updates::read_install_journal(text);
  if (journal)
    for (const auto& [target, kept] : journal->entries) fuzz::check(!target.empty() && target.find('\t') == std::string::npos);
  integrations::updates::recover_interrupted_install(scope.runtime);

  fuzz::check(read(out + "beside") == "outside");
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    fuzz::check(name == "home" || name == "beside");
  }
  if (!journal) {
    // The kept copy is still somewhere below update/, beside the journal.
    bool kept = false;
    for (const auto& entry : fs::recursive_directory_iterator(home + "update"))
      if (entry.path().filename() == "0.old" && read(entry.path().string()) == "old a") kept = true;
    fuzz::check(kept);
  }
  return 0;
}
