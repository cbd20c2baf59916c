/*
 * Answers with one fixed GetStats request per protocol, its id text "Ping", and an empty view for
 * every other connection kind.
 */
#include "integrations/obs/obs_keep_alive.h"

namespace integrations::obs {

std::string_view keep_alive_text(net::ConnectionKind kind) {
  switch (kind) {
    case net::ConnectionKind::Obs4: return R"({"request-type":"GetStats","message-id":"Ping"})";
    case net::ConnectionKind::Obs5: return R"({"op":6,"d":{"requestId":{"id":"Ping"},"requestType":"GetStats"}})";
    default: return {};
  }
}

}  // namespace integrations::obs
