// What an authenticated app client is pinged with to keep it alive; the
// client answers with a pong, which marks the connection alive.
#pragma once

#include <string_view>

namespace net {

inline constexpr std::string_view kAppClientPing = R"({"upd":"Ping"})";

}  // namespace net
