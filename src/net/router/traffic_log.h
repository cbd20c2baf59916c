// The traffic logs: optional files in the program folder into which
// messages are appended for diagnosis, one entry each.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace net {

// Appends "<----T---->", CR LF, the body and CR LF to the file of the
// program folder, T being `since_2020` of the global variables plus the
// millisecond clock's fraction of a second, with three decimals.
void append_traffic_log(rt::Runtime& runtime, rt::Handle global_variable, std::int64_t now_ms,
                        std::string_view file_name, std::string_view body);

}  // namespace net
