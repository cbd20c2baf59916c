// Paths that name no regular file, run as buttons in the whole program: a
// device, a FIFO without a writer, a folder and a file above the size the
// commands take are refused with an alert, the run goes on, nothing blocks
// the frame, and plain files still read as before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/files/temp_folder.h"
#include "support/ogg_writer.h"
#include "support/program_harness.h"

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test_support::ProgramHarness;

// Above the 256 MiB that commands read or copy; sparse, so it takes no room.
constexpr std::uintmax_t kLargeBytes = (std::uintmax_t{256} << 20) + 1;

enum class Kind { Device, Fifo, Folder, Large, Plain };

struct Command {
  const char* name;
  const char* extension;  // of the files made for it
  // The command's record for the path, its result in the variable "got".
  std::string (*record)(const std::string& path);
  // An INI command adds ".ini" to the name: a link named zero.ini stands in for /dev/zero.
  bool ini = false;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

const Command kCommands[] = {
    {"CsvLoad", "csv", [](const std::string& p) { return R"("cmd": 202, "b0": "got", "b1": )" + quoted(p); }},
    {"FileSha1", "bin", [](const std::string& p) { return R"("cmd": 139, "b0": "global.got", "b1": )" + quoted(p); }},
    {"FileCopy", "bin", [](const std::string& p) { return R"("cmd": 140, "b0": )" + quoted(p) + R"(, "b1": "got.out")"; }},
    {"BufferLoad", "bin", [](const std::string& p) { return R"("cmd": 110, "b0": "got", "b1": )" + quoted(p); }},
    {"PlaySound", "ogg", [](const std::string& p) { return R"("cmd": 2, "b0": )" + quoted(p) + R"(, "b1": "global.got")"; }},
    {"IniLoadText", "ini",
     [](const std::string& p) { return R"("cmd": 127, "b0": )" + quoted(p) + R"(, "b1": "s", "b2": "k", "b3": "global.got")"; },
     true},
    {"IniToObject", "ini", [](const std::string& p) { return R"("cmd": 251, "b0": "global.got", "b1": )" + quoted(p); },
     true},
};

struct Case {
  const Command* command;
  Kind kind;
};

std::string kind_name(Kind kind) {
  switch (kind) {
    case Kind::Device: return "Device";
    case Kind::Fifo: return "Fifo";
    case Kind::Folder: return "Folder";
    case Kind::Large: return "Large";
    case Kind::Plain: return "Plain";
  }
  return "";
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Command& command : kCommands)
    for (Kind kind : {Kind::Device, Kind::Fifo, Kind::Folder, Kind::Large, Kind::Plain}) cases.push_back({&command, kind});
  return cases;
}

class ProgramFilePaths : public ::testing::TestWithParam<Case> {
 protected:
  ProgramFilePaths() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  // The path the command is given, with the thing it names made in the
  // program folder.
  std::string prepare(const Command& command, Kind kind) {
    const std::string extension = command.extension;
    switch (kind) {
      case Kind::Device:
        if (!command.ini) return "/dev/zero";
        std::filesystem::create_symlink("/dev/zero", harness.path("zero.ini"));
        return "zero.ini";
      case Kind::Fifo:
        EXPECT_TRUE(files_test::make_fifo(harness.path("pipe." + extension)));
        return "pipe." + extension;
      case Kind::Folder:
        std::filesystem::create_directory(harness.path("folder." + extension));
        return "folder." + extension;
      case Kind::Large:
        EXPECT_TRUE(files_test::make_sparse_file(harness.path("large." + extension), kLargeBytes));
        return "large." + extension;
      case Kind::Plain:
        if (extension == "ogg") {
          EXPECT_TRUE(test_support::write_tone_ogg(harness.path("plain.ogg"), {.seconds = 1, .rate = 8000, .channels = 1}));
        } else {
          harness.write_file("plain." + extension, extension == "ini" ? "[s]\r\nk=\"kept\"\r\n" : "name,score\r\nann,3\r\n");
        }
        return "plain." + extension;
    }
    return "";
  }

  // One button: the command on the path, then a command that shows the run went on.
  void write_deck(const std::string& record) {
    harness.write_file("after.txt", "after");
    harness.write_file("json/decks_data.json",
                       R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true, "button_list": [)"
                       R"({"button_id": "read", "persistent": false, "command_list": [{"pos": 0, "ms": 0, )" +
                           record +
                           R"(}, {"pos": 1, "cmd": 220, "ms": 0, "b0": "after.txt", "b1": "global.after"}]}]}],)"
                           R"( "crc_list": {}, "image_list": []})");
  }

  rt::Value global(const std::string& key) {
    return harness.runtime().maps().find(harness.subsystems().runs.global_variable, key);
  }
  bool registered(rt::Handle registry) { return harness.runtime().maps().has(registry, "got"); }

  // What the command made of the file: a table, a digest, a copy, a
  // buffer, a sound, a value or an object.
  bool read_something(const Command& command) {
    const std::string name = command.name;
    const rt::Value got = global("got");
    if (name == "CsvLoad") return registered(harness.subsystems().runs.CSV_grid_list);
    if (name == "BufferLoad") return registered(harness.subsystems().runs.buffer_list);
    if (name == "FileCopy") return harness.file_exists("got.out");
    if (name == "FileSha1") return got.is_string() && got.string().size() == 40;
    if (name == "PlaySound") return got.is_number() && got.real() > 0;
    if (name == "IniLoadText") return got == rt::Value("kept");
    return !got.is_undefined();  // IniToObject
  }

  ProgramHarness harness;
};

TEST_P(ProgramFilePaths, OnlyRegularFilesWithinTheLimitAreRead) {
  const Command& command = *GetParam().command;
  const Kind kind = GetParam().kind;
  write_deck(command.record(prepare(command, kind)));
  ASSERT_TRUE(harness.start());
  const std::size_t alerts_before = harness.alerts().size();

  harness.triggers().scr_trigger_button("read", rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(2);

  ASSERT_TRUE(harness.running());
  EXPECT_EQ(global("after"), rt::Value(true)) << "the run went on past the command";
  const std::vector<std::string> alerts(harness.alerts().begin() + static_cast<std::ptrdiff_t>(alerts_before),
                                        harness.alerts().end());
  switch (kind) {
    case Kind::Plain:
      EXPECT_TRUE(alerts.empty()) << alerts.front();
      EXPECT_TRUE(read_something(command));
      break;
    case Kind::Large:
      // Buffer Load tells it as the buffer commands tell any size too large.
      EXPECT_THAT(alerts, ElementsAre(HasSubstr("larger than 268435456 bytes")));
      EXPECT_FALSE(read_something(command));
      break;
    default:
      EXPECT_THAT(alerts, ElementsAre(AllOf(StartsWith("File: "), EndsWith(" is not a regular file"))));
      EXPECT_FALSE(read_something(command));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(CommandsAndPaths, ProgramFilePaths, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.command->name) + "_" + kind_name(info.param.kind);
                         });

}  // namespace
