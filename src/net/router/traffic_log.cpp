/*
 * Appends one stamped entry to a log file, opening and closing that file on each call.
 */
#include "net/router/traffic_log.h"

#include <cstdio>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/files/text_files.h"
#include "runtime/runtime.h"

namespace net {

void append_traffic_log(rt::Runtime& runtime, rt::Handle global_variable, std::int64_t now_ms,
                        std::string_view file_name, std::string_view body) {
  double since_2020 = 0;
  // Without the map the stamp is just the fraction of the second.
  if (runtime.maps().exists(global_variable)) since_2020 = runtime.maps().find(global_variable, "since_2020").real();
  // With since_2020 at 100 and now_ms at 12345, the remainder 345 gives 100.345.
  const double stamp = since_2020 + static_cast<double>(now_ms % 1000) / 1000.0;
  char stamp_text[64];
  std::snprintf(stamp_text, sizeof stamp_text, "%.3f", stamp);
  rt::TextFiles& files = runtime.files().text();
  const rt::Handle file = files.open_append(runtime.files().program_directory() + std::string(file_name));
  // A file that does not open drops the entry without telling the caller.
  if (file == rt::kNoHandle) return;
  std::string entry = std::string("<----") + stamp_text + "---->\r\n";
  entry += body;
  entry += "\r\n";
  files.write_string(file, entry);
  files.close(file);
}

}  // namespace net
