/*
 * Appends one line to a text file, then mirrors it as a small JSON notice to a connected page. The
 * two halves don't depend on each other: a failed write is logged and the send still goes ahead.
 */
#include "engine/runs/command_stack_log.h"

#include <string>

#include "core/utils/dev_log.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/text_files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace engine {

void scr_write_stack(rt::Runtime& runtime, const CommandStackSinks& sinks, std::string_view line) {
  rt::TextFiles& files = runtime.files().text();
  const std::string path = std::string(sinks.data_folder) + "command_stack.txt";
  std::string error;
  const rt::Handle file = files.open_append(path, &error);
  if (file != rt::kNoHandle) {
    files.write_string(file, line, &error);
    files.close(file, &error);
  }
  if (!error.empty() && sinks.log) sinks.log->log("command stack log: " + error);

  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(sinks.app_clients) || !maps.has(sinks.app_clients, "DRUVO Bridge") || !sinks.send_raw) return;
  const rt::Value client = maps.find(sinks.app_clients, "DRUVO Bridge");
  const rt::Value socket = maps.exists(client.handle()) ? maps.find(client.handle(), "socket") : rt::Value();
  // The line ending is cut by characters, whatever the line holds.
  const std::size_t length = rt::text::length(line);
  std::string notice = R"({"upd":"CStack","C":)";
  // Counts in characters from 1: "ab" plus its two-character ending has length 4, so 2 are copied.
  // A line shorter than 2 gives a count of 0, not a negative one.
  rt::json::encode_text_into(rt::text::copy(line, 1, length >= 2 ? static_cast<std::int64_t>(length) - 2 : 0),
                             notice);
  notice += '}';
  rt::BufferStore& buffers = runtime.buffers();
  const rt::Handle buffer = buffers.create(128, rt::BufferKind::Grow, 1);
  buffers.write(buffer, rt::BufferType::Text, notice);
  // The write position after the text is its length in bytes. The buffer is freed right after, so
  // send_raw can't keep the handle for later.
  sinks.send_raw(socket.real(), buffer, buffers.tell(buffer));
  buffers.destroy(buffer);
}

}  // namespace engine
