// The reply of the HTTP Request command: a copy of the whole reply, stored
// as an object in the variable the command named, resolved in the
// variables of the run that asked when the reply arrives.
#pragma once

#include "net/http/http_router.h"
#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace net {

struct HttpCommandReplyServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  core::CoreState& core;
  // `persistent_local`, the fallback of a path's first name.
  const rt::Handle& persistent_local;
};

// Handles type "http request command" (final replies only).
void http_request_command_reply(const HttpCommandReplyServices& services, const HttpReply& reply);

// Sets that handler in the router.
void route_command_replies(HttpReplyRouter& router, HttpCommandReplyServices services);

}  // namespace net
