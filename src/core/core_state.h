// What the core layer keeps between calls: the data directory, the text
// tables, the developer log, the date functions' clock and the scratch
// values of the JSON reader, hashing and number reading. One CoreState
// belongs to the running program (tests make their own); the core
// procedures are handed it, or the parts of it they use.
#pragma once

#include <cstdint>

#include <set>
#include <string>
#include <utility>

#include "core/utils/dev_log.h"
#include "runtime/system/datetime.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace core {

struct CoreState {
  // The developer log, enabled at start-up when running from the IDE.
  DevLog dev_log;
  // The runtime this state's owner runs on, or none (tests of texts alone):
  // texts missing from a translation are recorded through it.
  rt::Runtime* runtime = nullptr;
  // The program folder, ending with '/': `real_directory` as the program
  // uses it, and the same folder in its real letter case.
  std::string real_directory;
  std::string real_directory_cap;

  // Cursor of the JSON text reader; -1 whenever no read is in progress.
  double json_count = -1;
  // Scratch byte buffer made by open() (kNoHandle until then).
  rt::Handle mathbuffer = rt::kNoHandle;

  // The built-in English table and the chosen language's table (a struct
  // of section structs); kv_lan may be the very same table.
  rt::Value kv_lan_default;
  rt::Value kv_lan;
  // Goes up whenever either table is replaced: what keeps drawn texts
  // compares instead of the texts.
  std::uint64_t texts_changes = 0;
  // Texts already recorded as missing in this run, so a label drawn every
  // frame writes the file once.
  std::set<std::pair<std::string, std::string>> recorded_missing_texts;

  // --- Dates and times ---------------------------------------------------
  // The clock and the time-zone setting (local or UTC) of the date functions.
  rt::DateTime date_time;

  // Makes its buffer.
  void open(rt::Runtime& runtime);
};

}  // namespace core
