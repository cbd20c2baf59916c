// What an authenticated app client is pinged with to keep it alive; the
// client answers with a pong, which marks the connection alive. And why the
// log says a client still to log in was closed to make room.
#pragma once

#include <string_view>

namespace net {

inline constexpr std::string_view kAppClientPing = R"({"upd":"Ping"})";
// A client given a while to start (newer ones were over it) that has sent
// nothing, at the end of its while or once connections wait for a place.
inline constexpr std::string_view kSilentClientClosed = "it had sent nothing when newer clients needed its place";

}  // namespace net
