// Runs of CSV commands in a world with the CSV families, the test commands
// of run_world.h, a program folder of its own and a view of the tables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/commands/csv_table.h"
#include "engine/run_world.h"
#include "runtime/containers/grids.h"
#include "runtime/files/files.h"
#include "runtime/files/temp_folder.h"

namespace engine_test {

// One command record's keys: "v" options are numbers, boxes are texts.
using CsvParams = std::vector<std::pair<std::string, std::string>>;

inline std::string csv_command(int type, const CsvParams& params) {
  std::string json = "\"cmd\": " + std::to_string(type) + ", \"ms\": 0";
  for (const auto& [key, value] : params) {
    json += ", \"" + key + "\": ";
    if (key[0] == 'v') {
      json += value;
      continue;
    }
    json += '"';
    for (char c : value) {
      if (c == '"' || c == '\\') json += '\\';
      if (c == '\n') {
        json += "\\n";
        continue;
      }
      if (c == '\r') {
        json += "\\r";
        continue;
      }
      if (c == '\0') {
        json += "\\u0000";
        continue;
      }
      json += c;
    }
    json += '"';
  }
  return json;
}

// A text as a value box writes it: in quotes.
inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class CsvWorld : public ::testing::Test {
 protected:
  // `families` registers the commands under test beside the test commands.
  explicit CsvWorld(void (*families)(engine::CommandRegistry&) = engine::register_csv_commands) {
    auto manual = std::make_unique<rt::ManualClock>();
    clock_ = manual.get();
    runtime.instances().set_clock(std::move(manual));
    core.kv_lan_default = core::src_lan_default();
    runtime.files().set_program_directory(folder.path());
    world.runs.CSV_grid_list = runtime.maps().create();
    engine::CommandRegistry registry = test_commands();
    families(registry);
    world.runs.triggers = std::make_unique<engine::TriggerRuns>(world.services(), std::move(registry));
  }
  ~CsvWorld() override { world.runs.triggers.reset(); }

  // Runs the commands as one button and lets the run finish.
  void run(const std::vector<std::string>& commands) {
    const std::string id = "button" + std::to_string(++buttons_);
    world.add_button(id, "{\"command_list\": " + command_list(commands) + "}");
    world.runs.triggers->scr_trigger_button(id, rt::kNoHandle, -1, false, rt::Side::Streamer);
    for (int i = 0; i < 3; ++i) {
      clock_->advance_ms(16);
      runtime.instances().run_frame();
    }
  }

  // One command on the table "t".
  void run_on_t(int type, CsvParams params) {
    params.insert(params.begin(), {"b0", "t"});
    run({csv_command(type, params)});
  }

  std::optional<engine::CsvTable> table(const std::string& name) {
    return engine::CsvTables(runtime, world.runs.CSV_grid_list).find(name);
  }
  // The cells in their text forms, row by row, with the counts checked
  // against the grid.
  std::vector<std::vector<std::string>> cells(const std::string& name) {
    const auto found = table(name);
    std::vector<std::vector<std::string>> rows;
    if (!found) return rows;
    const rt::GridStore& grids = runtime.grids();
    EXPECT_EQ(grids.width(found->cell_grid), static_cast<std::size_t>(found->column_count));
    EXPECT_EQ(grids.height(found->cell_grid), static_cast<std::size_t>(found->row_count));
    for (std::ptrdiff_t r = 0; r < found->row_count; ++r) {
      rows.emplace_back();
      for (std::ptrdiff_t c = 0; c < found->column_count; ++c) rows.back().push_back(grids.get(found->cell_grid, c, r).to_text());
    }
    return rows;
  }
  // A row or column's position by name, -1 when the map lacks it; checks
  // that the position leads back to the name.
  double position(const std::string& name, rt::Handle names, const rt::Value& key) {
    const rt::Value found = runtime.maps().find(names, key);
    if (!found.is_number()) return -1;
    EXPECT_EQ(runtime.maps().find(names, found.real()).to_text(), key.to_text()) << name;
    return found.real();
  }
  double row_of(const std::string& name, const rt::Value& row) { return position(name, table(name)->row_names, row); }
  double column_of(const std::string& name, const rt::Value& column) {
    return position(name, table(name)->column_names, column);
  }
  rt::Value global(const std::string& key) { return runtime.maps().find(world.runs.global_variable, key); }
  std::string file(const std::string& name) { return files_test::read_bytes(folder / name); }

  files_test::TempFolder folder;
  rt::Runtime runtime;
  core::CoreState core;
  RecordingAlerts alerts;
  test_support::RunWorld world{runtime, alerts, core};

 private:
  rt::ManualClock* clock_ = nullptr;
  int buttons_ = 0;
};

// The commands by type id.
namespace csv {
inline constexpr int kCreate = 198, kAddColumns = 199, kAddRow = 200, kSave = 201, kLoad = 202, kMoveRow = 203,
                     kMoveColumn = 204, kSort = 205, kGetBox = 206, kSetBox = 207, kColumnFind = 208,
                     kDeleteRow = 209, kDeleteColumn = 210, kDelete = 211, kRowFind = 212, kGetSize = 216,
                     kExists = 235, kColumnExists = 245, kMath = 246;
}  // namespace csv

}  // namespace engine_test
