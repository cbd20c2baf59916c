// What an OBS connection is pinged with to keep it alive: a request its
// peer answers, in the connection's protocol.
#pragma once

#include <string_view>

#include "net/sockets/connections.h"

namespace integrations::obs {

// The ping of an OBS connection of this kind; empty for a connection that
// is no OBS connection, or one still finding out its protocol.
std::string_view keep_alive_text(net::ConnectionKind kind);

}  // namespace integrations::obs
