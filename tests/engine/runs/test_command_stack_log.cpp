// The command stack log: lines appended to the trace file, and the notice
// the DRUVO Bridge page receives while it is connected.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runs/command_stack_log.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

struct Sent {
  double socket;
  std::string bytes;
};

struct CommandStack : ::testing::Test {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  std::string folder;
  rt::Handle app_clients = maps.create();
  std::vector<Sent> sent;
  engine::CommandStackSinks sinks;

  CommandStack() {
    std::string pattern = (fs::temp_directory_path() / "druvo-stack-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    folder = pattern + "/";
    sinks.data_folder = folder;
    sinks.app_clients = app_clients;
    sinks.send_raw = [this](double socket, rt::Handle buffer, std::size_t length) {
      const auto bytes = runtime.buffers().bytes(buffer);
      sent.push_back({socket, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length))});
    };
  }
  ~CommandStack() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void connect_bridge(double socket) {
    const rt::Handle client = maps.create();
    maps.set(client, "socket", socket);
    maps.set_map(app_clients, "DRUVO Bridge", client);
  }
  std::string trace() {
    std::ifstream in(folder + "command_stack.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The "C" of a notice, read back as JSON.
  std::string carried(const std::string& notice) {
    const std::optional<rt::Value> value = rt::json::decode_value(notice);
    EXPECT_TRUE(value && value->is_struct()) << notice;
    if (!value || !value->is_struct()) return {};
    EXPECT_EQ(value->struct_ref()->get("upd"), rt::Value("CStack"));
    EXPECT_EQ(value->struct_ref()->size(), 2u);
    return value->struct_ref()->get("C").string();
  }
};

TEST_F(CommandStack, WithoutTheBridgeOnlyTheFileGrows) {
  engine::scr_write_stack(runtime, sinks, "first\r\n");
  engine::scr_write_stack(runtime, sinks, "second\r\n");
  EXPECT_EQ(trace(), "first\r\nsecond\r\n");
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(runtime.buffers().count(), 0u);
}

TEST_F(CommandStack, TheBridgeGetsTheLineLessItsEnding) {
  std::ofstream(folder + "command_stack.txt") << "old\r\n";
  connect_bridge(7);
  engine::scr_write_stack(runtime, sinks, "Run: Set Variable\r\n");
  EXPECT_EQ(trace(), "old\r\nRun: Set Variable\r\n");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].socket, 7);
  EXPECT_EQ(sent[0].bytes, R"({"upd":"CStack","C":"Run: Set Variable"})");
  EXPECT_EQ(runtime.buffers().count(), 0u);
}

TEST_F(CommandStack, NoticeCutsTwoCharactersWhateverTheyAre) {
  connect_bridge(3);
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"\r\n", ""},
      {"no ending", "no endi"},
      {"x", ""},
      {"quote \" back \\ tab \t bell \x07.\r\n", "quote \" back \\ tab \t bell \x07."},
      {"grüße→\r\n", "grüße→"},
      {"ends in →→", "ends in "},
  };
  std::string expected_file;
  for (const auto& [line, c] : lines) {
    engine::scr_write_stack(runtime, sinks, line);
    expected_file += line;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(carried(sent.back().bytes), c) << line;
  }
  EXPECT_EQ(trace(), expected_file);
}

TEST_F(CommandStack, AFileThatCannotBeOpenedStillReachesTheBridge) {
  connect_bridge(5);
  const std::string missing = folder + "missing/folder/";  // the sinks only borrow it
  sinks.data_folder = missing;
  engine::scr_write_stack(runtime, sinks, "line\r\n");
  EXPECT_FALSE(fs::exists(folder + "missing"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(carried(sent[0].bytes), "line");
}

}  // namespace
